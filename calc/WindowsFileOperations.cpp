// The file operations on Windows. Windows keeps no directory handles that names could be opened
// relative to, so a directory here is its path. Symbolic links need a privilege to make there and
// carry no owner that the program could compare, so a link counts as the user's; owners and
// permission bits are not Windows' way either, so a replaced file simply gets the default access.
#include "FileOperations.h"

#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <string>

namespace corvalin {
namespace {

namespace fs = std::filesystem;

[[noreturn]] void ThrowErrno(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Names are UTF-8 in the program.
fs::path PathOf(const Directory& directory, const std::string& name) {
    std::u8string utf8;
    for (const char c : name) utf8 += static_cast<char8_t>(c);
    return directory.path / fs::path(utf8);
}

// A virus scanner, a backup or a cloud client may hold a file open without sharing it for a moment:
// the open or rename is tried again for about a second before it counts as refused.
constexpr int kSharingAttempts = 20;
constexpr DWORD kSharingPauseMilliseconds = 50;

bool IsSharingViolation(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// The C library reports a sharing violation as EACCES, which a file without write permission gives
// too; the system's own error, which the library keeps in _doserrno, tells them apart.
bool HeldByAnother(errno_t error) {
    return error == EACCES && (IsSharingViolation(static_cast<DWORD>(_doserrno)) ||
                               IsSharingViolation(GetLastError()));
}

}  // namespace

Directory FileOperations::OpenWorkingDirectory() {
    return Directory{-1, "."};
}

Directory FileOperations::OpenDirectory(const Directory& at, const fs::path& path) {
    std::error_code error;
    const fs::path joined = at.path / path;
    if (!fs::is_directory(joined, error)) {
        throw std::system_error(error ? error : std::make_error_code(std::errc::not_a_directory),
                                "open directory");
    }
    return Directory{-1, joined};
}

void FileOperations::CloseDirectory(const Directory&) noexcept {}

Entry FileOperations::Look(const Directory& directory, const std::string& name) {
    std::error_code error;
    const fs::path path = PathOf(directory, name);
    const fs::file_status status = fs::symlink_status(path, error);
    Entry entry;
    if (status.type() == fs::file_type::not_found) return entry;
    if (error) throw std::system_error(error, "look");
    switch (status.type()) {
        case fs::file_type::regular:
            entry.kind = EntryKind::Regular;
            break;
        case fs::file_type::directory:
            entry.kind = EntryKind::Directory;
            break;
        case fs::file_type::symlink:
            entry.kind = EntryKind::Link;
            entry.linkTarget = fs::read_symlink(path);
            break;
        default:
            entry.kind = EntryKind::Other;
            break;
    }
    entry.ownedByUser = true;
    entry.mode = static_cast<std::uint32_t>(status.permissions() & fs::perms::mask);
    const auto modified = fs::last_write_time(path, error);
    if (!error) {
        entry.secondsSinceModified = std::chrono::duration_cast<std::chrono::seconds>(
                                         fs::file_time_type::clock::now() - modified)
                                         .count();
    }
    return entry;
}

int FileOperations::OpenRegular(const Directory& directory, const std::string& name,
                                bool forUpdate) {
    if (Look(directory, name).kind != EntryKind::Regular)
        throw std::system_error(FileError::NotRegularFile);
    int file = -1;
    const fs::path path = PathOf(directory, name);
    for (int attempt = 1;; ++attempt) {
        const errno_t error =
            _wsopen_s(&file, path.c_str(),
                      (forUpdate ? _O_RDWR : _O_RDONLY) | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0);
        if (error == 0) return file;
        if (!HeldByAnother(error) || attempt == kSharingAttempts) ThrowErrno(error, "open");
        Sleep(kSharingPauseMilliseconds);
    }
}

std::size_t FileOperations::Read(int file, char* buffer, std::size_t size) {
    const int count = _read(file, buffer, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
    if (count < 0) ThrowErrno(errno, "read");
    return static_cast<std::size_t>(count);
}

int FileOperations::CreateUnnamed(const Directory&) {
    throw std::system_error(std::make_error_code(std::errc::not_supported));
}

int FileOperations::CreateNew(const Directory& directory, const std::string& name) {
    int file = -1;
    // _O_EXCL: Windows creates the file only if no file has the name (CREATE_NEW).
    const errno_t error = _wsopen_s(&file, PathOf(directory, name).c_str(),
                                    _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                                    _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (error != 0) ThrowErrno(error, "create");
    return file;
}

std::uint32_t FileOperations::DefaultMode() {
    return 0666;
}

std::uint32_t FileOperations::ModeOf(int) {
    return 0666;
}

DirectoryState FileOperations::StateOf(const Directory&) {
    // Windows refuses to remove a directory that is a process's working directory, and has no
    // append-only directories.
    return {};
}

void FileOperations::WriteAll(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        const unsigned chunk =
            static_cast<unsigned>(bytes.size() < INT_MAX ? bytes.size() : INT_MAX);
        const int count = _write(file, bytes.data(), chunk);
        if (count < 0) ThrowErrno(errno, "write");
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void FileOperations::SetOwner(int, std::uint32_t, std::uint32_t) {}

void FileOperations::SetMode(int, std::uint32_t) {}

void FileOperations::FlushFile(int file) {
    if (_commit(file) != 0) ThrowErrno(errno, "commit");
}

void FileOperations::Link(int, const Directory&, const std::string&) {
    throw std::system_error(std::make_error_code(std::errc::not_supported));
}

void FileOperations::Close(int file) {
    if (_close(file) != 0) ThrowErrno(errno, "close");
}

void FileOperations::Rename(const Directory& directory, const std::string& from,
                            const std::string& to) {
    // Write-through: the rename is on the disk when the call returns, which is what flushing the
    // directory gives elsewhere. A file held open without sharing delete access (a scanner, a
    // backup) refuses the rename over it until it lets go.
    const fs::path source = PathOf(directory, from);
    const fs::path target = PathOf(directory, to);
    for (int attempt = 1;; ++attempt) {
        if (MoveFileExW(source.c_str(), target.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return;
        const DWORD error = GetLastError();
        if (!IsSharingViolation(error) || attempt == kSharingAttempts)
            throw std::system_error(static_cast<int>(error), std::system_category(), "MoveFileExW");
        Sleep(kSharingPauseMilliseconds);
    }
}

void FileOperations::RenameNoReplace(const Directory& directory, const std::string& from,
                                     const std::string& to) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails where the name is taken.
    if (!MoveFileExW(PathOf(directory, from).c_str(), PathOf(directory, to).c_str(),
                     MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
            throw std::system_error(std::make_error_code(std::errc::file_exists));
        throw std::system_error(static_cast<int>(error), std::system_category(), "MoveFileExW");
    }
}

void FileOperations::Exchange(const Directory&, const std::string&, const std::string&) {
    throw std::system_error(std::make_error_code(std::errc::not_supported));
}

void FileOperations::FlushDirectory(const Directory&) {}

std::error_code FileOperations::Remove(const Directory& directory,
                                       const std::string& name) noexcept {
    std::error_code error;
    // false without an error where there was nothing to remove.
    fs::remove(PathOf(directory, name), error);
    return error;
}

std::vector<std::string> FileOperations::Names(const Directory& directory) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(directory.path, error), end; !error && it != end;
         it.increment(error)) {
        const std::u8string name = it->path().filename().u8string();
        names.emplace_back(name.begin(), name.end());
    }
    return names;
}

}  // namespace corvalin
