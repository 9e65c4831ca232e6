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
