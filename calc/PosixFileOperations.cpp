// The file operations on Linux and other POSIX systems: every name is looked up in an open
// directory (openat and friends), never through a link at its last step, and never by an open that
// could wait.
#include "FileOperations.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#include <sys/xattr.h>
#endif

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

namespace corvalin {
namespace {

[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// Looking at a link without opening what it names: O_PATH opens neither a device nor a pipe. Where
// the system has no O_PATH, a link's target is read by name.
#ifdef O_PATH
constexpr int kLookFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
#endif

EntryKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return EntryKind::Regular;
    if (S_ISDIR(mode)) return EntryKind::Directory;
    if (S_ISLNK(mode)) return EntryKind::Link;
    return EntryKind::Other;
}

Entry EntryOf(const struct stat& status) {
    Entry entry;
    entry.kind = KindOf(status.st_mode);
    entry.ownedByUser = status.st_uid == geteuid();
    entry.owner = status.st_uid;
    entry.group = status.st_gid;
    entry.mode = status.st_mode & 07777;
    entry.hardLinks = static_cast<std::uint64_t>(status.st_nlink);
    entry.secondsSinceModified = std::time(nullptr) - status.st_mtime;
    entry.device = static_cast<std::uint64_t>(status.st_dev);
    entry.inode = static_cast<std::uint64_t>(status.st_ino);
    return entry;
}

// The errors of a file system that has no permission bits of its own (vfat, some FUSE and network
// file systems): every file there has the one mode that the mount gives it.
bool NoModesHere(int error) {
    return error == ENOSYS || error == EOPNOTSUPP || error == EPERM;
}

#ifdef __linux__
// Where Linux keeps a file's POSIX access list: a 4-byte version, then 8 bytes for each entry.
constexpr const char* kAccessListAttribute = "system.posix_acl_access";
// A list of the owner's, the group's and the others' entries alone says what the permission bits
// say, and is no list of its own.
constexpr std::size_t kBitsOnlyListSize = 4 + 3 * 8;

// The errors with which a file system says that it keeps no access lists, or this file none.
bool NoAccessListHere(int error) {
    return error == ENODATA || error == EOPNOTSUPP || error == ENOSYS;
}
#endif

// The errors with which renameat2 says that this kernel or file system lacks the flag.
bool NoFlagsHere(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

#if defined(RENAME_NOREPLACE) || defined(RENAME_EXCHANGE)
// renameat2 within one directory; "not supported" where this kernel or file system lacks `flag`,
// so that the caller can take the way without it.
void RenameWithFlag(int directory, const std::string& from, const std::string& to, unsigned flag,
                    const char* call) {
    if (renameat2(directory, from.c_str(), directory, to.c_str(), flag) == 0) return;
    if (!NoFlagsHere(errno)) ThrowErrno(call);
    throw std::system_error(std::make_error_code(std::errc::not_supported));
}
#endif

std::filesystem::path ReadLink(int at, const char* name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t length = readlinkat(at, name, target.data(), target.size());
        if (length < 0) ThrowErrno("readlinkat");
        if (static_cast<std::size_t>(length) < target.size()) {
            target.resize(static_cast<std::size_t>(length));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

// Whether the directory (`status` is its own) is still where the file system's tree leads, from the
// process's root. A file system unmounted lazily (umount -l) while the program has a directory in
// it stays usable through that directory, links and all, but is gone with the last process that
// holds it: a save there would vanish without a word. Its path, as the kernel gives it, then names
// something else or nothing. Where no path can be had (no /proc), or the path cannot be looked at
// (a folder on the way that the user may not search), it counts as reachable.
bool Reachable(const Directory& directory, const struct stat& status) {
    std::string path(PATH_MAX, '\0');
    if (directory.handle == AT_FDCWD) {
        // The C library's getcwd fails with ENOENT where the kernel finds the directory beyond
        // the root, as it does for an unmounted one (a removed one was told apart before).
        if (getcwd(path.data(), path.size()) == nullptr) return errno != ENOENT;
        path.resize(std::strlen(path.c_str()));
    } else {
        const std::string self = "/proc/self/fd/" + std::to_string(directory.handle);
        const ssize_t length = readlink(self.c_str(), path.data(), path.size());
        if (length < 0 || static_cast<std::size_t>(length) >= path.size()) return true;
        path.resize(static_cast<std::size_t>(length));
    }
    if (path.empty() || path.front() != '/') return false;
    struct stat there {};
    if (stat(path.c_str(), &there) != 0) return errno != ENOENT && errno != ENOTDIR;
    return there.st_dev == status.st_dev && there.st_ino == status.st_ino;
}

// The umask as the program was loaded: umask() reads it only by setting it, for the whole process,
// and every other thread's new file takes what is set meanwhile. While static objects are made,
// before main, the program has started no thread, and nothing of its own changes the umask after.
const mode_t kUmaskAtStart = [] {
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}();

// The "Umask:" line of /proc/self/status (Linux 4.7 on) gives the umask without setting it.
std::optional<mode_t> UmaskFromProc() {
    const int file = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (file < 0) return std::nullopt;
    std::string status;
    char piece[1024];
    for (;;) {
        const ssize_t count = read(file, piece, sizeof piece);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        status.append(piece, static_cast<std::size_t>(count));
    }
    close(file);
    constexpr std::string_view kLine = "\nUmask:";
    const std::size_t at = status.find(kLine);
    if (at == std::string::npos) return std::nullopt;
    const char* const digits = status.c_str() + at + kLine.size();
    char* end = nullptr;
    const unsigned long mask = std::strtoul(digits, &end, 8);
    if (end == digits || mask > 0777) return std::nullopt;
    return static_cast<mode_t>(mask);
}

// The umask as it is now where /proc says, as it was at the start otherwise.
mode_t CurrentUmask() {
    return UmaskFromProc().value_or(kUmaskAtStart);
}

}  // namespace

Directory FileOperations::OpenWorkingDirectory() {
    // The process's working directory is one directory for as long as the program does not change
    // it, whatever happens to the names on the way to it; nothing to open.
    return Directory{AT_FDCWD, "."};
}

Directory FileOperations::OpenDirectory(const Directory& at, const std::filesystem::path& path) {
    // Read access, which fsync of a directory needs. Never through a link at the last step: the
    // caller follows links itself, only the user's own.
    const int handle =
        openat(at.handle, path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (handle < 0) ThrowErrno("open directory");
    return Directory{handle, at.path / path};
}

void FileOperations::CloseDirectory(const Directory& directory) noexcept {
    if (directory.handle >= 0) close(directory.handle);
}

Entry FileOperations::Look(const Directory& directory, const std::string& name) {
    // Without opening anything: a save looks at every name in the folder that might be a new file
    // of its own left over, and another user may have put any number of them there.
    struct stat status {};
    if (fstatat(directory.handle, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return Entry{};
        ThrowErrno("lstat");
    }
    if (!S_ISLNK(status.st_mode)) return EntryOf(status);
#ifdef O_PATH
    const int look = openat(directory.handle, name.c_str(), kLookFlags);
    if (look < 0) {
        if (errno == ENOENT) return Entry{};
        ThrowErrno("look");
    }
    // A link's owner and target come from the one link that was opened, not from a name that
    // another user might point elsewhere in between.
    const int statResult = fstat(look, &status);
    Entry entry;
    if (statResult == 0) {
        entry = EntryOf(status);
        if (entry.kind == EntryKind::Link) {
            try {
                entry.linkTarget = ReadLink(look, "");
            } catch (...) {
                close(look);
                throw;
            }
        }
    }
    const int error = errno;
    close(look);
    if (statResult != 0) throw std::system_error(error, std::generic_category(), "fstat");
    return entry;
#else
    Entry entry = EntryOf(status);
    entry.linkTarget = ReadLink(directory.handle, name.c_str());
    return entry;
#endif
}

int FileOperations::OpenRegular(const Directory& directory, const std::string& name,
                                bool forUpdate) {
    const int file =
        openat(directory.handle, name.c_str(),
               (forUpdate ? O_RDWR : O_RDONLY) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (file < 0) {
        if (errno == ELOOP) throw std::system_error(FileError::NotRegularFile);
        ThrowErrno("open");
    }
    struct stat status {};
    if (fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(file);
        throw std::system_error(FileError::NotRegularFile);
    }
    return file;
}

Entry FileOperations::LookAt(int file) {
    struct stat status {};
    if (fstat(file, &status) != 0) ThrowErrno("fstat");
    return EntryOf(status);
}

std::size_t FileOperations::Read(int file, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t count = read(file, buffer, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        if (errno != EINTR) ThrowErrno("read");
    }
}

int FileOperations::CreateUnnamed(const Directory& directory) {
#ifdef O_TMPFILE
    // 0666 less the umask, as any new file the program makes.
    const int file = openat(directory.handle, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file >= 0) return file;
    // Older kernels and some file systems refuse in these ways.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) ThrowErrno("O_TMPFILE");
#else
    static_cast<void>(directory);
#endif
    throw std::system_error(std::make_error_code(std::errc::not_supported));
}

int FileOperations::CreateNew(const Directory& directory, const std::string& name) {
    // Private to the user from the first moment: another user who opened the named file before it
    // takes the old one's mode would keep a descriptor to what becomes the rate file.
    const int file = openat(directory.handle, name.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) ThrowErrno("create");
    // The creation mode is only an upper bound where a default access list of the directory adds
    // entries; fchmod sets the list's mask, closing them all. A file system without modes gives
    // every file the same one, which the old file has too.
    if (fchmod(file, 0600) != 0 && !NoModesHere(errno)) {
        const int error = errno;
        close(file);
        unlinkat(directory.handle, name.c_str(), 0);
        throw std::system_error(error, std::generic_category(), "fchmod");
    }
    return file;
}

std::uint32_t FileOperations::DefaultMode() {
    return 0666 & ~static_cast<std::uint32_t>(CurrentUmask());
}

std::uint32_t FileOperations::ModeOf(int file) {
    struct stat status {};
    if (fstat(file, &status) != 0) ThrowErrno("fstat");
    return status.st_mode & 07777;
}

DirectoryState FileOperations::StateOf(const Directory& directory) {
    DirectoryState state;
    const int handle = openat(directory.handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) {
        // A removed working directory can still be looked at by its handle, but not always opened.
        struct stat status {};
        if (fstatat(directory.handle, ".", &status, 0) == 0 && status.st_nlink == 0)
            state.removed = true;
        return state;
    }
    struct stat status {};
    if (fstat(handle, &status) == 0) {
        if (status.st_nlink == 0) {
            state.removed = true;
        } else if (!Reachable(directory, status)) {
            state.unmounted = true;
        }
    }
#if defined(__linux__) && defined(FS_IOC_GETFLAGS)
    // The kernel reads and writes an int here, whatever the request's declared type says.
    int flags = 0;
    if (ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_APPEND_FL) != 0)
        state.appendOnly = true;
#endif
    close(handle);
    return state;
}

void FileOperations::WriteAll(int file, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t count = write(file, bytes.data(), bytes.size());
        if (count < 0) {
            if (errno == EINTR) continue;
            ThrowErrno("write");
        }
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
}

void FileOperations::SetOwner(int file, std::uint32_t owner, std::uint32_t group) {
    struct stat status {};
    if (fstat(file, &status) != 0) ThrowErrno("fstat");
    if (status.st_uid == owner && status.st_gid == group) return;
    if (fchown(file, owner, group) != 0) ThrowErrno("fchown");
}

void FileOperations::SetMode(int file, std::uint32_t mode) {
    if (fchmod(file, static_cast<mode_t>(mode)) != 0) ThrowErrno("fchmod");
}

std::optional<std::string> FileOperations::AccessList(int file) {
#ifdef __linux__
    for (;;) {
        const ssize_t size = fgetxattr(file, kAccessListAttribute, nullptr, 0);
        if (size < 0) {
            if (NoAccessListHere(errno)) return std::nullopt;
            ThrowErrno("fgetxattr");
        }
        std::string list(static_cast<std::size_t>(size), '\0');
        const ssize_t length = fgetxattr(file, kAccessListAttribute, list.data(), list.size());
        if (length < 0) {
            // Grown in between: asked again.
            if (errno == ERANGE) continue;
            if (NoAccessListHere(errno)) return std::nullopt;
            ThrowErrno("fgetxattr");
        }
        list.resize(static_cast<std::size_t>(length));
        if (list.size() <= kBitsOnlyListSize) return std::nullopt;
        return list;
    }
#else
    static_cast<void>(file);
    return std::nullopt;
#endif
}

void FileOperations::SetAccessList(int file, const std::optional<std::string>& list) {
#ifdef __linux__
    if (!list) {
        if (fremovexattr(file, kAccessListAttribute) != 0 && !NoAccessListHere(errno))
            ThrowErrno("fremovexattr");
        return;
    }
    if (fsetxattr(file, kAccessListAttribute, list->data(), list->size(), 0) != 0)
        ThrowErrno("fsetxattr");
#else
    static_cast<void>(file);
    if (list) throw std::system_error(std::make_error_code(std::errc::not_supported));
#endif
}

void FileOperations::FlushFile(int file) {
    if (fsync(file) != 0) ThrowErrno("fsync");
}

void FileOperations::Link(int file, const Directory& directory, const std::string& name) {
    // Linking an unnamed file by its descriptor needs a privilege; through /proc it needs none.
    const std::string self = "/proc/self/fd/" + std::to_string(file);
    if (linkat(AT_FDCWD, self.c_str(), directory.handle, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        ThrowErrno("linkat");
}

void FileOperations::Close(int file) {
    // Linux closes the descriptor even when close fails, so it is never retried.
    if (close(file) != 0) ThrowErrno("close");
}

void FileOperations::Rename(const Directory& directory, const std::string& from,
                            const std::string& to) {
    if (renameat(directory.handle, from.c_str(), directory.handle, to.c_str()) != 0)
        ThrowErrno("rename");
}

void FileOperations::RenameNoReplace(const Directory& directory, const std::string& from,
                                     const std::string& to) {
#ifdef RENAME_NOREPLACE
    RenameWithFlag(directory.handle, from, to, RENAME_NOREPLACE, "rename");
#else
    static_cast<void>(directory);
    static_cast<void>(from);
    static_cast<void>(to);
    throw std::system_error(std::make_error_code(std::errc::not_supported));
#endif
}

void FileOperations::Exchange(const Directory& directory, const std::string& from,
                              const std::string& to) {
#ifdef RENAME_EXCHANGE
    RenameWithFlag(directory.handle, from, to, RENAME_EXCHANGE, "exchange");
#else
    static_cast<void>(directory);
    static_cast<void>(from);
    static_cast<void>(to);
    throw std::system_error(std::make_error_code(std::errc::not_supported));
#endif
}

void FileOperations::Replace(const Directory&, const std::string&, const std::string&,
                             const Entry&) {
    // The swap and its check do this here, with the old file's owner and mode set beforehand.
    throw std::system_error(std::make_error_code(std::errc::not_supported));
}

void FileOperations::FlushDirectory(const Directory& directory) {
    if (directory.handle != AT_FDCWD) {
        if (fsync(directory.handle) != 0) ThrowErrno("fsync directory");
        return;
    }
    const Directory opened = OpenDirectory(directory, ".");
    const int result = fsync(opened.handle);
    const int error = errno;
    CloseDirectory(opened);
    if (result != 0) throw std::system_error(error, std::generic_category(), "fsync directory");
}

std::error_code FileOperations::Remove(const Directory& directory,
                                       const std::string& name) noexcept {
    if (unlinkat(directory.handle, name.c_str(), 0) == 0 || errno == ENOENT) return {};
    return {errno, std::generic_category()};
}

std::vector<std::string> FileOperations::Names(const Directory& directory) {
    std::vector<std::string> names;
    // fdopendir takes over the descriptor it is given, so it gets one of its own.
    const int handle = openat(directory.handle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (handle < 0) return names;
    DIR* const listing = fdopendir(handle);
    if (listing == nullptr) {
        close(handle);
        return names;
    }
    while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
    closedir(listing);
    return names;
}

}  // namespace corvalin
