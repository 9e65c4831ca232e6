// The rate file in folders that other users may write: a group's folder, where a member may put
// anything in the place of the user's file, and a sticky one such as /tmp, where anyone may add a
// name that nothing of the user's has yet. The other users are made up by their numbers (root
// takes them on in a child process), so nothing is added to the machine's users; without root the
// tests that need them skip, and those of access lists skip where the file system keeps none.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Calculator.h"
#include "Errors.h"
#include "RateFile.h"
#include "temporary_directory.h"

namespace corvalin {
namespace {

namespace fs = std::filesystem;
using testing_support::ReadBytes;
using testing_support::TemporaryWorkingDirectory;
using testing_support::WriteBytes;

// Numbers that no user or group of the machine needs to have.
constexpr uid_t kUser = 64201;
constexpr uid_t kMember = 64202;
constexpr gid_t kUsersGroup = 64201;
constexpr gid_t kMembersGroup = 64202;
constexpr gid_t kTeam = 64200;

struct Identity {
    uid_t user;
    gid_t group;
    std::vector<gid_t> groups;
};

const Identity kTheUser{kUser, kUsersGroup, {kUsersGroup, kTeam}};
const Identity kTheMember{kMember, kMembersGroup, {kMembersGroup, kTeam}};

// Starts `run` in a child process as `who`; its exit code is what `run` returns, 100 when the
// switch failed.
pid_t StartAs(const Identity& who, const std::function<int()>& run) {
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(who.groups.size(), who.groups.data()) != 0 || setgid(who.group) != 0 ||
            setuid(who.user) != 0)
            _exit(100);
        int result = 1;
        try {
            result = run();
        } catch (...) {
            result = 102;
        }
        _exit(result);
    }
    return child;
}

int Wait(pid_t child) {
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 101;
    return WEXITSTATUS(status);
}

int As(const Identity& who, const std::function<int()>& run) {
    return Wait(StartAs(who, run));
}

