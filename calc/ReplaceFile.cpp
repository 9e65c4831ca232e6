#include "ReplaceFile.h"

#include <cstdint>
#include <random>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#endif

namespace corvalin {
namespace fs = std::filesystem;

namespace {

// 64 random bits: another running copy of the program picks the same name with a chance of one in
// 2^64, and then the exclusive creation fails and a new name is drawn.
std::string RandomSuffix() {
    std::random_device device;
    std::uint64_t bits = (std::uint64_t{device()} << 32) ^ device();
    std::string hex(16, '0');
    for (char& digit : hex) {
        digit = "0123456789abcdef"[bits & 0xF];
        bits >>= 4;
    }
    return hex;
}

constexpr int kCreateAttempts = 3;

// Removes the new file unless it has taken the old one's place, however the replacement ends.
class NewFileGuard {
  public:
    NewFileGuard(fs::path file, FileOperations& files) : file_(std::move(file)), files_(files) {}
    NewFileGuard(const NewFileGuard&) = delete;
    NewFileGuard& operator=(const NewFileGuard&) = delete;
    ~NewFileGuard() {
        if (!renamed_) files_.Remove(file_);
    }
    void Renamed() noexcept { renamed_ = true; }

  private:
    fs::path file_;
    FileOperations& files_;
    bool renamed_ = false;
};

}  // namespace

bool FileOperations::MayOverwrite(const fs::path& file, fs::perms permissions) {
    constexpr fs::perms anyWrite =
        fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
    if ((permissions & anyWrite) == fs::perms::none) return false;
    // Opening for update neither truncates nor changes the file.
    std::FILE* probe = std::fopen(file.string().c_str(), "r+b");
    if (probe == nullptr) return false;
    std::fclose(probe);
    return true;
}

std::FILE* FileOperations::CreateNew(const fs::path& file) {
#ifdef _WIN32
    // The Windows C runtime ignores fopen's "x"; _O_EXCL is its exclusive create.
    const int descriptor =
        _wopen(file.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (descriptor == -1) return nullptr;
    std::FILE* stream = _fdopen(descriptor, "wb");
    if (stream == nullptr) _close(descriptor);
    return stream;
#else
    return std::fopen(file.string().c_str(), "wbx");
#endif
}

bool FileOperations::WriteAll(std::FILE* stream, std::string_view bytes) {
    // A full disk often shows only at the flush, when the buffered bytes reach the system.
    return std::fwrite(bytes.data(), 1, bytes.size(), stream) == bytes.size() &&
           std::fflush(stream) == 0;
}

bool FileOperations::Close(std::FILE* stream) {
    return std::fclose(stream) == 0;
}

void FileOperations::CopyPermissions(const fs::path& file, fs::perms permissions) {
    std::error_code ignored;
    fs::permissions(file, permissions, fs::perm_options::replace, ignored);
}

bool FileOperations::Rename(const fs::path& from, const fs::path& to) {
    std::error_code error;
    fs::rename(from, to, error);
    return !error;
}

void FileOperations::Remove(const fs::path& file) noexcept {
    std::error_code ignored;
    fs::remove(file, ignored);
}

bool ReplaceFile(const fs::path& file, std::string_view bytes, FileOperations& files) {
    std::error_code error;
    fs::path target = file;
    if (fs::is_symlink(fs::symlink_status(target, error))) {
        // A link that leads nowhere is replaced itself, as the in-place write would create its
        // target; there is no file to keep.
        fs::path resolved = fs::canonical(target, error);
        if (!error) target = std::move(resolved);
    }

    const fs::file_status status = fs::status(target, error);
    const bool exists = status.type() != fs::file_type::not_found;
    if (exists) {
        // Also an unknown status (the file cannot even be looked at) ends the save here.
        if (!fs::is_regular_file(status) || !files.MayOverwrite(target, status.permissions()))
            return false;
    }

    // The same directory, so that the rename only changes which file the name stands for.
    const fs::path directory = target.parent_path();
    const std::string stem = target.filename().string();
    for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
        const fs::path newFile = directory / (stem + "." + RandomSuffix() + ".tmp");
        std::FILE* stream = files.CreateNew(newFile);
        if (stream == nullptr) continue;

        NewFileGuard guard(newFile, files);
        const bool written = files.WriteAll(stream, bytes);
        if (!files.Close(stream) || !written) return false;
        if (exists) files.CopyPermissions(newFile, status.permissions());
        if (!files.Rename(newFile, target)) return false;
        guard.Renamed();
        return true;
    }
    return false;
}

}  // namespace corvalin
