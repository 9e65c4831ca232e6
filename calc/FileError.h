#pragma once

#include <system_error>

// The failures of a file operation that the system has no error number for.
namespace corvalin {

// The failures that the system has no error number for. They take part in std::error_code like
// the system's own, so every failure of a file operation is one std::system_error.
enum class FileError {
    NotRegularFile = 1,  // a name for a pipe, a device, a socket: never opened, never replaced
    ForeignLink,         // a symbolic link that belongs to another user
    FolderGone,          // the directory was removed while the program had it open
    AppendOnlyFolder,    // a directory from which no name could be removed again
    ReplacedMeanwhile,   // the name stood for something else by the time the new file took it
    ModeNotKept,         // the file system left the new file's permissions wider than asked
    FolderUnmounted,     // the directory's file system was unmounted while the program had it
    // The new bytes have the file's name already when these happen: the save is done but for them.
    // The two that come once the new file has the name: the rate is saved, but not all is well.
    SavedNotFlushed,  // the directory could not be put on the disk after the rename
    OldFileLeft,      // the old file, swapped out, could not be removed from beside the new one
    // Another user's file in a folder where anyone may add a name (sticky, such as /tmp): put
    // there by them, never read, never replaced.
    ForeignFile,
};
const std::error_category& FileErrorCategory() noexcept;
std::error_code make_error_code(FileError error) noexcept;

}  // namespace corvalin

template <>
struct std::is_error_code_enum<corvalin::FileError> : std::true_type {};
