// The file operations on Windows, on the system's own calls. Every name is opened as itself: a
// reparse point (a symbolic link, a junction, a mount point) is seen and read as a link, never
// followed by the system, so that only the user's own links, and an administrator's, are taken
// (FoundFile decides); under wine, which shows a Unix link as no reparse point, a name that opens
// another file than its own is taken for another user's link. A directory is its path, kept open
// while the program works in it so that it cannot be renamed or removed under it. An owner is a
// security identifier: the seam's small numbers stand for the ones seen, 0 for the Administrators
// group and the system, which are trusted as root is elsewhere.
//
// The new file is the user's alone (one entry in its access list, inherited by nothing) until it
// takes the name; then it takes the old file's access list, attributes and streams by ReplaceFileW,
// or, with no old file, the folder's inherited access. Permission bits are not Windows' way: a
// file's mode is 0444 when it is read-only, 0666 otherwise, which keeps the portable rules. Under
// wine, which keeps Unix permission bits and makes access lists up from them, the mode is those
// bits instead, and the new file gets its own through a list that wine turns into no wider ones;
// no access list is copied there.
#include "FileOperations.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <aclapi.h>
#include <windows.h>
#include <winioctl.h>

#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace corvalin {
namespace {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------------------------
// Errors

// The errors the portable code tells apart, and the ones the user reads most, in the words of the
// other platforms; the rest in Windows' own.
std::error_code ErrorOf(DWORD error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
            return std::make_error_code(std::errc::no_such_file_or_directory);
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::make_error_code(std::errc::file_exists);
        case ERROR_ACCESS_DENIED:
            return std::make_error_code(std::errc::permission_denied);
        case ERROR_INVALID_OWNER:
        case ERROR_PRIVILEGE_NOT_HELD:
            return std::make_error_code(std::errc::operation_not_permitted);
        case ERROR_DISK_FULL:
            return std::make_error_code(std::errc::no_space_on_device);
        case ERROR_CANT_RESOLVE_FILENAME:
            return std::make_error_code(std::errc::too_many_symbolic_link_levels);
        case ERROR_DIRECTORY:
            return std::make_error_code(std::errc::not_a_directory);
        default:
            return {static_cast<int>(error), std::system_category()};
    }
}

[[noreturn]] void ThrowError(DWORD error, const char* what) {
    throw std::system_error(ErrorOf(error), what);
}

[[noreturn]] void ThrowLastError(const char* what) {
    ThrowError(GetLastError(), what);
}

// A virus scanner, a backup or a cloud client may hold a file open without sharing it for a moment:
// the open or replacement is tried again for about a second before it counts as refused.
constexpr int kSharingAttempts = 20;
constexpr DWORD kSharingPauseMilliseconds = 50;

bool IsSharingViolation(DWORD error) {
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

// `attempt` until it succeeds or fails for another reason than a sharing violation.
template <class Attempt>
bool WhileShared(Attempt attempt) {
    for (int tried = 1;; ++tried) {
        if (attempt()) return true;
        if (!IsSharingViolation(GetLastError()) || tried == kSharingAttempts) return false;
        Sleep(kSharingPauseMilliseconds);
    }
}

// ---------------------------------------------------------------------------------------------
// Handles: the seam's small numbers for the system's handles

class HandleTable {
  public:
    int Add(HANDLE handle) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t at = 0; at < handles_.size(); ++at) {
            if (handles_[at] == nullptr) {
                handles_[at] = handle;
                return static_cast<int>(at);
            }
        }
        handles_.push_back(handle);
        return static_cast<int>(handles_.size() - 1);
    }
    HANDLE Get(int number) {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (number < 0 || static_cast<std::size_t>(number) >= handles_.size() ||
            handles_[static_cast<std::size_t>(number)] == nullptr)
            throw std::system_error(std::make_error_code(std::errc::bad_file_descriptor));
        return handles_[static_cast<std::size_t>(number)];
    }
    HANDLE Take(int number) {
        const HANDLE handle = Get(number);
        const std::lock_guard<std::mutex> lock(mutex_);
        handles_[static_cast<std::size_t>(number)] = nullptr;
        return handle;
    }

  private:
    std::mutex mutex_;
    std::vector<HANDLE> handles_;
};

HandleTable& Handles() {
    static HandleTable table;
    return table;
}

// A handle closed with its owner.
class Handle {
  public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) noexcept : handle_(handle) {}
    Handle(Handle&& other) noexcept : handle_(other.Release()) {}
    Handle& operator=(Handle&&) = delete;
    ~Handle() {
        if (Valid()) CloseHandle(handle_);
    }
    bool Valid() const noexcept { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE Get() const noexcept { return handle_; }
    HANDLE Release() noexcept {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }

  private:
    HANDLE handle_;
};

// ---------------------------------------------------------------------------------------------
// Names

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const std::wstring& wide) {
    if (wide.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                         nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), size,
                        nullptr, nullptr);
    return utf8;
}