void Own(const fs::path& path, const Identity& who, gid_t group, mode_t mode) {
    ASSERT_EQ(chown(path.c_str(), who.user, group), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

std::optional<std::string> WhyNotRoot() {
    if (geteuid() != 0) return "taking on other users needs root";
    return std::nullopt;
}

// The message of a failed save of `typed` in the working folder; "" when it was saved.
std::string Save(const std::string& typed, FileOperations& files) {
    Calculator calculator([](const std::exception&) {});
    calculator.UserEdit(Box::VatRate, typed);
    try {
        SaveRate(calculator, files);
    } catch (const EInOutError& failure) {
        return failure.what();
    }
    return "";
}

std::string Save(const std::string& typed) {
    FileOperations files;
    return Save(typed, files);
}

std::string SaveFailure(const std::string& reason) {
    return "The VAT rate could not be saved to Vat.dat: " + reason + ".";
}

std::uint32_t ModeOf(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return ~0u;
    return status.st_mode & 07777;
}

gid_t GroupOf(const fs::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) return ~gid_t{0};
    return status.st_gid;
}

// Sets the umask for a scope.
class Umask {
  public:
    explicit Umask(mode_t mask) : before_(umask(mask)) {}
    ~Umask() { umask(before_); }
    Umask(const Umask&) = delete;
    Umask& operator=(const Umask&) = delete;

  private:
    mode_t before_;
};

// ---------------------------------------------------------------------------------------------
// A "Vat.dat" that has other names as well gives the new file nothing of its own.

TEST(OtherNames, TheNewFileGetsTheDefaultModeAndTheUsersGroupAndTheOtherNameKeepsTheOldFile) {
    const TemporaryWorkingDirectory directory;
    // Root may give the old file a group of its own; another user needs one of theirs.
    const gid_t othersGroup = geteuid() == 0 ? kTeam : getegid();
    struct NameCase {
        mode_t old;
        mode_t mask;
        mode_t saved;
    };
    for (const NameCase c : {NameCase{0666, 077, 0600}, NameCase{0660, 027, 0640},
                             NameCase{0644, 022, 0644}, NameCase{0600, 0, 0666}}) {
        SCOPED_TRACE(std::to_string(c.old) + " with umask " + std::to_string(c.mask));
        for (const std::string& entry : testing_support::Entries(".")) fs::remove(entry);
        WriteBytes("notes", "notes\n");
        ASSERT_EQ(chown("notes", geteuid(), othersGroup), 0);
        ASSERT_EQ(chmod("notes", c.old), 0);
        fs::create_hard_link("notes", kRateFileName);
        {
            const Umask mask(c.mask);
            EXPECT_EQ(Save("17.5"), "");
        }
        EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
        EXPECT_EQ(ModeOf(kRateFileName), c.saved);
        EXPECT_EQ(GroupOf(kRateFileName), getegid());
        EXPECT_EQ(fs::hard_link_count(kRateFileName), 1u);
        // The other name is the old file still, as it was.
        EXPECT_EQ(ReadBytes("notes"), "notes\n");
        EXPECT_EQ(ModeOf("notes"), c.old);
        EXPECT_EQ(fs::hard_link_count("notes"), 1u);
        EXPECT_EQ(testing_support::Entries("."),
                  (std::vector<std::string>{kRateFileName, "notes"}));
    }
}

// Its owner would be kept without its permissions: another user's file of other names stays.
TEST(OtherNames, AnotherUsersFileIsNotReplaced) {
    if (const auto why = WhyNotRoot()) GTEST_SKIP() << *why;
    const TemporaryWorkingDirectory directory;
    WriteBytes("notes", "20\r\n");
    Own("notes", kTheMember, kTeam, 0666);
    fs::create_hard_link("notes", kRateFileName);
    EXPECT_EQ(Save("17.5"), "The VAT rate could not be saved to Vat.dat: Operation not permitted.");
    EXPECT_EQ(ReadBytes(kRateFileName), "20\r\n");
    EXPECT_EQ(fs::hard_link_count(kRateFileName), 2u);
    EXPECT_EQ(testing_support::Entries("."), (std::vector<std::string>{kRateFileName, "notes"}));
}

// ---------------------------------------------------------------------------------------------
// Access lists: the old file's, as `cp -p` keeps it, and only the old file's.

// An entry of a POSIX access list as Linux keeps it in "system.posix_acl_access": a tag, the
// permissions (4 read, 2 write, 1 execute) and, for a named user or group, its number.
struct AclEntry {
    std::uint16_t tag;
    std::uint16_t permissions;
    std::uint32_t id = 0xFFFFFFFF;
};
constexpr std::uint16_t kOwner = 0x01, kNamedUser = 0x02, kOwningGroup = 0x04, kNamedGroup = 0x08,
                        kMask = 0x10, kOthers = 0x20;
constexpr const char* kAccessAttribute = "system.posix_acl_access";
constexpr const char* kDefaultAttribute = "system.posix_acl_default";

// The attribute's bytes: version 2, then each entry, all little-endian (as on x86 and ARM).
std::string Acl(std::initializer_list<AclEntry> entries) {
    std::string bytes;
    const auto put = [&](auto value) {
        char raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        bytes.append(raw, sizeof value);
    };
    put(std::uint32_t{2});
    for (const AclEntry& entry : entries) {
        put(entry.tag);
        put(entry.permissions);
        put(entry.id);
    }
    return bytes;
}

std::optional<std::string> AclOf(const fs::path& path, const char* attribute = kAccessAttribute) {
    char bytes[512];
    const ssize_t length = getxattr(path.c_str(), attribute, bytes, sizeof bytes);
    if (length < 0) return std::nullopt;
    return std::string(bytes, static_cast<std::size_t>(length));
}

// Why access lists cannot be tried here; nothing where they can.
std::optional<std::string> WhyNoAcls() {
    WriteBytes("probe", "");
    const std::string acl =
        Acl({{kOwner, 6}, {kNamedUser, 0, kMember}, {kOwningGroup, 4}, {kMask, 4}, {kOthers, 4}});
    const int result = setxattr("probe", kAccessAttribute, acl.data(), acl.size(), 0);
    const int error = errno;
    fs::remove("probe");
    if (result != 0) return std::string("no access lists here: ") + std::strerror(error);
    return std::nullopt;
}

void SetAcl(const fs::path& path, const std::string& acl,
            const char* attribute = kAccessAttribute) {
    ASSERT_EQ(setxattr(path.c_str(), attribute, acl.data(), acl.size(), 0), 0)
        << path << ": " << std::strerror(errno);
}

// Whether the member may open the file for reading (0), or why not (the error number).
int MemberOpens(const fs::path& path) {
    return As(kTheMember, [&] {
        const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (file < 0) return errno;
        close(file);
        return 0;
    });
}

struct AclCase {
    const char* name;
    mode_t old;
    std::string acl;
    mode_t saved;
    std::string savedAcl;  // the list less the bits that a file holding a number never has
    bool memberReads;
};

TEST(AccessLists, TheOldFilesListIsKeptWithEveryEntryThatRefusesAUser) {
    const TemporaryWorkingDirectory directory;
    if (const auto why = WhyNoAcls()) GTEST_SKIP() << *why;
    const std::string refused =
        Acl({{kOwner, 6}, {kNamedUser, 0, kMember}, {kOwningGroup, 4}, {kMask, 4}, {kOthers, 4}});
    const std::string group =
        Acl({{kOwner, 6}, {kOwningGroup, 0}, {kNamedGroup, 6, kTeam}, {kMask, 6}, {kOthers, 0}});
    for (const AclCase& c :
         {AclCase{"a user refused what the others may", 0644, refused, 0644, refused, false},
          AclCase{"a named group let in", 0660, group, 0660, group, true},
          AclCase{"execute and set-group-id bits dropped", 02750,
                  Acl({{kOwner, 7},
                       {kNamedUser, 7, kMember},
                       {kOwningGroup, 5},
                       {kMask, 5},
                       {kOthers, 0}}),
                  0640,
                  Acl({{kOwner, 6},
                       {kNamedUser, 7, kMember},
                       {kOwningGroup, 5},
                       {kMask, 4},
                       {kOthers, 0}}),
                  true}}) {
        SCOPED_TRACE(c.name);
        fs::remove(kRateFileName);
        WriteBytes(kRateFileName, "20\r\n");
        // The list's entries for the owner, the mask and the others are the permission bits.
        ASSERT_EQ(chmod(kRateFileName, c.old), 0);
        SetAcl(kRateFileName, c.acl);
        ASSERT_EQ(ModeOf(kRateFileName), c.old);
        ASSERT_EQ(AclOf(kRateFileName), c.acl);
        EXPECT_EQ(Save("17.5"), "");
        EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
        EXPECT_EQ(ModeOf(kRateFileName), c.saved);
        EXPECT_EQ(AclOf(kRateFileName), c.savedAcl);
        if (geteuid() == 0) {
            ASSERT_EQ(chmod(".", 0755), 0);
            EXPECT_EQ(MemberOpens(directory.Path() / kRateFileName), c.memberReads ? 0 : EACCES);
        }
    }
}

// A new file takes the folder's default list, which the old file did not have (or no longer had):
// the save gives it the old file's none.
TEST(AccessLists, AFileWithoutOneGetsNoneFromTheFolder) {
    const TemporaryWorkingDirectory directory;
    if (const auto why = WhyNoAcls()) GTEST_SKIP() << *why;
    fs::create_directory("shared");
    SetAcl(
        "shared",
        Acl({{kOwner, 7}, {kNamedUser, 6, kMember}, {kOwningGroup, 5}, {kMask, 7}, {kOthers, 5}}),
        kDefaultAttribute);
    fs::current_path("shared");
    WriteBytes(kRateFileName, "20\r\n");
    ASSERT_EQ(removexattr(kRateFileName, kAccessAttribute), 0);
    ASSERT_EQ(chmod(kRateFileName, 0640), 0);
    EXPECT_EQ(Save("17.5"), "");
    EXPECT_EQ(ModeOf(kRateFileName), 0640u);
    EXPECT_EQ(AclOf(kRateFileName), std::nullopt);
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(directory.Path().c_str(), 0755), 0);
        EXPECT_EQ(MemberOpens(directory.Path() / "shared" / kRateFileName), EACCES);
    }
    fs::current_path(directory.Path());
}

