// What Windows has of its own (built for Windows alone): a file held without sharing, access
// lists, attributes, and owners as Windows has them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fake_file_operations.h"
#include "rate_file_fixture.h"

// After windows.h, which they need (rate_file_fixture.h includes it, without its min and max
// macros).
#include <aclapi.h>
#include <sddl.h>

namespace corvalin {
namespace {

using namespace testing_support;

using RateFileWindows = RateFileTest;

// Another program (a virus scanner, a backup) holds Vat.dat open without sharing it, and lets go
// after `milliseconds`.
class HeldWithoutSharing {
  public:
    explicit HeldWithoutSharing(DWORD milliseconds) : milliseconds_(milliseconds) {
        file_ = CreateFileW(L"Vat.dat", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file_ != INVALID_HANDLE_VALUE)
            thread_ = CreateThread(nullptr, 0, &LetGo, this, 0, nullptr);
    }
    HeldWithoutSharing(const HeldWithoutSharing&) = delete;
    HeldWithoutSharing& operator=(const HeldWithoutSharing&) = delete;
    ~HeldWithoutSharing() {
        if (thread_ != nullptr) {
            WaitForSingleObject(thread_, INFINITE);
            CloseHandle(thread_);
        }
    }
    bool Held() const { return thread_ != nullptr; }

  private:
    static DWORD WINAPI LetGo(void* self) {
        auto* held = static_cast<HeldWithoutSharing*>(self);
        Sleep(held->milliseconds_);
        CloseHandle(held->file_);
        return 0;
    }
    DWORD milliseconds_;
    HANDLE file_ = INVALID_HANDLE_VALUE;
    HANDLE thread_ = nullptr;
};

TEST_F(RateFileWindows, AFileHeldWithoutSharingForAMomentIsWaitedFor) {
    WriteBytes(kRateFileName, "20\r\n");
    {
        const HeldWithoutSharing held(300);
        ASSERT_TRUE(held.Held());
        EXPECT_EQ(LoadedRate(), 20);
    }
    {
        const HeldWithoutSharing held(300);
        ASSERT_TRUE(held.Held());
        EXPECT_EQ(SaveMessage("17.5"), std::nullopt);
    }
    ExpectOnlyTheOldFile("17.5\r\n");
    // Held for longer than the wait, it is no rate file for this load.
    const HeldWithoutSharing held(3000);
    ASSERT_TRUE(held.Held());
    EXPECT_EQ(LoadedRate(), kUntouched);
}

// The access list of a file by its name, as text (SDDL), with its owner.
std::string AccessOf(const fs::path& file) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT,
                              OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return "unreadable";
    LPSTR text = nullptr;
    std::string access = "unconvertible";
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
            &text, nullptr)) {
        access = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return access;
}

// The security identifiers that the file's access list lets in, as text.
std::vector<std::string> AllowedOn(const fs::path& file) {
    PACL acl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    std::vector<std::string> allowed;
    if (GetNamedSecurityInfoW(file.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &acl, nullptr, &descriptor) != ERROR_SUCCESS) {
        allowed.emplace_back("unreadable");
        return allowed;
    }
    for (DWORD at = 0; acl != nullptr && at < acl->AceCount; ++at) {
        void* ace = nullptr;
        if (!GetAce(acl, at, &ace)) continue;
        const auto* header = static_cast<const ACE_HEADER*>(ace);
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
        LPSTR text = nullptr;
        if (ConvertSidToStringSidA(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, &text)) {
            allowed.emplace_back(text);
            LocalFree(text);
        }
    }
    LocalFree(descriptor);
    if (acl == nullptr) allowed.emplace_back("everyone: no access list at all");
    return allowed;
}

std::string UserSid() {
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    char buffer[256];
    DWORD size = 0;
    const BOOL got = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    LPSTR text = nullptr;
    if (!got || !ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text))
        return "unknown";
    std::string sid = text;
    LocalFree(text);
    return sid;
}

// Makes the file look `seconds` old, as a file left by a save killed that long ago.
void Age(const fs::path& file, int seconds) {
    const HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, 7, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER time{};
    time.LowPart = now.dwLowDateTime;
    time.HighPart = now.dwHighDateTime;
    time.QuadPart -= static_cast<ULONGLONG>(seconds) * 10'000'000;
    const FILETIME then{time.LowPart, time.HighPart};
    SetFileTime(handle, nullptr, nullptr, &then);
    CloseHandle(handle);
}