// Names are UTF-8 in the program.
std::wstring PathOf(const Directory& directory, const std::string& name) {
    return (directory.path / fs::path(Wide(name))).wstring();
}

std::wstring FullPath(const std::wstring& path) {
    const DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) ThrowLastError("GetFullPathNameW");
    std::wstring full(size, L'\0');
    const DWORD length = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) ThrowLastError("GetFullPathNameW");
    full.resize(length);
    return full;
}

// ---------------------------------------------------------------------------------------------
// Owners

// A security identifier copied out of the buffer that held it.
using Sid = std::vector<unsigned char>;

Sid CopySid(PSID sid) {
    const auto* bytes = static_cast<const unsigned char*>(sid);
    return Sid(bytes, bytes + GetLengthSid(sid));
}

PSID SidOf(const Sid& sid) {
    return const_cast<unsigned char*>(sid.data());
}

Sid WellKnown(WELL_KNOWN_SID_TYPE type) {
    Sid sid(SECURITY_MAX_SID_SIZE);
    DWORD size = static_cast<DWORD>(sid.size());
    if (!CreateWellKnownSid(type, nullptr, sid.data(), &size)) ThrowLastError("CreateWellKnownSid");
    sid.resize(size);
    return sid;
}

Sid TokenUser() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        ThrowLastError("OpenProcessToken");
    const Handle closer(token);
    DWORD size = 0;
    GetTokenInformation(token, ::TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(token, ::TokenUser, buffer.data(), size, &size))
        ThrowLastError("GetTokenInformation");
    return CopySid(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// The owners seen so far, by their number in an Entry. 0 stands for the owners that may change
// anything on the machine anyway (the Administrators group, which owns what an elevated program
// makes, and the system), as root does elsewhere; the running user comes next.
class Owners {
  public:
    static constexpr std::uint32_t kAdministrators = 0;

    Owners()
        : user_(TokenUser()),
          administrators_(WellKnown(WinBuiltinAdministratorsSid)),
          system_(WellKnown(WinLocalSystemSid)) {
        seen_.push_back(administrators_);
        user_number_ = Number(user_);
    }

    std::uint32_t Number(const Sid& sid) {
        if (EqualSid(SidOf(sid), SidOf(system_))) return kAdministrators;
        const std::lock_guard<std::mutex> lock(mutex_);
        for (std::size_t at = 0; at < seen_.size(); ++at) {
            if (EqualSid(SidOf(sid), SidOf(seen_[at]))) return static_cast<std::uint32_t>(at);
        }
        seen_.push_back(sid);
        return static_cast<std::uint32_t>(seen_.size() - 1);
    }
    Sid SidNumbered(std::uint32_t number) {
        const std::lock_guard<std::mutex> lock(mutex_);
        // An owner that could not be read cannot be given either.
        if (number >= seen_.size())
            throw std::system_error(std::make_error_code(std::errc::operation_not_permitted));
        return seen_[number];
    }
    bool IsUsersOwn(std::uint32_t number) const {
        return number == user_number_ || number == kAdministrators;
    }
    const Sid& User() const { return user_; }

  private:
    Sid user_;
    Sid administrators_;
    Sid system_;
    std::uint32_t user_number_ = 0;
    std::mutex mutex_;
    std::vector<Sid> seen_;
};

Owners& TheOwners() {
    static Owners owners;
    return owners;
}

// The owner of what the handle has open (which READ_CONTROL access reads); nothing when it cannot
// be read.
std::optional<Sid> OwnerOf(HANDLE handle) {
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr,
                        nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return std::nullopt;
    std::optional<Sid> sid;
    if (owner != nullptr) sid = CopySid(owner);
    LocalFree(descriptor);
    return sid;
}

// ---------------------------------------------------------------------------------------------
// Wine

// Wine runs the program on Unix, for Linux users, whose files have permission bits.
bool UnderWine() {
    static const bool wine = [] {
        const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
        return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
}

// Wine keeps no access list of a file: it makes one from the file's permission bits when it is read
// (an entry for the owner with the owner's bits, one for Everyone with the others'; the group's are
// not in it) and turns a list that is set into permission bits (an entry for Everyone gives its
// rights to all three classes; one for the owner gives them to the owner, and to the group as well
// where the owner is the running user or one of their groups; reading gives r, writing w, executing
// x). A list given through the system's own call (NtSetSecurityObject) is taken as it is; the
// advapi32 calls add the folder's inheritable entries to it even where it is protected, which left
// a saved file 0775, or 0777 in a sticky folder. Only the program's own bits are set this way: the
// owner's and the others' are read back, the group's cannot be.

std::uint32_t BitsOf(ACCESS_MASK mask) {
    return ((mask & FILE_READ_DATA) != 0 ? 4 : 0) | ((mask & FILE_WRITE_DATA) != 0 ? 2 : 0);
}

// The read and write bits that wine shows of the file that the handle has open (READ_CONTROL): the
// owner's, and the others' for the group's as well, which it does not show.
std::uint32_t WineModeOf(HANDLE handle) {
    PSID owner = nullptr;
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const DWORD error = GetSecurityInfo(handle, SE_FILE_OBJECT,
                                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                        &owner, nullptr, &acl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) ThrowError(error, "GetSecurityInfo");
    std::uint32_t user = 0;
    std::uint32_t refused = 0;
    std::uint32_t others = 0;
    if (acl == nullptr) user = others = 6;  // no list: anyone may do anything
    for (DWORD at = 0; acl != nullptr && at < acl->AceCount; ++at) {
        void* ace = nullptr;
        if (!GetAce(acl, at, &ace)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if ((header->AceFlags & INHERIT_ONLY_ACE) != 0) continue;
        // An allowing and a refusing entry are laid out alike.
        const auto* entry = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
        const PSID sid = const_cast<DWORD*>(&entry->SidStart);
        const std::uint32_t bits = BitsOf(entry->Mask);
        if (header->AceType == ACCESS_ALLOWED_ACE_TYPE) {
            if (IsWellKnownSid(sid, WinWorldSid))
                others |= bits;
            else if (owner != nullptr && EqualSid(sid, owner))
                user |= bits;
        } else if (header->AceType == ACCESS_DENIED_ACE_TYPE) {
            if (owner != nullptr && EqualSid(sid, owner)) refused |= bits;
        }
    }
    LocalFree(descriptor);
    user &= ~refused;
    return user << 6 | others << 3 | others;
}

// A security descriptor that wine turns into permission bits no wider than `mode`'s read and write
// bits: `mode` itself where its group's bits are the owner's (the user owns it, and an entry for
// the user gives both) or the others' (the system owns it, which is none of the user's, so that an
// entry for it gives the owner's bits alone and one for Everyone the group's and the others'); else
// the owner's bits and, for the group and the others, what both have.
class WineModeDescriptor {
  public:
    explicit WineModeDescriptor(std::uint32_t mode)
        : owner_(GroupIsOwners(mode) ? TheOwners().User() : WellKnown(WinLocalSystemSid)) {
        const std::uint32_t user = (mode >> 6) & 6;
        const std::uint32_t group = (mode >> 3) & 6;
        const std::uint32_t others = (mode & 6) & (GroupIsOwners(mode) ? 6 : group);
        const auto rights = [](std::uint32_t bits) -> DWORD {
            return ((bits & 4) != 0 ? DWORD{FILE_GENERIC_READ} : 0) |
                   ((bits & 2) != 0 ? DWORD{FILE_GENERIC_WRITE} : 0);
        };
        const Sid world = WellKnown(WinWorldSid);
        const DWORD entry = sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD);
        const DWORD size =
            static_cast<DWORD>(sizeof(ACL) + 2 * (entry + owner_.size()) + entry + world.size());
        acl_.resize(size);
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        bool made = InitializeAcl(acl, size, ACL_REVISION);
        // Wine gives the owner what Everyone may do unless it is refused first.
        if (made && (others & ~user) != 0)
            made = AddAccessDeniedAce(acl, ACL_REVISION,
                                      ((others & ~user & 4) != 0 ? FILE_READ_DATA : 0) |
                                          ((others & ~user & 2) != 0 ? FILE_WRITE_DATA : 0),
                                      SidOf(owner_));
        if (made && user != 0)
            made = AddAccessAllowedAce(acl, ACL_REVISION, rights(user), SidOf(owner_));
        if (made && others != 0)
            made = AddAccessAllowedAce(acl, ACL_REVISION, rights(others), SidOf(world));
        if (!made || !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorOwner(&descriptor_, SidOf(owner_), FALSE) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            ThrowLastError("access list for wine");
    }
    WineModeDescriptor(const WineModeDescriptor&) = delete;
    WineModeDescriptor& operator=(const WineModeDescriptor&) = delete;
    SECURITY_DESCRIPTOR* Get() { return &descriptor_; }

  private:
    static bool GroupIsOwners(std::uint32_t mode) { return ((mode >> 6) & 6) == ((mode >> 3) & 6); }

    Sid owner_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
};

// Gives the open file (WRITE_DAC and WRITE_OWNER) the permission bits of WineModeDescriptor.
void SetWineMode(HANDLE handle, std::uint32_t mode) {
    using SetSecurityObject = LONG(WINAPI*)(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR);
    const auto set = reinterpret_cast<SetSecurityObject>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtSetSecurityObject")));
    if (set == nullptr) ThrowLastError("NtSetSecurityObject");
    WineModeDescriptor descriptor(mode);
    const LONG status =
        set(handle, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, descriptor.Get());
    if (status < 0) ThrowError(ERROR_ACCESS_DENIED, "NtSetSecurityObject");
}

// 0666 less the umask: the mode of any new file under wine, as on Linux. Wine's server makes the
// files, with its own umask, and it is the server that opens a name, so the status that
// /proc/self/status gives through wine is the server's as well. Where it cannot be read, only the
// owner's bits are taken.
std::uint32_t WineDefaultMode() {
    const Handle status(CreateFileW(L"\\\\?\\unix\\proc\\self\\status", GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                    nullptr));
    std::string text(4096, '\0');
    DWORD count = 0;
    if (!status.Valid() ||
        !ReadFile(status.Get(), text.data(), static_cast<DWORD>(text.size()), &count, nullptr))
        return 0600;
    text.resize(count);
    const std::size_t at = text.find("\nUmask:");
    if (at == std::string::npos) return 0600;
    const std::uint32_t umask =
        static_cast<std::uint32_t>(std::strtoul(text.c_str() + at + 7, nullptr, 8));
    return 0666 & ~umask;
}

// ---------------------------------------------------------------------------------------------
// Looking at a name

// What FSCTL_GET_REPARSE_POINT gives for a symbolic link or a mount point (junction), as Windows
// documents it.
struct ReparseData {
    ULONG tag;
    USHORT dataLength;
    USHORT reserved;
    USHORT substituteNameOffset;
    USHORT substituteNameLength;
    USHORT printNameOffset;
    USHORT printNameLength;
    // A symbolic link has its flags here; a mount point has its path buffer.
};
constexpr ULONG kSymlinkRelative = 1;

// A reparse point that stands for another name (a link of some kind), rather than one that keeps
// the file's own data elsewhere (a cloud placeholder, deduplication, compression).
bool IsNameSurrogate(ULONG tag) {
    return (tag & 0x20000000) != 0;
}

// The path that the link's reparse data names, as the program walks it: a relative link's as it
// is, an absolute one without the NT prefix ("\??\C:\x" is "C:\x", "\??\UNC\host\share" is
// "\\host\share").
fs::path LinkTarget(HANDLE handle) {
    std::vector<unsigned char> buffer(MAXIMUM_REPARSE_DATA_BUFFER_SIZE);
    DWORD size = 0;
    if (!DeviceIoControl(handle, FSCTL_GET_REPARSE_POINT, nullptr, 0, buffer.data(),
                         static_cast<DWORD>(buffer.size()), &size, nullptr))
        ThrowLastError("FSCTL_GET_REPARSE_POINT");
    ReparseData data{};
    std::memcpy(&data, buffer.data(), sizeof data);
    std::size_t names = sizeof data;
    ULONG flags = 0;
    if (data.tag == IO_REPARSE_TAG_SYMLINK) {
        std::memcpy(&flags, buffer.data() + names, sizeof flags);
        names += sizeof flags;
    }
    const auto name = [&](USHORT offset, USHORT length) {
        if (names + offset + length > size) ThrowError(ERROR_INVALID_REPARSE_DATA, "reparse data");
        std::wstring text(length / sizeof(wchar_t), L'\0');
        std::memcpy(text.data(), buffer.data() + names + offset, text.size() * sizeof(wchar_t));
        return text;
    };
    std::wstring target = name(data.substituteNameOffset, data.substituteNameLength);
    if (data.tag == IO_REPARSE_TAG_SYMLINK && (flags & kSymlinkRelative) != 0) return target;
    if (target.starts_with(L"\\??\\UNC\\")) return L"\\\\" + target.substr(8);
    if (target.starts_with(L"\\??\\")) {
        const std::wstring rest = target.substr(4);
        // A drive letter's path; a volume's name keeps the prefix that names a device.
        return rest.size() >= 2 && rest[1] == L':' ? rest : L"\\\\?\\" + rest;
    }
    return target;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kAsItself = FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS;

// What an open handle stands for.
Entry EntryOf(HANDLE handle) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) ||
        !GetFileInformationByHandle(handle, &information))
        ThrowLastError("file information");
    Entry entry;
    const bool reparse = (tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    const bool directory = (tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    if (reparse && (tag.ReparseTag == IO_REPARSE_TAG_SYMLINK ||
                    tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT)) {
        entry.kind = EntryKind::Link;
        entry.linkTarget = LinkTarget(handle);
    } else if (reparse &&
               (IsNameSurrogate(tag.ReparseTag) || tag.ReparseTag == IO_REPARSE_TAG_AF_UNIX)) {
        // A link of another kind (a WSL one, an app execution alias) or a socket: never followed,
        // never replaced.
        entry.kind = EntryKind::Other;
    } else if (directory) {
        entry.kind = EntryKind::Directory;
    } else if (GetFileType(handle) == FILE_TYPE_DISK) {
        entry.kind = EntryKind::Regular;
    } else {
        entry.kind = EntryKind::Other;
    }
    entry.mode = (tag.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
    if (UnderWine()) {
        try {
            entry.mode = WineModeOf(handle);
        } catch (const std::system_error&) {
            // Bits that could not be read: the owner's alone are taken.
            entry.mode &= 0600;
        }
    }
    entry.owner = ~std::uint32_t{0};  // unknown until read
    if (const std::optional<Sid> owner = OwnerOf(handle)) {
        entry.owner = TheOwners().Number(*owner);
        entry.ownedByUser = TheOwners().IsUsersOwn(entry.owner);
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) |
                                         time.dwLowDateTime);
    };
    entry.secondsSinceModified = (ticks(now) - ticks(information.ftLastWriteTime)) / 10'000'000;
    entry.hardLinks = information.nNumberOfLinks;
    entry.device = information.dwVolumeSerialNumber;
    entry.inode = (std::uint64_t{information.nFileIndexHigh} << 32) | information.nFileIndexLow;
    return entry;
}

// The name opened as itself, with `access` (and, where it may be had, READ_CONTROL for the owner);
// an invalid handle with the error in GetLastError when there is none.
Handle OpenAsItself(const std::wstring& path, DWORD access) {
    HANDLE handle = CreateFileW(path.c_str(), access | READ_CONTROL, kShareAll, nullptr,
                                OPEN_EXISTING, kAsItself, nullptr);
    // An access list that refuses even reading it: the owner stays unknown.
    if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_ACCESS_DENIED)
        handle = CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING, kAsItself,
                             nullptr);
    return Handle(handle);
}

