/*
 * Turns the file failures that have no system error number into std::error_code values and their
 * texts. A failure's number is paired with one shared category object, and the code later hands
 * that number back to the category for its wording: FolderGone travels as 3 and is cast back to
 * the enumerator there.
 */
#include "FileError.h"

#include <string>

#include "Wording.h"

namespace corvalin {
namespace {

class FileErrors : public std::error_category {
  public:
    const char* name() const noexcept override { return "file"; }
    std::string message(int condition) const override {
        // With no default label, a compiler can warn when a new enumerator has no text here.
        switch (static_cast<FileError>(condition)) {
            case FileError::NotRegularFile:
                return std::string(Translatable("Not a regular file"));
            case FileError::ForeignLink:
                return std::string(Translatable("A symbolic link that belongs to another user"));
            case FileError::FolderGone:
                return std::string(Translatable("the folder no longer exists"));
            case FileError::AppendOnlyFolder:
                return std::string(Translatable(
                    "the folder is append-only, so a new file could never be removed from it"));
            case FileError::ReplacedMeanwhile:
                return std::string(Translatable(
                    "the file was replaced by something else while it was being saved"));
            case FileError::ModeNotKept:
                return std::string(
                    Translatable("the file system did not keep the file's permissions"));
            case FileError::FolderUnmounted:
                return std::string(Translatable("the folder is no longer mounted"));
            case FileError::SavedNotFlushed:
                return std::string(Translatable(
                    "the folder could not be put on the disk, so a power cut might still undo it"));
            case FileError::OldFileLeft:
                return std::string(Translatable(
                    "the old file could not be removed from beside it; a later save removes it"));
            case FileError::ForeignFile:
                return std::string(Translatable("A file that belongs to another user"));
        }
        // Reached for a number that is no enumerator, such as 0, since message takes any int.
        return std::string(Translatable("Unknown file error"));
    }
};

}  // namespace

const std::error_category& FileErrorCategory() noexcept {
    // Categories compare by address, so codes match only while they share this one object, built
    // on the first call.
    static const FileErrors category;
    return category;
}

// The enum's conversion to std::error_code finds this by argument-dependent lookup, so it must
// stay in FileError's namespace.
std::error_code make_error_code(FileError error) noexcept {
    return {static_cast<int>(error), FileErrorCategory()};
}

}  // namespace corvalin
