#include "FileError.h"

#include <string>

namespace corvalin {
namespace {

class FileErrors : public std::error_category {
  public:
    const char* name() const noexcept override { return "file"; }
    std::string message(int condition) const override {
        switch (static_cast<FileError>(condition)) {
            case FileError::NotRegularFile:
                return "Not a regular file";
            case FileError::ForeignLink:
                return "A symbolic link that belongs to another user";
            case FileError::FolderGone:
                return "the folder no longer exists";
            case FileError::AppendOnlyFolder:
                return "the folder is append-only, so a new file could never be removed from it";
            case FileError::ReplacedMeanwhile:
                return "the file was replaced by something else while it was being saved";
            case FileError::ModeNotKept:
                return "the file system did not keep the file's permissions";
            case FileError::FolderUnmounted:
                return "the folder is no longer mounted";
            case FileError::SavedNotFlushed:
                return "the folder could not be put on the disk, so a power cut might still undo it";
            case FileError::OldFileLeft:
                return "the old file could not be removed from beside it; a later save removes it";
            case FileError::ForeignFile:
                return "A file that belongs to another user";
        }
        return "Unknown file error";
    }
};

}  // namespace

const std::error_category& FileErrorCategory() noexcept {
    static const FileErrors category;
    return category;
}

std::error_code make_error_code(FileError error) noexcept {
    return {static_cast<int>(error), FileErrorCategory()};
}

}  // namespace corvalin