// ---------------------------------------------------------------------------------------------
// Unix links under wine

// Under wine the program runs on Unix, where another user may put a symbolic link into a shared
// folder. Wine shows it as no reparse point: opened as itself, the name opens what the link leads
// to, and a rename or removal through that handle renames or removes that file, not the link. The
// handle's final path gives it away, though: it is the path of what was opened, the link's target.
// So under wine a name whose handle has another final path than the folder's with the name added
// is a link, whose owner wine does not show either: it is never followed, as another user's link is
// not. The user's own Unix links are refused with it; a Windows program makes none there.

// Nothing when the system cannot say (under wine, a target outside every drive).
std::optional<std::wstring> FinalPath(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), 0);
        if (length == 0) return std::nullopt;
        // Too small, it gives the size wanted, the terminating null included.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(length);
    }
}

// Whether `handle`, opened by `name` in `directory` ("." for the directory itself), has what the
// name names and not what a Unix link of that name leads to. Always so but under wine. The letters'
// case is not compared: wine finds a name whatever its case, as Windows does, and gives the one it
// found.
bool IsOpenedAsNamed(HANDLE handle, const Directory& directory, const std::string& name) {
    if (!UnderWine()) return true;
    // The working folder is not held open; the others are.
    const bool held = directory.handle >= 0;
    const Handle opened(held ? INVALID_HANDLE_VALUE
                             : CreateFileW(directory.path.c_str(), FILE_READ_ATTRIBUTES, kShareAll,
                                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                                           nullptr));
    if (!held && !opened.Valid()) return false;
    const std::optional<std::wstring> folderPath =
        FinalPath(held ? Handles().Get(directory.handle) : opened.Get());
    const std::optional<std::wstring> path = FinalPath(handle);
    if (!folderPath || !path) return false;
    const std::wstring named =
        name == "." ? *folderPath : (fs::path(*folderPath) / fs::path(Wide(name))).wstring();
    return CompareStringOrdinal(path->data(), static_cast<int>(path->size()), named.data(),
                                static_cast<int>(named.size()), TRUE) == CSTR_EQUAL;
}

