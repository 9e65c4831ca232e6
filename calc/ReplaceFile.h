#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "FileOperations.h"

// Finding the file that a name in the working directory stands for, and replacing a small file
// whole, so that a failed or interrupted write never leaves it half written.
namespace corvalin {

// A name in the working directory followed through the user's own symbolic links, and root's, to
// what they lead to (a name that does not exist is found as missing). Every link on the way is
// looked at, the links that stand for a directory part of a link's target as well as the file's
// own: one that belongs to another user stops the search with FileError::ForeignLink, so neither it
// nor what it names is ever touched: in a folder that others may write, only the user's own links
// are followed, and root's (root may change anything on the way in any case). A file in a sticky
// folder (such as /tmp, where anyone may add a name) that belongs to another user than root and the
// folder's owner stops it with FileError::ForeignFile: that user put it there.
// Ends with ELOOP after kMaxLinks links in all.
class FoundFile {
  public:
    static constexpr int kMaxLinks = 8;

    FoundFile(FileOperations& files, const std::string& name);
    ~FoundFile();
    FoundFile(const FoundFile&) = delete;
    FoundFile& operator=(const FoundFile&) = delete;

    // The directory that holds the file, the file's name in it, and what is there now.
    const Directory& Folder() const noexcept { return directory_; }
    const std::string& Name() const noexcept { return name_; }
    const Entry& Found() const noexcept { return entry_; }

  private:
    FileOperations& files_;
    Directory directory_;
    std::string name_;
    Entry entry_;
};

// The name of a new file that may stand beside `name` until it replaces it: "<name>.<16 random
// lower-case hex digits>.tmp".
std::string NewFileName(std::string_view name);
bool IsNewFileName(std::string_view candidate, std::string_view name);

// How old a left-over new file must be before a later save removes it: older than any save that
// could still be writing it.
inline constexpr int kStaleNewFileSeconds = 60;
// How many names of new files a save looks at, at most, for its own left-over ones.
inline constexpr std::size_t kStaleLooksPerSave = 32;

// Replaces the file that `name` (in the working directory) stands for with `bytes`, through the
// user's own links and root's, as FoundFile finds it. The bytes go to a new file in the same
// directory: an unnamed one where the file system has them (gone with the process if it is killed)
// and /proc can name it, otherwise a named one (NewFileName) that only the user may open. It is
// written and put on the disk; only then does it get the old file's owner and group, its access
// list (the one the old file had when it was opened and found to be the file looked at, or none, as
// it had none, whatever the folder's default list gave the new file) and its permission bits less
// set-user-id, set-group-id, sticky and execute, and is put on the disk again. The access list is
// read back: another one, or none, fails the save (FileError::ModeNotKept).
// With no old file, or an old file that has other names as well (hard links: in a folder that
// another user may write, that user may have put it there), it keeps the owner and group it was
// made with and gets the default mode instead, and the system is never asked to give it anything
// of the old file's. The user's own old file in a group that the system refuses the new one (EPERM)
// leaves the new file in the group it was made with. The mode is read back after the change: a bit
// beyond the mode wanted fails the save (FileError::ModeNotKept).
// Where the file system has no modes (the mode change fails with ENOSYS, EOPNOTSUPP or EPERM), the
// save goes on if the file has the mode wanted already. Then it is named and takes the old file's
// place only if the name still stands for what was looked at: with no old file by a rename that
// replaces nothing, otherwise by swapping the two names and checking that what was swapped out is
// the old file (the same device and inode, a regular file), swapping back if not
// (FileError::ReplacedMeanwhile, or the error of the look where what was swapped out could not be
// looked at); where the system replaces a file in one step itself (Windows' ReplaceFileW), the name
// is checked right before that instead; where the file system can do none of these, the name is
// looked at once more right before a plain rename. Then the directory is put on the disk. Left-over
// new files of the same name from earlier saves, older than kStaleNewFileSeconds and the user's
// own, are removed first: all of them where the folder has up to kStaleLooksPerSave names of new
// files, otherwise those among kStaleLooksPerSave of them drawn at random.
//
// Throws std::system_error, having left the old file as it was and no new file behind, when the
// name is another user's link, when it names anything but a regular file (FileError::
// NotRegularFile, or EISDIR for a directory), when the old file has no write permission bit
// (EACCES, so a read-only file stays read-only even for a user whom the system would let write it,
// such as root) or the user may not open it for writing, when what the name stands for by the time
// it is opened is not the file looked at (FileError::ReplacedMeanwhile), when another user's owner
// or group cannot be kept, when another user's file has other names as well (EPERM, whoever the
// user is), when the directory is append-only (FileError::AppendOnlyFolder, found before anything
// is named), has been removed (FileError::FolderGone, whichever step found it) or its file system
// unmounted (FileError::FolderUnmounted), and when any step of writing the new file fails, its
// close and its flush to the disk included. Two failures come after the rename, when the file holds
// the new bytes already: FileError::SavedNotFlushed where the directory could not be put on the
// disk (a power cut might still undo the save), and FileError::OldFileLeft where the old file,
// swapped out, could not be removed; it stays under the new file's name, with the old file's time,
// until a later save finds it older than kStaleNewFileSeconds. Both carry the system's reason in
// what().
void ReplaceFile(FileOperations& files, const std::string& name, std::string_view bytes);

}  // namespace corvalin