// A file of other names gives the new file nothing of its own, its list neither.
TEST(AccessLists, AFileOfOtherNamesGivesItsListToNoOne) {
    const TemporaryWorkingDirectory directory;
    if (const auto why = WhyNoAcls()) GTEST_SKIP() << *why;
    WriteBytes("notes", "20\r\n");
    const std::string acl =
        Acl({{kOwner, 6}, {kNamedUser, 6, kMember}, {kOwningGroup, 0}, {kMask, 6}, {kOthers, 0}});
    SetAcl("notes", acl);
    fs::create_hard_link("notes", kRateFileName);
    const Umask mask(077);
    EXPECT_EQ(Save("17.5"), "");
    EXPECT_EQ(ModeOf(kRateFileName), 0600u);
    EXPECT_EQ(AclOf(kRateFileName), std::nullopt);
    EXPECT_EQ(AclOf("notes"), acl);
}

// A file system that takes the list and keeps none (`keeps` false) or keeps it (true).
class ListDroppingFileOperations : public FileOperations {
  public:
    bool keeps = false;
    void SetAccessList(int file, const std::optional<std::string>& list) override {
        FileOperations::SetAccessList(file, keeps ? list : std::nullopt);
    }
};

TEST(AccessLists, AListTheFileSystemDoesNotKeepFailsTheSave) {
    const TemporaryWorkingDirectory directory;
    if (const auto why = WhyNoAcls()) GTEST_SKIP() << *why;
    const std::string acl =
        Acl({{kOwner, 6}, {kNamedUser, 0, kMember}, {kOwningGroup, 4}, {kMask, 4}, {kOthers, 4}});
    for (const bool keeps : {false, true}) {
        SCOPED_TRACE(keeps ? "kept" : "dropped");
        WriteBytes(kRateFileName, "20\r\n");
        SetAcl(kRateFileName, acl);
        ListDroppingFileOperations files;
        files.keeps = keeps;
        EXPECT_EQ(Save("17.5", files),
                  keeps ? "" : SaveFailure("the file system did not keep the file's permissions"));
        EXPECT_EQ(ReadBytes(kRateFileName), keeps ? "17.5\r\n" : "20\r\n");
        EXPECT_EQ(AclOf(kRateFileName), acl);
        EXPECT_EQ(testing_support::Entries("."), std::vector<std::string>{kRateFileName});
    }
}