// ---------------------------------------------------------------------------------------------
// Access lists

// A security descriptor whose access list lets the running user, and nobody else, do anything,
// and takes nothing from the folder.
class PrivateAccess {
  public:
    PrivateAccess() : user_(TheOwners().User()) {
        const DWORD size = static_cast<DWORD>(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) +
                                              user_.size() - sizeof(DWORD));
        acl_.resize(size);
        auto* acl = reinterpret_cast<ACL*>(acl_.data());
        if (!InitializeAcl(acl, size, ACL_REVISION) ||
            !AddAccessAllowedAce(acl, ACL_REVISION, GENERIC_ALL, SidOf(user_)) ||
            !InitializeSecurityDescriptor(&descriptor_, SECURITY_DESCRIPTOR_REVISION) ||
            !SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) ||
            !SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED, SE_DACL_PROTECTED))
            ThrowLastError("private access list");
        attributes_.nLength = sizeof attributes_;
        attributes_.lpSecurityDescriptor = &descriptor_;
        attributes_.bInheritHandle = FALSE;
    }
    PrivateAccess(const PrivateAccess&) = delete;
    PrivateAccess& operator=(const PrivateAccess&) = delete;
    SECURITY_ATTRIBUTES* Attributes() { return &attributes_; }

  private:
    Sid user_;
    std::vector<unsigned char> acl_;
    SECURITY_DESCRIPTOR descriptor_{};
    SECURITY_ATTRIBUTES attributes_{};
};

