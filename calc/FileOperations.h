#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "FileError.h"

// The file system calls that loading and replacing the rate file go through. The class's own
// functions are the platform's (PosixFileOperations.cpp or WindowsFileOperations.cpp); a test
// derives from it to watch the calls or to make one of them fail.
namespace corvalin {

// An open directory in which names are looked up, created and renamed, so that every step of a
// replacement happens in the same directory even if a name on the way to it changes meanwhile.
// `handle` is the platform's (-1 where it keeps none); `path` says where it is, for the platforms
// that work on paths.
struct Directory {
    int handle = -1;
    std::filesystem::path path;
};

enum class EntryKind { Missing, Regular, Directory, Link, Other };

// What a name stands for, looked at without following a link and without opening what it names.
struct Entry {
    EntryKind kind = EntryKind::Missing;
    bool ownedByUser = false;  // belongs to the user the program runs as
    std::uint32_t owner = 0;
    std::uint32_t group = 0;
    std::uint32_t mode = 0;  // the permission bits, 07777
    // How many names the file has in all, this one included; 0 where the platform does not say.
    std::uint64_t hardLinks = 0;
    std::filesystem::path linkTarget;
    std::int64_t secondsSinceModified = 0;
    // Which file it is: the same pair is the same file (0 and 0 where the platform gives none).
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
};

// What a replacement needs to know of a directory before it names anything in it.
struct DirectoryState {
    bool removed = false;     // no longer in the file system (no links left)
    bool unmounted = false;   // its file system was unmounted: nothing written there would last
    bool appendOnly = false;  // names can be added to it but not removed
};

class FileOperations {
  public:
    virtual ~FileOperations() = default;

    // Each function below throws std::system_error with the system's error number when the
    // system refuses, unless it says otherwise. Files and directories are the platform's handles.

    virtual Directory OpenWorkingDirectory();
    // A directory named relative to another.
    virtual Directory OpenDirectory(const Directory& at, const std::filesystem::path& path);
    virtual void CloseDirectory(const Directory& directory) noexcept;
    // Never throws for a name that does not exist: that is EntryKind::Missing.
    virtual Entry Look(const Directory& directory, const std::string& name);
    // Opens an existing regular file, never through a link and without waiting (a pipe or device
    // put there meanwhile fails with FileError::NotRegularFile); for update only as a probe that
    // the user may write it.
    virtual int OpenRegular(const Directory& directory, const std::string& name, bool forUpdate);
    // What the open file is, as Look tells it of a name (no link target).
    virtual Entry LookAt(int file);
    // Up to `size` bytes; 0 at the end of the file.
    virtual std::size_t Read(int file, char* buffer, std::size_t size);
    // A file with no name in the directory, gone with the process unless linked in; throws
    // std::errc::not_supported where the file system has none.
    virtual int CreateUnnamed(const Directory& directory);
    // A file under a name that no entry has yet, which only the running user may open (mode 0600
    // whatever the umask or the directory's default access) until SetMode opens it up.
    virtual int CreateNew(const Directory& directory, const std::string& name);
    // The permission bits that a new file gets by default: 0666 less the umask.
    virtual std::uint32_t DefaultMode();
    // The open file's permission bits as they are now.
    virtual std::uint32_t ModeOf(int file);
    virtual DirectoryState StateOf(const Directory& directory);
    virtual void WriteAll(int file, std::string_view bytes);
    // Gives the file this owner and group unless it has them already.
    virtual void SetOwner(int file, std::uint32_t owner, std::uint32_t group);
    virtual void SetMode(int file, std::uint32_t mode);
    // The open file's access list beyond its permission bits, as the system keeps it (on Linux the
    // POSIX one, which `cp -p` keeps too); nothing where the file has none beyond its permission
    // bits or its file system keeps none, and on Windows, whose replacement keeps the list itself.
    virtual std::optional<std::string> AccessList(int file);
    // Gives the open file that access list, or takes away any it has (nothing). Its permission bits
    // become the list's, as the system sets them.
    virtual void SetAccessList(int file, const std::optional<std::string>& list);
    // Puts the file's bytes on the disk (fsync).
    virtual void FlushFile(int file);
    // Gives an unnamed file a name in the directory.
    virtual void Link(int file, const Directory& directory, const std::string& name);
    virtual void Close(int file);
    // Puts `from` in the place of `to` in one step, replacing what is there.
    virtual void Rename(const Directory& directory, const std::string& from, const std::string& to);
    // The same where no `to` exists; std::errc::file_exists when one does. Throws
    // std::errc::not_supported where the file system cannot do this in one step.
    virtual void RenameNoReplace(const Directory& directory, const std::string& from,
                                 const std::string& to);
    // Swaps the two names' entries in one step; std::errc::not_supported where the file system
    // cannot.
    virtual void Exchange(const Directory& directory, const std::string& from,
                          const std::string& to);
    // Puts `from` in the place of `to` in one step, only if `to` is still the regular file that
    // `old` describes (FileError::ReplacedMeanwhile otherwise), and gives it what the system keeps
    // of a file beyond its bytes (on Windows its access list, attributes and alternate streams);
    // the old file is gone with it. std::errc::not_supported where the system has no such call,
    // and Exchange does the work.
    virtual void Replace(const Directory& directory, const std::string& from, const std::string& to,
                         const Entry& old);
    // Puts the directory's entries on the disk, so that a rename survives a power cut.
    virtual void FlushDirectory(const Directory& directory);
    // The system's error when the name could not be removed; none when it is gone, or was never
    // there. Never throws: it is also the way back from a failure.
    virtual std::error_code Remove(const Directory& directory, const std::string& name) noexcept;
    // The names in the directory; none when it cannot be read.
    virtual std::vector<std::string> Names(const Directory& directory);
};

}  // namespace corvalin