// Between the look and the open, another file takes the name and gives it back: its list is never
// what the new file gets.
class SwappingBeforeTheOpen : public FileOperations {
  public:
    int OpenRegular(const Directory& directory, const std::string& name, bool forUpdate) override {
        fs::rename(kRateFileName, "kept");
        fs::rename("planted", kRateFileName);
        const int file = FileOperations::OpenRegular(directory, name, forUpdate);
        fs::rename(kRateFileName, "planted");
        fs::rename("kept", kRateFileName);
        return file;
    }
};

TEST(AccessLists, AFileThatHadTheNameForTheOpenGivesNothing) {
    const TemporaryWorkingDirectory directory;
    if (const auto why = WhyNoAcls()) GTEST_SKIP() << *why;
    WriteBytes(kRateFileName, "20\r\n");
    ASSERT_EQ(chmod(kRateFileName, 0640), 0);
    WriteBytes("planted", "5\r\n");
    SetAcl(
        "planted",
        Acl({{kOwner, 6}, {kNamedUser, 6, kMember}, {kOwningGroup, 4}, {kMask, 6}, {kOthers, 0}}));
    SwappingBeforeTheOpen files;
    EXPECT_EQ(Save("17.5", files),
              SaveFailure("the file was replaced by something else while it was being saved"));
    EXPECT_EQ(ReadBytes(kRateFileName), "20\r\n");
    EXPECT_EQ(AclOf(kRateFileName), std::nullopt);
    EXPECT_EQ(testing_support::Entries("."), (std::vector<std::string>{kRateFileName, "planted"}));
}