// While the new file is written, who else may open it: its access list, and whether an open of it
// with the usual sharing gets in.
struct AccessWhileWriting {
    std::vector<std::string> allowed;
    DWORD otherOpenError = ERROR_SUCCESS;
};

void WatchAccessWhileWriting(FakeFileOperations& files, AccessWhileWriting& seen) {
    files.onFileStep = [&files, &seen](Step step, int) {
        if (step != Step::WriteAll) return;
        seen.allowed = AllowedOn(files.created.back());
        const HANDLE other = CreateFileW(fs::path(files.created.back()).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        seen.otherOpenError = other == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
    };
}

// A Public or shared folder lets other users open what is made in it: the new file lets nobody but
// the user in (SYSTEM aside, which may open anything anyway) until it is whole.
TEST_F(RateFileWindows, TheNewFileIsTheUsersAloneWhileItIsWritten) {
    for (const bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "an old file" : "no old file");
        fs::remove(kRateFileName);
        if (oldFile) WriteBytes(kRateFileName, "20\r\n");
        FakeFileOperations files;
        AccessWhileWriting seen;
        WatchAccessWhileWriting(files, seen);
        ASSERT_EQ(SaveMessage("17.5", files), std::nullopt) << files.Trace();
        const std::string system = "S-1-5-18";
        EXPECT_EQ(std::count(seen.allowed.begin(), seen.allowed.end(), UserSid()), 1);
        for (const std::string& sid : seen.allowed)
            EXPECT_TRUE(sid == UserSid() || sid == system) << sid << " may open the new file";
        EXPECT_EQ(seen.otherOpenError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        ExpectOnlyTheOldFile("17.5\r\n");
    }
}

// Once it has the name, the file is open to whom the old file was, or, as the first file of its
// name, to whom any new file in the folder is.
TEST_F(RateFileWindows, TheSavedFileHasTheOldFilesAccessOrTheFolders) {
    WriteBytes("made_here", "x");
    const std::string folders = AccessOf("made_here");
    fs::remove("made_here");
    EXPECT_EQ(SaveMessage("17.5"), std::nullopt);
    EXPECT_EQ(AccessOf(kRateFileName), folders);
    const std::string before = AccessOf(kRateFileName);
    EXPECT_EQ(SaveMessage("18.5"), std::nullopt);
    EXPECT_EQ(AccessOf(kRateFileName), before);
    ExpectOnlyTheOldFile("18.5\r\n");
}

// Windows' replacement of a file keeps its attributes: a hidden rate file stays hidden.
TEST_F(RateFileWindows, AHiddenFileStaysHidden) {
    for (const DWORD attributes :
         {DWORD{FILE_ATTRIBUTE_HIDDEN}, DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM}}) {
        SCOPED_TRACE(attributes);
        WriteBytes(kRateFileName, "20\r\n");
        ASSERT_TRUE(SetFileAttributesW(L"Vat.dat", attributes));
        EXPECT_EQ(SaveMessage("17.5"), std::nullopt);
        const DWORD after = GetFileAttributesW(L"Vat.dat");
        EXPECT_EQ(after & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), attributes);
        ExpectOnlyTheOldFile("17.5\r\n");
        ASSERT_TRUE(SetFileAttributesW(L"Vat.dat", FILE_ATTRIBUTE_NORMAL));
    }
}