// Gives the file the access that the folder gives its new files: no entries of its own, all of them
// inherited.
void InheritFolderAccess(const std::wstring& path) {
    ACL empty{};
    if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) ThrowLastError("InitializeAcl");
    const DWORD error =
        SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, &empty, nullptr);
    if (error != ERROR_SUCCESS) ThrowError(error, "SetNamedSecurityInfoW");
}

// Gives the file at `path` the access list of the open file `from`: its own entries, and the
// inherited ones anew from the folder unless `from` inherits none.
void CopyAccess(HANDLE from, const std::wstring& path) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    DWORD error = GetSecurityInfo(from, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                  &acl, nullptr, &descriptor);
    if (error != ERROR_SUCCESS) ThrowError(error, "GetSecurityInfo");
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    const SECURITY_INFORMATION inheritance = (control & SE_DACL_PROTECTED) != 0
                                                 ? PROTECTED_DACL_SECURITY_INFORMATION
                                                 : UNPROTECTED_DACL_SECURITY_INFORMATION;
    error = SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | inheritance, nullptr, nullptr, acl,
                                  nullptr);
    LocalFree(descriptor);
    if (error != ERROR_SUCCESS) ThrowError(error, "SetNamedSecurityInfoW");
}

bool IsSameFile(const Entry& a, const Entry& b) {
    return a.kind == EntryKind::Regular && b.kind == EntryKind::Regular && a.device == b.device &&
           a.inode == b.inode;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The operations

Directory FileOperations::OpenWorkingDirectory() {
    // Windows keeps the working directory open without sharing its removal: nothing to open.
    return Directory{-1, "."};
}

Directory FileOperations::OpenDirectory(const Directory& at, const fs::path& path) {
    const fs::path joined = at.path / path;
    // Without FILE_SHARE_DELETE: nobody renames or removes it, or a folder above it, while it is
    // held.
    Handle handle(CreateFileW(joined.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, kAsItself,
                              nullptr));
    if (!handle.Valid()) ThrowLastError("open directory");
    const Entry entry = EntryOf(handle.Get());
    // The walk has looked at the name already: a link here was put there since.
    if (entry.kind == EntryKind::Link)
        throw std::system_error(std::make_error_code(std::errc::too_many_symbolic_link_levels));
    // A folder's own name; ".." and a drive's root are where a link's target led.
    if (path.has_filename() && !path.has_root_path() && path != ".." &&
        !IsOpenedAsNamed(handle.Get(), at, path.string()))
        throw std::system_error(FileError::ForeignLink);
    if (entry.kind != EntryKind::Directory)
        throw std::system_error(std::make_error_code(std::errc::not_a_directory), "open directory");
    return Directory{Handles().Add(handle.Release()), joined};
}

void FileOperations::CloseDirectory(const Directory& directory) noexcept {
    if (directory.handle < 0) return;
    try {
        CloseHandle(Handles().Take(directory.handle));
    } catch (const std::system_error&) {
        // Not one of the program's handles: nothing to close.
    }
}

Entry FileOperations::Look(const Directory& directory, const std::string& name) {
    const Handle handle = OpenAsItself(PathOf(directory, name), FILE_READ_ATTRIBUTES);
    if (!handle.Valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return Entry{};
        ThrowError(error, "look");
    }
    if (!IsOpenedAsNamed(handle.Get(), directory, name)) {
        // A Unix link under wine, with no owner to show and no target to walk.
        Entry link;
        link.kind = EntryKind::Link;
        link.owner = ~std::uint32_t{0};
        return link;
    }
    return EntryOf(handle.Get());
}

int FileOperations::OpenRegular(const Directory& directory, const std::string& name,
                                bool forUpdate) {
    const std::wstring path = PathOf(directory, name);
    // The probe for update asks for write access and never truncates; a read shares everything,
    // so that it never stands in the way of another program.
    const DWORD access = forUpdate ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    HANDLE opened = INVALID_HANDLE_VALUE;
    WhileShared([&] {
        opened = CreateFileW(path.c_str(), access, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        return opened != INVALID_HANDLE_VALUE;
    });
    Handle handle(opened);
    if (!handle.Valid()) {
        const DWORD error = GetLastError();
        // A directory's name opened as a file.
        if (error == ERROR_ACCESS_DENIED && Look(directory, name).kind == EntryKind::Directory)
            throw std::system_error(std::make_error_code(std::errc::is_a_directory));
        ThrowError(error, "open");
    }
    // A Unix link put there since the look, under wine.
    if (!IsOpenedAsNamed(handle.Get(), directory, name))
        throw std::system_error(FileError::ForeignLink);
    if (EntryOf(handle.Get()).kind != EntryKind::Regular)
        throw std::system_error(FileError::NotRegularFile);
    return Handles().Add(handle.Release());
}

Entry FileOperations::LookAt(int file) {
    return EntryOf(Handles().Get(file));
}

std::size_t FileOperations::Read(int file, char* buffer, std::size_t size) {
    DWORD count = 0;
    const DWORD wanted = static_cast<DWORD>(size < MAXDWORD ? size : MAXDWORD);
    if (!ReadFile(Handles().Get(file), buffer, wanted, &count, nullptr)) {
        if (GetLastError() == ERROR_HANDLE_EOF) return 0;
        ThrowLastError("read");
    }
    return count;
}

int FileOperations::CreateUnnamed(const Directory&) {
    throw std::system_error(std::make_error_code(std::errc::not_supported));
}

int FileOperations::CreateNew(const Directory& directory, const std::string& name) {
    // Shared with nobody while it is open, and the user's alone by its access list until it takes
    // the name: in a shared or public folder nobody else opens it meanwhile.
    // Under wine, an entry for the user would let the user's Unix group in as well: mode 0600.
    PrivateAccess access;
    std::optional<WineModeDescriptor> wine;
    SECURITY_ATTRIBUTES wineAttributes{sizeof wineAttributes, nullptr, FALSE};
    if (UnderWine()) wineAttributes.lpSecurityDescriptor = wine.emplace(0600).Get();
    Handle handle(CreateFileW(PathOf(directory, name).c_str(),
                              GENERIC_READ | GENERIC_WRITE | READ_CONTROL | WRITE_DAC | WRITE_OWNER,
                              0, wine ? &wineAttributes : access.Attributes(), CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!handle.Valid()) ThrowLastError("create");
    return Handles().Add(handle.Release());
}

std::uint32_t FileOperations::DefaultMode() {
    return UnderWine() ? WineDefaultMode() : 0666;
}

std::uint32_t FileOperations::ModeOf(int file) {
    if (UnderWine()) return WineModeOf(Handles().Get(file));
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(Handles().Get(file), FileBasicInfo, &basic, sizeof basic))
        ThrowLastError("file information");
    return (basic.FileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444 : 0666;
}

DirectoryState FileOperations::StateOf(const Directory& directory) {
    // No append-only folders on Windows; a removed one is no longer found by its path (the program
    // holds the folders it opened without sharing their removal, but not the working folder on
    // every system).
    DirectoryState state;
    if (GetFileAttributesW(directory.path.c_str()) == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        state.removed = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                        error == ERROR_DELETE_PENDING;
    }
    return state;
}

void FileOperations::WriteAll(int file, std::string_view bytes) {
    const HANDLE handle = Handles().Get(file);
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(bytes.size() < MAXDWORD ? bytes.size() : MAXDWORD);
        DWORD count = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &count, nullptr)) ThrowLastError("write");
        bytes.remove_prefix(count);
    }
}