// ---------------------------------------------------------------------------------------------
// Another user's file in a sticky folder: planted, with a rate of their choosing.

struct PlantCase {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t fileOwner;
    bool throughALink;  // "Vat.dat" is the user's own link to the file in the folder
    bool read;
};

TEST(PlantedFile, InAStickyFolderIsReportedAsUnreadableAndKept) {
    if (const auto why = WhyNotRoot()) GTEST_SKIP() << *why;
    const std::string why = "A file that belongs to another user";
    for (const PlantCase& c : {
             PlantCase{"another user's, sticky", 01777, 0, kMember, false, false},
             PlantCase{"another user's through the user's link", 01777, 0, kMember, true, false},
             PlantCase{"root's, sticky", 01777, 0, 0, false, true},
             PlantCase{"the folder owner's, sticky", 01777, kMember, kMember, false, true},
             PlantCase{"another user's, not sticky", 0777, 0, kMember, false, true},
         }) {
        SCOPED_TRACE(c.name);
        const TemporaryWorkingDirectory directory;
        ASSERT_EQ(chmod(".", 0755), 0);
        fs::create_directory("folder");
        ASSERT_EQ(chown("folder", c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(chmod("folder", c.folderMode), 0);
        WriteBytes("folder/Vat.dat", "5\r\n");
        ASSERT_EQ(chown("folder/Vat.dat", c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(chmod("folder/Vat.dat", 0666), 0);
        fs::create_directory("home");
        Own("home", kTheUser, kUsersGroup, 0755);
        if (c.throughALink) {
            ASSERT_EQ(As(kTheUser,
                         [&] {
                             return symlink((directory.Path() / "folder/Vat.dat").c_str(),
                                            (directory.Path() / "home/Vat.dat").c_str());
                         }),
                      0);
        }
        fs::current_path(c.throughALink ? "home" : "folder");
        const int result = As(kTheUser, [&] {
            Calculator calculator([](const std::exception&) {});
            calculator.SetVatRate(7);
            FileOperations files;
            const std::optional<EInOutError> failure = LoadRate(calculator, files);
            if (c.read) {
                if (failure || calculator.VatRate() != 5) return 1;
                return 0;
            }
            if (!failure ||
                failure->what() != "The VAT rate could not be read from Vat.dat: " + why + "." ||
                calculator.VatRate() != 7)
                return 2;
            return Save("17.5") == SaveFailure(why) ? 0 : 3;
        });
        fs::current_path(directory.Path());
        EXPECT_EQ(result, 0) << "1: not read; 2: read, or not reported; 3: not kept by the save";
        EXPECT_EQ(ReadBytes("folder/Vat.dat"), "5\r\n");
    }
}

// ---------------------------------------------------------------------------------------------
// Names of new files planted by the thousand cost a save no more than a few of them.

// The system's file operations, without putting anything on the disk (a save costs a millisecond
// less), counting the looks at names of new files.
class LookCountingFileOperations : public FileOperations {
  public:
    int newFileLooks = 0;
    Entry Look(const Directory& directory, const std::string& name) override {
        if (IsNewFileName(name, kRateFileName)) ++newFileLooks;
        return FileOperations::Look(directory, name);
    }
    void FlushFile(int) override {}
    void FlushDirectory(const Directory&) override {}
};

TEST(PlantedNewFiles, CostASaveAFewLooksAndTheUsersOwnLeftOverOneIsStillRemoved) {
    const TemporaryWorkingDirectory directory;
    constexpr int kPlanted = 1000;
    for (int i = 0; i < kPlanted; ++i) WriteBytes(NewFileName(kRateFileName), "99\r\n");
    // The user's own, a minute old: a save killed before its rename left it.
    const std::string leftOver = NewFileName(kRateFileName);
    WriteBytes(leftOver, "20\r\n");
    fs::last_write_time(leftOver, fs::file_time_type::clock::now() - std::chrono::seconds(61));
    int saves = 0;
    while (fs::exists(leftOver) && saves < 400) {
        LookCountingFileOperations files;
        ASSERT_EQ(Save("17.5", files), "");
        ++saves;
        // And the save's own look at what its swap put under the new file's name.
        EXPECT_LE(files.newFileLooks, static_cast<int>(kStaleLooksPerSave) + 1);
    }
    EXPECT_FALSE(fs::exists(leftOver)) << "after " << saves << " saves";
    // The young ones may be another running copy's: they stay.
    EXPECT_EQ(testing_support::Entries(".").size(), kPlanted + 1u);
}

// ---------------------------------------------------------------------------------------------
// A race: another user puts a hard link to a file of the user's in the place of "Vat.dat", again
// and again, while the user saves a new rate again and again, and reads and writes whatever the
// name stands for.

// What both processes count, in memory that they share.
struct RaceTally {
    std::atomic<bool> stop{false};
    std::atomic<int> saved{0};
    std::atomic<int> failed{0};
    std::atomic<int> planted{0};
    std::atomic<int> ratesRead{0};      // saved rates the other user opened for reading
    std::atomic<int> ratesWritable{0};  // saved rates the other user opened for writing too
};

class SharedTally {
  public:
    SharedTally() {
        void* memory = mmap(nullptr, sizeof(RaceTally), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory != MAP_FAILED) tally_ = new (memory) RaceTally;
    }
    ~SharedTally() {
        if (tally_ != nullptr) munmap(tally_, sizeof(RaceTally));
    }
    SharedTally(const SharedTally&) = delete;
    SharedTally& operator=(const SharedTally&) = delete;
    RaceTally* operator->() const { return tally_; }
    RaceTally& operator*() const { return *tally_; }
    bool Ready() const { return tally_ != nullptr; }

  private:
    RaceTally* tally_ = nullptr;
};

enum class Folder { Group, Sticky };

struct RaceCase {
    Folder folder;
    const char* name;
};

constexpr int kRounds = 300;

// What the file open as `file` holds, unless it is the linked file itself.
std::optional<std::string> SavedRate(int file, ino_t linkedInode) {
    struct stat status {};
    if (fstat(file, &status) != 0 || status.st_ino == linkedInode) return std::nullopt;
    char bytes[64];
    const ssize_t count = pread(file, bytes, sizeof bytes, 0);
    if (count <= 0) return std::nullopt;
    return std::string(bytes, static_cast<std::size_t>(count));
}

// The other user's side: opens what "Vat.dat" stands for unless it is the linked file itself,
// counting each rate that a save wrote once (inodes are used again as soon as they are free), then
// plants the link again.
int Attack(RaceTally& tally, Folder folder, const fs::path& linked, ino_t linkedInode) {
    std::set<std::string> read;
    std::set<std::string> writable;
    while (!tally.stop.load()) {
        for (const bool forWriting : {false, true}) {
            const int file = open(kRateFileName, (forWriting ? O_RDWR : O_RDONLY) | O_NOFOLLOW |
                                                     O_NONBLOCK | O_CLOEXEC);
            if (file < 0) continue;
            if (const auto rate = SavedRate(file, linkedInode)) {
                read.insert(*rate);
                if (forWriting) writable.insert(*rate);
            }
            close(file);
        }
        if (folder == Folder::Group) {
            // In one step, as a rename over the user's file: the name is never missing.
            unlink(".plant");
            if (link(linked.c_str(), ".plant") == 0 && rename(".plant", kRateFileName) == 0)
                ++tally.planted;
        } else if (link(linked.c_str(), kRateFileName) == 0) {
            ++tally.planted;
        }
    }
    tally.ratesRead = static_cast<int>(read.size());
    tally.ratesWritable = static_cast<int>(writable.size());
    return 0;
}

class HardLinkRace : public testing::TestWithParam<RaceCase> {};

// In a group's folder, another member links a file of the user's that the member may read and
// write (its notes, mode 0660 in the group); in a sticky folder, anyone links a file of the user's
// that they may write already (mode 0666), where "Vat.dat" is not there yet. The user keeps new
// files private (umask 077): no rate the user saves may be opened by the other user.
TEST_P(HardLinkRace, AnotherUserReadsAndWritesNoSavedRate) {
    if (const auto why = WhyNotRoot()) GTEST_SKIP() << *why;
    const RaceCase& c = GetParam();
    const TemporaryWorkingDirectory directory;
    ASSERT_EQ(chmod(".", 0755), 0);
    fs::create_directory("home");
    Own("home", kTheUser, kUsersGroup, 0755);
    const fs::path linked = directory.Path() / "home" / "notes";
    WriteBytes(linked, "notes\n");
    fs::create_directory("shared");
    if (c.folder == Folder::Group) {
        Own(linked, kTheUser, kTeam, 0660);
        Own("shared", kTheUser, kTeam, 0770);
    } else {
        Own(linked, kTheUser, kUsersGroup, 0666);
        ASSERT_EQ(chmod("shared", 01777), 0);
    }
    struct stat linkedStatus {};
    ASSERT_EQ(stat(linked.c_str(), &linkedStatus), 0);
    fs::current_path("shared");
    if (c.folder == Folder::Group) {
        WriteBytes(kRateFileName, "20\r\n");
        Own(kRateFileName, kTheUser, kUsersGroup, 0600);
    }

    SharedTally tally;
    ASSERT_TRUE(tally.Ready());
    // In the sticky folder the other user need not share a group with the user.
    const Identity attacker =
        c.folder == Folder::Group ? kTheMember : Identity{kMember, kMembersGroup, {kMembersGroup}};
    const pid_t other =
        StartAs(attacker, [&] { return Attack(*tally, c.folder, linked, linkedStatus.st_ino); });
    const int user = As(kTheUser, [&] {
        umask(077);
        for (int round = 1; round <= kRounds; ++round) {
            // In the sticky folder each round starts where no rate file is, so that the other
            // user may plant one; the link is the user's file, which the user may remove.
            if (c.folder == Folder::Sticky) unlink(kRateFileName);
            ++(Save(std::to_string(round)).empty() ? tally->saved : tally->failed);
        }
        tally->stop = true;
        return 0;
    });
    tally->stop = true;
    EXPECT_EQ(user, 0);
    EXPECT_EQ(Wait(other), 0);
    std::cout << c.name << ": " << kRounds << " saves, " << tally->saved << " saved, "
              << tally->failed << " failed; the other user planted " << tally->planted
              << " links, read " << tally->ratesRead << " of the saved rates and could write "
              << tally->ratesWritable << "\n";
    EXPECT_GT(tally->planted, 0);
    EXPECT_EQ(tally->ratesRead, 0);
    EXPECT_EQ(tally->ratesWritable, 0);
    EXPECT_EQ(ReadBytes(linked), "notes\n");
}

INSTANTIATE_TEST_SUITE_P(Folders, HardLinkRace,
                         testing::Values(RaceCase{Folder::Group, "group_writable"},
                                         RaceCase{Folder::Sticky, "sticky"}),
                         [](const auto& c) { return std::string(c.param.name); });

}  // namespace
}  // namespace corvalin