// A file of other names as well (hard links) gives the new file nothing of its own: its access list
// stays with its other names, and the new file gets the folder's.
TEST_F(RateFileWindows, AFileOfOtherNamesGivesItsAccessListToNoOne) {
    WriteBytes("made_here", "x");
    const std::string folders = AccessOf("made_here");
    fs::remove("made_here");
    for (const bool otherName : {false, true}) {
        SCOPED_TRACE(otherName ? "another name" : "one name");
        for (const std::string& entry : Entries(".")) fs::remove(entry);
        WriteBytes(kRateFileName, "20\r\n");
        // Everyone may do anything with it: an access list that no new file here gets.
        PSECURITY_DESCRIPTOR open = nullptr;
        ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA(
            "D:P(A;;FA;;;WD)", SDDL_REVISION_1, &open, nullptr));
        BOOL present = FALSE;
        BOOL defaulted = FALSE;
        PACL acl = nullptr;
        ASSERT_TRUE(GetSecurityDescriptorDacl(open, &present, &acl, &defaulted));
        const DWORD set =
            SetNamedSecurityInfoW(const_cast<wchar_t*>(L"Vat.dat"), SE_FILE_OBJECT,
                                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                                  nullptr, nullptr, acl, nullptr);
        LocalFree(open);
        ASSERT_EQ(set, static_cast<DWORD>(ERROR_SUCCESS));
        const std::string old = AccessOf(kRateFileName);
        ASSERT_NE(old, folders);
        if (otherName) fs::create_hard_link(kRateFileName, "notes");
        EXPECT_EQ(SaveMessage("17.5"), std::nullopt);
        EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
        EXPECT_EQ(AccessOf(kRateFileName), otherName ? folders : old);
        if (otherName) {
            EXPECT_EQ(ReadBytes("notes"), "20\r\n");
            EXPECT_EQ(AccessOf("notes"), old);
        }
    }
}

TEST_F(RateFileWindows, AFileThatTookTheNameAfterTheLookIsNotReplaced) {
    WriteBytes(kRateFileName, "20\r\n");
    // Another file took the name between the look and the replacement: it stays, and so does
    // what it holds.
    FakeFileOperations files;
    files.intrusion = Intrusion{Step::Rename, Intruder::File};
    EXPECT_EQ(SaveMessage("17.5", files),
              SaveFailure("the file was replaced by something else while it was being saved"))
        << files.Trace();
    ExpectOnlyTheOldFile("5\r\n");
}

// Left-over new files: the user's own that are a minute old go; another user's stay (reported as
// the system reports its owner), and so does a younger one.
TEST_F(RateFileWindows, OnlyTheUsersOwnStaleNewFilesAreRemoved) {
    const std::string stale = "Vat.dat.0123456789abcdef.tmp";
    const std::string others = "Vat.dat.fedcba9876543210.tmp";
    const std::string young = "Vat.dat.00000000000000ff.tmp";
    for (const std::string& name : {stale, others, young}) WriteBytes(name, "1\r\n");
    Age(stale, 61);
    Age(others, 61);
    FakeFileOperations files;
    files.foreignName = others;
    EXPECT_EQ(SaveMessage("17.5", files), std::nullopt) << files.Trace();
    EXPECT_EQ(Entries("."), (std::vector<std::string>{kRateFileName, young, others}));
    EXPECT_EQ(files.removed, std::vector<std::string>{stale});
}

// What a look at a name gives: its kind, the user's as the owner, and which file it is.
TEST_F(RateFileWindows, ALookTellsTheKindTheOwnerAndTheFile) {
    WriteBytes(kRateFileName, "20\r\n");
    WriteBytes("other", "20\r\n");
    fs::create_directory("folder");
    ASSERT_TRUE(SetFileAttributesW(L"other", FILE_ATTRIBUTE_READONLY));
    FileOperations files;
    const Directory here = files.OpenWorkingDirectory();
    const Entry file = files.Look(here, kRateFileName);
    const Entry other = files.Look(here, "other");
    EXPECT_EQ(file.kind, EntryKind::Regular);
    EXPECT_TRUE(file.ownedByUser);
    if (UnderWine()) {
        // The file's Unix permission bits, the owner's and the others' as wine shows them: the
        // owner's are read and write, and no one's write bit is left on a read-only one.
        EXPECT_EQ(file.mode & 0600u, 0600u);
        EXPECT_EQ(other.mode & 0622u, 0400u);
    } else {
        EXPECT_EQ(file.mode, 0666u);
        EXPECT_EQ(other.mode, 0444u);
    }
    EXPECT_EQ(files.Look(here, "folder").kind, EntryKind::Directory);
    EXPECT_EQ(files.Look(here, "nothing").kind, EntryKind::Missing);
    EXPECT_EQ(file.device, other.device);
    EXPECT_NE(file.inode, other.inode);
    const Entry again = files.Look(here, kRateFileName);
    EXPECT_EQ(again.inode, file.inode);
    EXPECT_LE(again.secondsSinceModified, 5);
    ASSERT_TRUE(SetFileAttributesW(L"other", FILE_ATTRIBUTE_NORMAL));
}

}  // namespace
}  // namespace corvalin