void FileOperations::SetOwner(int file, std::uint32_t owner, std::uint32_t) {
    // Windows files have a group too, which nothing on Windows goes by: only the owner is kept.
    const HANDLE handle = Handles().Get(file);
    const Sid wanted = TheOwners().SidNumbered(owner);
    const std::optional<Sid> now = OwnerOf(handle);
    if (now && EqualSid(SidOf(*now), SidOf(wanted))) return;
    // Giving a file to another owner takes a privilege that a user does not have.
    const DWORD error = SetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION,
                                        SidOf(wanted), nullptr, nullptr, nullptr);
    if (error != ERROR_SUCCESS) ThrowError(error, "SetSecurityInfo");
}

void FileOperations::SetMode(int file, std::uint32_t mode) {
    // The one permission bit Windows has: read-only. Who may open the file comes with the name: the
    // old file's access list by the replacement, or the folder's by RenameNoReplace.
    const HANDLE handle = Handles().Get(file);
    // Wine's files have permission bits, and a file without the owner's write bit is read-only.
    if (UnderWine()) return SetWineMode(handle, mode);
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
        ThrowLastError("file information");
    const DWORD readOnly = (mode & 0222) == 0 ? FILE_ATTRIBUTE_READONLY : 0;
    if ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) == readOnly) return;
    basic.FileAttributes = (basic.FileAttributes & ~DWORD{FILE_ATTRIBUTE_READONLY}) | readOnly;
    if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (!SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic))
        ThrowLastError("SetFileInformationByHandle");
}

