#pragma once

#include <cstdio>
#include <filesystem>
#include <string_view>

// Replacing a small file whole, so that a failed or interrupted write never leaves it half written.
namespace corvalin {

// The file operations a replacement goes through. Each does what its name says on the real file
// system; a test derives from this class and makes one of them fail.
class FileOperations {
  public:
    virtual ~FileOperations() = default;

    // Whether an existing regular file may be overwritten: it has a write permission bit (so a
    // read-only file stays read-only even for a user whom the system would let write it, such as
    // root) and it opens for update (so a file that belongs to somebody else stays theirs).
    virtual bool MayOverwrite(const std::filesystem::path& file,
                              std::filesystem::perms permissions);
    // Creates a file that did not exist, for writing in binary mode; nullptr when the name is taken
    // or the directory cannot be written.
    virtual std::FILE* CreateNew(const std::filesystem::path& file);
    // All the bytes in one write, then a flush to the operating system; false on any failure.
    virtual bool WriteAll(std::FILE* stream, std::string_view bytes);
    virtual bool Close(std::FILE* stream);
    // Gives the new file the old one's permissions; failing here does not stop the replacement.
    virtual void CopyPermissions(const std::filesystem::path& file,
                                 std::filesystem::perms permissions);
    // Puts `from` in the place of `to` in one step, replacing it.
    virtual bool Rename(const std::filesystem::path& from, const std::filesystem::path& to);
    virtual void Remove(const std::filesystem::path& file) noexcept;
};

// Writes `bytes` to a new file beside `file` under a random name ("Vat.dat.<16 hex>.tmp"), flushes
// and closes it, then renames it over `file`. A symbolic link is written through, as an in-place
// write would: the file it names is replaced and the link stays. Returns false, and leaves `file`
// as it was and no new file behind, when `file` exists and is not a regular file or may not be
// overwritten, when no new file can be created beside it, or when a write, the close or the rename
// fails. (A crash between creating the new file and the rename can still leave it behind; the
// standard library offers no way to write a file that vanishes with the process.)
bool ReplaceFile(const std::filesystem::path& file, std::string_view bytes, FileOperations& files);

}  // namespace corvalin
