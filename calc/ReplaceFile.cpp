#include "ReplaceFile.h"

#include <cerrno>
#include <cstdint>
#include <optional>
#include <random>
#include <utility>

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
        }
        return "Unknown file error";
    }
};

[[noreturn]] void Throw(std::errc error) {
    throw std::system_error(std::make_error_code(error));
}

// 64 random bits: another running copy of the program picks the same name with a chance of one in
// 2^64, and then the exclusive creation fails and a new name is drawn.
std::string RandomHex() {
    std::random_device device;
    std::uint64_t bits = (std::uint64_t{device()} << 32) ^ device();
    std::string hex(16, '0');
    for (char& digit : hex) {
        digit = "0123456789abcdef"[bits & 0xF];
        bits >>= 4;
    }
    return hex;
}

constexpr int kNameAttempts = 3;

// A new file's name drawn again while the one drawn is taken (EEXIST).
template <class Use>
std::string UnderANewName(std::string_view name, Use use) {
    for (int attempt = 1;; ++attempt) {
        std::string newName = NewFileName(name);
        try {
            use(newName);
            return newName;
        } catch (const std::system_error& failure) {
            if (failure.code() != std::errc::file_exists || attempt == kNameAttempts) throw;
        }
    }
}

// The new file until it has taken the old one's place: however the replacement ends, it is closed
// and, once it has a name, removed.
class NewFile {
  public:
    NewFile(FileOperations& files, const Directory& directory, std::string_view name)
        : files_(files), directory_(directory) {
        try {
            handle_ = files.CreateUnnamed(directory);
        } catch (const std::system_error& failure) {
            if (failure.code() != std::errc::not_supported) throw;
            name_ = UnderANewName(name, [&](const std::string& newName) {
                handle_ = files.CreateNew(directory, newName);
            });
        }
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (handle_) {
            try {
                files_.Close(*handle_);
            } catch (const std::system_error&) {
                // Closed all the same; the save has failed already.
            }
        }
        if (name_) files_.Remove(directory_, *name_);
    }

    int Handle() const { return *handle_; }
    // Links an unnamed file in under a new name beside `name`.
    const std::string& Named(std::string_view name) {
        if (!name_) {
            name_ = UnderANewName(name, [&](const std::string& newName) {
                files_.Link(*handle_, directory_, newName);
            });
        }
        return *name_;
    }
    void Close() { files_.Close(*std::exchange(handle_, std::nullopt)); }
    void Renamed() noexcept { name_.reset(); }

  private:
    FileOperations& files_;
    const Directory& directory_;
    std::optional<int> handle_;
    std::optional<std::string> name_;
};

// A save killed after naming its new file and before the rename leaves the file behind; so does
// any save on a file system without unnamed files. Nothing else would ever remove it.
void RemoveStaleNewFiles(FileOperations& files, const Directory& directory, std::string_view name) {
    for (const std::string& candidate : files.Names(directory)) {
        if (!IsNewFileName(candidate, name)) continue;
        try {
            const Entry entry = files.Look(directory, candidate);
            if (entry.kind == EntryKind::Regular && entry.ownedByUser &&
                entry.secondsSinceModified >= kStaleNewFileSeconds)
                files.Remove(directory, candidate);
        } catch (const std::system_error&) {
            // Tidying up; the save does not depend on it.
        }
    }
}

}  // namespace

const std::error_category& FileErrorCategory() noexcept {
    static const FileErrors category;
    return category;
}

std::error_code make_error_code(FileError error) noexcept {
    return {static_cast<int>(error), FileErrorCategory()};
}

FoundFile::FoundFile(FileOperations& files, const std::string& name)
    : files_(files), directory_(files.OpenWorkingDirectory()), name_(name) {
    try {
        for (int links = 0;; ++links) {
            entry_ = files.Look(directory_, name_);
            if (entry_.kind != EntryKind::Link) return;
            if (!entry_.ownedByUser) throw std::system_error(FileError::ForeignLink);
            if (links == kMaxLinks) Throw(std::errc::too_many_symbolic_link_levels);
            const std::filesystem::path target = entry_.linkTarget;
            const std::filesystem::path targetName = target.filename();
            if (targetName.empty() || targetName == "." || targetName == "..")
                Throw(std::errc::is_a_directory);
            if (target.has_parent_path()) {
                const Directory next = files.OpenDirectory(directory_, target.parent_path());
                files.CloseDirectory(std::exchange(directory_, next));
            }
            name_ = targetName.string();
        }
    } catch (...) {
        files.CloseDirectory(directory_);
        throw;
    }
}

FoundFile::~FoundFile() {
    files_.CloseDirectory(directory_);
}

std::string NewFileName(std::string_view name) {
    return std::string(name) + "." + RandomHex() + ".tmp";
}

bool IsNewFileName(std::string_view candidate, std::string_view name) {
    constexpr std::string_view suffix = ".tmp";
    if (candidate.size() != name.size() + 1 + 16 + suffix.size()) return false;
    if (!candidate.starts_with(name) || candidate[name.size()] != '.' ||
        !candidate.ends_with(suffix))
        return false;
    const std::string_view hex = candidate.substr(name.size() + 1, 16);
    return hex.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void ReplaceFile(FileOperations& files, const std::string& name, std::string_view bytes) {
    const FoundFile file(files, name);
    const Directory& directory = file.Folder();
    const Entry& old = file.Found();
    switch (old.kind) {
        case EntryKind::Missing:
            break;
        case EntryKind::Regular:
            if ((old.mode & 0222) == 0) Throw(std::errc::permission_denied);
            // Opening for update neither truncates nor changes the file: it asks whether the user
            // may write it, so that another user's file is never taken over by the rename.
            files.Close(files.OpenRegular(directory, file.Name(), /*forUpdate=*/true));
            break;
        case EntryKind::Directory:
            Throw(std::errc::is_a_directory);
        default:
            throw std::system_error(FileError::NotRegularFile);
    }

    RemoveStaleNewFiles(files, directory, file.Name());

    NewFile replacement(files, directory, file.Name());
    files.WriteAll(replacement.Handle(), bytes);
    if (old.kind == EntryKind::Regular) {
        files.SetOwner(replacement.Handle(), old.owner, old.group);
        // Never set-user-id, set-group-id, sticky or executable: the file holds a number.
        files.SetMode(replacement.Handle(), old.mode & 0666);
    }
    files.FlushFile(replacement.Handle());
    const std::string newName = replacement.Named(file.Name());
    replacement.Close();
    files.Rename(directory, newName, file.Name());
    replacement.Renamed();
    files.FlushDirectory(directory);
}

}  // namespace corvalin