std::optional<std::string> FileOperations::AccessList(int) {
    // ReplaceFileW gives the new file the old one's list itself.
    return std::nullopt;
}

void FileOperations::SetAccessList(int, const std::optional<std::string>& list) {
    if (list) throw std::system_error(std::make_error_code(std::errc::not_supported));
}

void FileOperations::FlushFile(int file) {
    if (!FlushFileBuffers(Handles().Get(file))) ThrowLastError("FlushFileBuffers");
}

void FileOperations::Link(int, const Directory&, const std::string&) {
    throw std::system_error(std::make_error_code(std::errc::not_supported));
}

void FileOperations::Close(int file) {
    if (!CloseHandle(Handles().Take(file))) ThrowLastError("close");
}

void FileOperations::Rename(const Directory& directory, const std::string& from,
                            const std::string& to) {
    // Write-through: the rename is on the disk when the call returns, which is what flushing the
    // directory gives elsewhere.
    const std::wstring source = PathOf(directory, from);
    const std::wstring target = PathOf(directory, to);
    // A replacement that keeps nothing of the old file (one of several names, whose access list is
    // the other names' too): the new file gets what any new file in the folder gets, as the first
    // file of the name does. Under wine it has its permission bits already, the default mode's.
    if (!UnderWine()) InheritFolderAccess(source);
    if (!WhileShared([&] {
            return MoveFileExW(source.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE;
        }))
        ThrowLastError("MoveFileExW");
}

void FileOperations::RenameNoReplace(const Directory& directory, const std::string& from,
                                     const std::string& to) {
    const std::wstring source = PathOf(directory, from);
    // The first file of this name gets what any new file in the folder gets, and only now that it
    // is whole: until the move it was the user's alone. Under wine it has its permission bits
    // already, the default mode's.
    if (!UnderWine()) InheritFolderAccess(source);
    // Without MOVEFILE_REPLACE_EXISTING the move fails where the name is taken.
    if (!MoveFileExW(source.c_str(), PathOf(directory, to).c_str(), MOVEFILE_WRITE_THROUGH))
        ThrowLastError("MoveFileExW");
}

void FileOperations::Exchange(const Directory&, const std::string&, const std::string&) {
    throw std::system_error(std::make_error_code(std::errc::not_supported));
}

void FileOperations::Replace(const Directory& directory, const std::string& from,
                             const std::string& to, const Entry& old) {
    // Full paths: ReplaceFileW takes relative ones on Windows, not everywhere it runs (wine).
    const std::wstring replacement = FullPath(PathOf(directory, from));
    const std::wstring replaced = FullPath(PathOf(directory, to));
    DWORD kept = 0;
    {
        // What the name stands for now, compared with what was looked at by its file ID, right
        // before the replacement (a handle held across it could not stop another program's
        // rename: ReplaceFileW needs the sharing of deletion that allows it).
        const Handle now = OpenAsItself(replaced, FILE_READ_ATTRIBUTES);
        if (!now.Valid()) {
            const DWORD error = GetLastError();
            if (error == ERROR_FILE_NOT_FOUND)
                throw std::system_error(FileError::ReplacedMeanwhile);
            ThrowError(error, "look");
        }
        // Under wine, ReplaceFileW would move away and remove what a Unix link of the name leads
        // to.
        if (!IsOpenedAsNamed(now.Get(), directory, to))
            throw std::system_error(FileError::ForeignLink);
        if (!IsSameFile(old, EntryOf(now.Get())))
            throw std::system_error(FileError::ReplacedMeanwhile);
        FILE_BASIC_INFO basic{};
        if (!GetFileInformationByHandleEx(now.Get(), FileBasicInfo, &basic, sizeof basic))
            ThrowLastError("file information");
        kept = basic.FileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                       FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED);
        // ReplaceFileW keeps the old file's access list and attributes on Windows itself, but not
        // everywhere it runs (wine): the new file is given them first, which opens it to those
        // who could open the old file, and no one else. Read-only it is not, or the save would not
        // be here. Under wine it has the old file's permission bits already (SetMode), which the
        // list would change.
        if (!UnderWine()) CopyAccess(now.Get(), replacement);
    }
    if (kept != 0 && !SetFileAttributesW(replacement.c_str(), kept))
        ThrowLastError("SetFileAttributesW");
    // The old file's access list (its owner aside), attributes and alternate streams go to the new
    // file, which takes the name in one step; the old file is gone with it.
    if (!WhileShared([&] {
            return ReplaceFileW(replaced.c_str(), replacement.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr) != FALSE;
        })) {
        const DWORD error = GetLastError();
        // Without a backup name, this one means that the old file is gone and the new one still
        // has its own name: it takes the name that nothing has now.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT &&
            MoveFileExW(replacement.c_str(), replaced.c_str(), MOVEFILE_WRITE_THROUGH))
            return;
        ThrowError(error, "ReplaceFileW");
    }
}

