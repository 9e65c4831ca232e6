#include "WorkingFolder_win.h"

#include <string>
#include <utility>

#include <windows.h>

#include <shlobj.h>

namespace corvalin {

namespace {

// FOLDERID_Profile, given here so that the program needs no import library for it.
constexpr GUID kProfileFolderId{0x5E6C858F, 0x0E22, 0x4760,
                                {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};

// The closing backslash goes; a drive's root keeps its own.
std::wstring WithoutClosingSlash(std::wstring folder) {
    while (folder.size() > 3 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
    return folder;
}

// A folder as the file system names it: whole (no "..", no 8.3 short names) and without a
// closing backslash, so two names of one folder compare equal.
std::wstring Normalised(const std::wstring& folder) {
    std::wstring full(MAX_PATH, L'\0');
    DWORD length = GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                    nullptr);
    if (length >= full.size()) {
        full.resize(length);
        length = GetFullPathNameW(folder.c_str(), static_cast<DWORD>(full.size()), full.data(),
                                  nullptr);
    }
    if (length == 0 || length >= full.size()) return folder;
    full.resize(length);
    // Only a short name has a '~': the look at the disk that lengthens names is spared otherwise.
    if (full.find(L'~') == std::wstring::npos) return WithoutClosingSlash(std::move(full));
    std::wstring longName(full.size() + MAX_PATH, L'\0');
    length = GetLongPathNameW(full.c_str(), longName.data(), static_cast<DWORD>(longName.size()));
    if (length > 0 && length < longName.size()) {
        longName.resize(length);
        full = longName;
    }
    return WithoutClosingSlash(std::move(full));
}

std::wstring ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::wstring WorkingFolder() {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring folder(size, L'\0');
    const DWORD length = GetCurrentDirectoryW(size, folder.data());
    folder.resize(length < size ? length : 0);
    return folder;
}

// The user's profile folder. shell32 and ole32 are loaded only here: most starts don't come here,
// and loading them costs a start under wine a noticeable part of its time.
std::wstring ProfileFolder() {
    const HMODULE shell = LoadLibraryExW(L"shell32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    const HMODULE ole = LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    std::wstring folder;
    if (shell != nullptr && ole != nullptr) {
        const auto known = reinterpret_cast<decltype(&SHGetKnownFolderPath)>(
            reinterpret_cast<void*>(GetProcAddress(shell, "SHGetKnownFolderPath")));
        const auto release = reinterpret_cast<decltype(&CoTaskMemFree)>(
            reinterpret_cast<void*>(GetProcAddress(ole, "CoTaskMemFree")));
        PWSTR path = nullptr;
        if (known != nullptr && release != nullptr &&
            SUCCEEDED(known(kProfileFolderId, KF_FLAG_DEFAULT, nullptr, &path))) {
            folder = path;
        }
        if (release != nullptr) release(path);
    }
    if (ole != nullptr) FreeLibrary(ole);
    if (shell != nullptr) FreeLibrary(shell);
    return folder;
}

}  // namespace

void LeaveProgramFolder() {
    const std::wstring program = ProgramFolder();
    const std::wstring working = WorkingFolder();
    if (program.empty() || working.empty()) return;
    if (CompareStringOrdinal(Normalised(program).c_str(), -1, Normalised(working).c_str(), -1,
                             TRUE) != CSTR_EQUAL) {
        return;
    }
    const std::wstring profile = ProfileFolder();
    if (!profile.empty()) SetCurrentDirectoryW(profile.c_str());
}

}  // namespace corvalin