void FileOperations::FlushDirectory(const Directory&) {
    // Windows lets a user flush no directory without a privilege. NTFS journals its metadata, so a
    // rename is kept whole or undone whole by a power cut; the moves are made write-through, but
    // ReplaceFileW has no such flag, so a power cut right after a save may still undo it there.
}

std::error_code FileOperations::Remove(const Directory& directory,
                                       const std::string& name) noexcept {
    // By the handle that was looked at: only the user's own file goes (a stale file of another
    // user's, put in its place after the look, stays), and never what a link names.
    const Handle handle = OpenAsItself(PathOf(directory, name), DELETE | FILE_READ_ATTRIBUTES);
    if (!handle.Valid()) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return {};
        return ErrorOf(error);
    }
    try {
        // Under wine the removal would take what a Unix link of the name leads to.
        if (!IsOpenedAsNamed(handle.Get(), directory, name)) return FileError::ForeignLink;
        const std::optional<Sid> owner = OwnerOf(handle.Get());
        if (!owner || !TheOwners().IsUsersOwn(TheOwners().Number(*owner)))
            return std::make_error_code(std::errc::operation_not_permitted);
    } catch (const std::exception&) {
        return std::make_error_code(std::errc::not_enough_memory);
    }
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(handle.Get(), FileDispositionInfo, &disposition,
                                    sizeof disposition))
        return ErrorOf(GetLastError());
    return {};
}

std::vector<std::string> FileOperations::Names(const Directory& directory) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((directory.path / L"*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Narrow(name));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
}

}  // namespace corvalin
