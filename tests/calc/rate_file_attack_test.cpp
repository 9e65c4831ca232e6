// Links, other users and what else may stand at the file's name: only the user's own links (and
// root's) are followed, another user's file is never taken over, a pipe or a device is never read
// or replaced, and what another user puts at the name after the save looked is left as it is.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "ReplaceFile.h"
#include "fake_file_operations.h"
#include "rate_file_fixture.h"

namespace corvalin {
namespace {

using namespace testing_support;

using RateFileAttack = RateFileTest;

const std::string kForeignLink = "A symbolic link that belongs to another user";

#ifndef _WIN32
// Runs a shell command as the user nobody; nothing when this test cannot (it needs root).
std::optional<std::string> WhyNotAsNobody() {
    if (geteuid() != 0) return "switching to the user nobody needs root";
    if (getpwnam("nobody") == nullptr) return "no user nobody here";
    if (std::system("command -v runuser >/dev/null 2>&1") != 0) return "no runuser here";
    return std::nullopt;
}

bool AsNobody(const std::string& command) {
    return std::system(("runuser -u nobody -- sh -c '" + command + "'").c_str()) == 0;
}
#endif

#ifndef _WIN32
// Runs `check` in a child process as `user` (its own group alone: root's supplementary groups are
// given up too), and returns what it returns; 100 when the switch failed.
int AsUser(const passwd& user, const std::function<int()>& check) {
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
        if (setgroups(0, nullptr) != 0 || setgid(user.pw_gid) != 0 || setuid(user.pw_uid) != 0)
            _exit(100);
        _exit(check());
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 101;
    return WEXITSTATUS(status);
}
#endif

// ---------------------------------------------------------------------------------------------
// Links: only the user's own are followed, and root's.

// Windows gives a user symbolic links only by a privilege (and wine none at all).
class RateFileLinkTest : public RateFileTest {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "no symbolic links for an ordinary user on Windows";
#endif
    }
};

// As an in-place write would, the save writes through the user's own link: the link stays and its
// target changes.
TEST_F(RateFileLinkTest, TheUsersOwnLinkIsReadAndWrittenThrough) {
    fs::create_directory("settings");
    WriteBytes("settings/rate.dat", "20\r\n");
    fs::create_symlink("settings/rate.dat", kRateFileName);
    EXPECT_EQ(LoadedRate(), 20);
    EXPECT_EQ(SaveMessage("17.5"), std::nullopt);
    EXPECT_TRUE(fs::is_symlink(kRateFileName));
    EXPECT_EQ(ReadBytes("settings/rate.dat"), "17.5\r\n");
    EXPECT_EQ(Entries(directory_.Path()), (std::vector<std::string>{kRateFileName, "settings"}));
    EXPECT_EQ(Entries("settings"), std::vector<std::string>{"rate.dat"});
}

TEST_F(RateFileLinkTest, AChainOfTheUsersLinksAndADanglingOneAreFollowed) {
    fs::create_directory("settings");
    fs::create_symlink("settings/middle", kRateFileName);
    fs::create_symlink(directory_.Path() / "settings" / "rate.dat", "settings/middle");
    // The target does not exist yet: the save creates it, as writing through the link would.
    EXPECT_EQ(LoadedRate(), kUntouched);
    EXPECT_EQ(SaveMessage("17.5"), std::nullopt);
    EXPECT_EQ(ReadBytes("settings/rate.dat"), "17.5\r\n");
    EXPECT_TRUE(fs::is_symlink(kRateFileName));
    EXPECT_TRUE(fs::is_symlink("settings/middle"));
    EXPECT_EQ(LoadedRate(), 17.5);
}

TEST_F(RateFileLinkTest, ALinkLoopIsNoRateFileAndNoSave) {
    fs::create_symlink(kRateFileName, kRateFileName);
    EXPECT_EQ(LoadedRate(), kUntouched);
    EXPECT_EQ(SaveMessage("17.5"), SaveFailure("Too many levels of symbolic links"));
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
}

TEST_F(RateFileLinkTest, LinksInTheFoldersOnTheWayCountTowardTheLimit) {
    // Vat.dat -> d1/Vat.dat, where d1 is a link to d2, ... : each folder link counts.
    fs::create_directory("real");
    WriteBytes("real/Vat.dat", "20\r\n");
    const auto folder = [](int link) { return std::string("d").append(std::to_string(link)); };
    const auto chain = [&](int folderLinks) {
        for (const std::string& entry : Entries(".")) {
            if (entry != "real") fs::remove(entry);
        }
        fs::create_symlink("d1/Vat.dat", kRateFileName);
        for (int link = 1; link < folderLinks; ++link)
            fs::create_symlink(folder(link + 1), folder(link));
        fs::create_symlink("real", folder(folderLinks));
    };
    chain(FoundFile::kMaxLinks - 1);  // the file's link and 7 folder links: 8 in all
    EXPECT_EQ(LoadedRate(), 20);
    EXPECT_EQ(SaveMessage("17.5"), std::nullopt);
    EXPECT_EQ(ReadBytes("real/Vat.dat"), "17.5\r\n");
    chain(FoundFile::kMaxLinks);  // 9 in all
    EXPECT_EQ(LoadedRate(), kUntouched);
    EXPECT_EQ(SaveMessage("18"), SaveFailure("Too many levels of symbolic links"));
    EXPECT_EQ(ReadBytes("real/Vat.dat"), "17.5\r\n");
}

TEST_F(RateFileLinkTest, RootsLinksOnTheWayAreFollowedAndNoOtherUsers) {
    fs::create_directory("real");
    WriteBytes("real/Vat.dat", "20\r\n");
    fs::create_symlink("real", "run");
    fs::create_symlink("run/Vat.dat", kRateFileName);
    for (const std::uint32_t owner : {0u, 1u, 65534u}) {
        SCOPED_TRACE(owner);
        // Every link shows as belonging to `owner`, not to the user.
        FakeFileOperations files;
        files.linkOwner = owner;
        const double loaded = LoadedRate(files);
        const std::optional<std::string> message = SaveMessage("17.5", files);
        if (owner == 0) {
            EXPECT_EQ(loaded, 20);
            EXPECT_EQ(message, std::nullopt) << files.Trace();
            EXPECT_EQ(ReadBytes("real/Vat.dat"), "17.5\r\n");
            WriteBytes("real/Vat.dat", "20\r\n");
        } else {
            EXPECT_EQ(loaded, kUntouched);
            EXPECT_EQ(message, SaveFailure(kForeignLink));
            EXPECT_EQ(ReadBytes("real/Vat.dat"), "20\r\n");
        }
        EXPECT_EQ(Entries("real"), std::vector<std::string>{kRateFileName});
    }
}

// For real, as a user: the user's own link leads through a link of root's ("dir" -> "real", as
// /var/run -> /run), which is followed; made another user's, it is not.
TEST_F(RateFileAttack, RootsLinkOnTheWayIsFollowedForReal) {
#ifdef _WIN32
    GTEST_SKIP() << "these links are made the POSIX way; the Windows ones are tested below";
#else
    if (const auto why = WhyNotAsNobody()) GTEST_SKIP() << *why;
    const passwd nobody = *getpwnam("nobody");
    ASSERT_EQ(chmod(".", 0755), 0);
    fs::create_directory("real");
    fs::create_directory("home");
    WriteBytes("real/Vat.dat", "20\r\n");
    for (const char* name : {"real", "real/Vat.dat", "home"})
        ASSERT_EQ(chown(name, nobody.pw_uid, nobody.pw_gid), 0);
    fs::create_symlink("real", "dir");
    fs::current_path("home");
    struct OwnerCase {
        uid_t owner;
        std::optional<std::string> reason;  // nothing: saved
    };
    // uid 1 stands for any other user but root.
    for (const OwnerCase& c :
         {OwnerCase{0, std::nullopt}, OwnerCase{1, SaveFailure(kForeignLink)}}) {
        SCOPED_TRACE(c.owner);
        ASSERT_EQ(lchown("../dir", c.owner, c.owner), 0);
        const int failed = AsUser(nobody, [&] {
            fs::remove(kRateFileName);
            fs::create_symlink("../dir/Vat.dat", kRateFileName);
            if (LoadedRate() != (c.reason ? kUntouched : 20)) return 1;
            return SaveMessage("17.5") == c.reason ? 0 : 2;
        });
        EXPECT_EQ(failed, 0) << "1: the load was wrong; 2: the save was";
        EXPECT_EQ(ReadBytes("../real/Vat.dat"), c.reason ? "20\r\n" : "17.5\r\n");
        EXPECT_EQ(Entries("../real"), std::vector<std::string>{kRateFileName});
        WriteBytes("../real/Vat.dat", "20\r\n");
    }
    fs::current_path(directory_.Path());
#endif
}

// The attack: in a shared sticky folder, another user plants Vat.dat as a link to a file of the
// user's that the user's program would otherwise read and replace.
TEST_F(RateFileAttack, ALinkPlantedByAnotherUserIsNeitherReadNorFollowedNorReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "these links are made the POSIX way; the Windows ones are tested below";
#else
    if (const auto why = WhyNotAsNobody()) GTEST_SKIP() << *why;
    // The other user reaches the shared folder through this one, whatever the umask made it.
    fs::permissions(".", fs::perms::others_exec, fs::perm_options::add);
    fs::create_directory("private");
    fs::permissions("private", fs::perms::owner_all);
    WriteBytes("private/secret", "20\r\n");
    fs::create_directory("shared");
    fs::permissions("shared", fs::perms::all | fs::perms::sticky_bit);
    const fs::path secret = directory_.Path() / "private" / "secret";
    const fs::path missing = directory_.Path() / "private" / "created";
    for (const fs::path& target : {secret, missing}) {
        SCOPED_TRACE(target.filename().string());
        fs::remove("shared/Vat.dat");
        ASSERT_TRUE(AsNobody("ln -s " + target.string() + " shared/Vat.dat"));
        fs::current_path("shared");
        EXPECT_EQ(LoadedRate(), kUntouched);
        EXPECT_EQ(SaveMessage("17.5"), SaveFailure(kForeignLink));
        EXPECT_TRUE(fs::is_symlink(kRateFileName));
        EXPECT_EQ(fs::read_symlink(kRateFileName), target);
        EXPECT_EQ(Entries("."), std::vector<std::string>{kRateFileName});
        fs::current_path(directory_.Path());
        EXPECT_EQ(ReadBytes(secret), "20\r\n");
        EXPECT_EQ(Entries("private"), std::vector<std::string>{"secret"});
    }
#endif
}

TEST_F(RateFileAttack, TheUsersLinkThroughAnotherUsersFolderLinkIsNotFollowed) {
#ifdef _WIN32
    GTEST_SKIP() << "these links are made the POSIX way; the Windows ones are tested below";
#else
    if (const auto why = WhyNotAsNobody()) GTEST_SKIP() << *why;
    ASSERT_EQ(chmod(".", 0777), 0);
    fs::create_directory("private");
    fs::permissions("private", fs::perms::owner_all);
    WriteBytes("private/Vat.dat", "20\r\n");
    // The user's own link leads through "conf", which another user made a link to the folder
    // that only the user (root) may read.
    fs::create_symlink("conf/Vat.dat", kRateFileName);
    ASSERT_TRUE(AsNobody("ln -s " + (directory_.Path() / "private").string() + " conf"));
    EXPECT_EQ(LoadedRate(), kUntouched);
    EXPECT_EQ(SaveMessage("17.5"), SaveFailure(kForeignLink));
    EXPECT_EQ(ReadBytes("private/Vat.dat"), "20\r\n");
    EXPECT_EQ(Entries("private"), std::vector<std::string>{"Vat.dat"});
    EXPECT_EQ(Entries("."), (std::vector<std::string>{kRateFileName, "conf", "private"}));
    // The same link of the user's own is followed.
    fs::remove("conf");
    fs::create_symlink("private", "conf");
    EXPECT_EQ(LoadedRate(), 20);
    EXPECT_EQ(SaveMessage("17.5"), std::nullopt);
    EXPECT_EQ(ReadBytes("private/Vat.dat"), "17.5\r\n");
#endif
}

// ---------------------------------------------------------------------------------------------
// Owners: a replaced file keeps its owner and group, and another user's file is never taken over.

TEST_F(RateFileAttack, AnotherUsersFileReplacedByRootKeepsItsOwnerAndGroup) {
#ifdef _WIN32
    GTEST_SKIP() << "no owners of this kind on Windows";
#else
    if (const auto why = WhyNotAsNobody()) GTEST_SKIP() << *why;
    const passwd* nobody = getpwnam("nobody");
    // The folder is the other user's too, as that user's working folder would be.
    ASSERT_EQ(chown(".", nobody->pw_uid, nobody->pw_gid), 0);
    ASSERT_TRUE(AsNobody("printf \"20\\r\\n\" > Vat.dat && chmod 4755 Vat.dat"));
    EXPECT_EQ(LoadedRate(), 20);
    EXPECT_EQ(SaveMessage("17.5"), std::nullopt);
    struct stat status {};
    ASSERT_EQ(stat(kRateFileName, &status), 0);
    EXPECT_EQ(status.st_uid, nobody->pw_uid);
    EXPECT_EQ(status.st_gid, nobody->pw_gid);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
    ExpectOnlyTheOldFile("17.5\r\n");
    // Its owner may still write it.
    EXPECT_TRUE(AsNobody("printf \"5\\r\\n\" > Vat.dat"));
    EXPECT_EQ(LoadedRate(), 5);
#endif
}

// The new file cannot be given the old one's owner and group (the system refuses with `refusal`):
// another user's file stays that user's; the user's own file in a group that the user is not in, as
// an edit with sudo followed by chown leaves it, goes without that group, which only root could
// give it (EPERM), and keeps the user's.
struct OwnerCase {
    const char* name;
    bool usersOwn;  // else nobody's (65534)
    std::uint32_t mode;
    int refusal;
    std::optional<std::string> reason;  // nothing: saved
};

class KeptOwnerTest : public RateFileTest, public testing::WithParamInterface<OwnerCase> {};

TEST_P(KeptOwnerTest, AnotherUsersFileStaysAndTheUsersOwnGoesWithoutAForeignGroup) {
#ifdef _WIN32
    GTEST_SKIP() << "no owners of this kind on Windows";
#else
    const OwnerCase& c = GetParam();
    if (geteuid() != 0) GTEST_SKIP() << "giving the file to another user or group needs root";
    const uid_t owner = c.usersOwn ? geteuid() : 65534;
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "unnamed" : "named");
        WriteBytes(kRateFileName, "20\r\n");
        ASSERT_EQ(chown(kRateFileName, owner, 65534), 0);
        ASSERT_EQ(chmod(kRateFileName, c.mode), 0);
        FakeFileOperations files;
        files.failAt = Step::SetOwner;
        files.failure = c.refusal;
        files.noUnnamedFiles = !unnamedFiles;
        EXPECT_EQ(SaveMessage("17.5", files), c.reason ? SaveFailure(*c.reason) : c.reason)
            << files.Trace();
        struct stat status {};
        ASSERT_EQ(stat(kRateFileName, &status), 0);
        if (c.reason) {
            ExpectOnlyTheOldFile();
            EXPECT_EQ(status.st_uid, owner);
            EXPECT_EQ(status.st_gid, 65534u);
        } else {
            ExpectOnlyTheOldFile("17.5\r\n");
            EXPECT_EQ(status.st_uid, geteuid());
            EXPECT_EQ(status.st_gid, getegid());
            EXPECT_EQ(status.st_mode & 07777, 0664u);
        }
    }
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Owners, KeptOwnerTest,
    testing::Values(OwnerCase{"another_users_file", false, 0644, EPERM, "Operation not permitted"},
                    OwnerCase{"own_file_in_a_foreign_group", true, 02764, EPERM, std::nullopt},
                    // Any other refusal is a failure.
                    OwnerCase{"own_file_other_refusal", true, 02764, EIO, "Input/output error"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// For real, as an edit with sudo followed by chown leaves it: the user's file, group root.
TEST_F(RateFileAttack, TheUsersOwnFileInGroupRootIsSavedForReal) {
#ifdef _WIN32
    GTEST_SKIP() << "no owners of this kind on Windows";
#else
    if (const auto why = WhyNotAsNobody()) GTEST_SKIP() << *why;
    const passwd nobody = *getpwnam("nobody");
    ASSERT_NE(nobody.pw_gid, 0u);
    fs::create_directory("home");
    ASSERT_EQ(chown("home", nobody.pw_uid, nobody.pw_gid), 0);
    WriteBytes("home/Vat.dat", "20\r\n");
    ASSERT_EQ(chown("home/Vat.dat", nobody.pw_uid, 0), 0);
    ASSERT_EQ(chmod("home/Vat.dat", 0644), 0);
    fs::current_path("home");
    const int failed = AsUser(nobody, [this] {
        if (LoadedRate() != 20) return 1;
        return SaveMessage("17.5") == std::nullopt ? 0 : 2;
    });
    fs::current_path(directory_.Path());
    EXPECT_EQ(failed, 0) << "1: the rate was not read; 2: the save failed";
    EXPECT_EQ(ReadBytes("home/Vat.dat"), "17.5\r\n");
    EXPECT_EQ(Entries("home"), std::vector<std::string>{kRateFileName});
    struct stat status {};
    ASSERT_EQ(stat("home/Vat.dat", &status), 0);
    EXPECT_EQ(status.st_uid, nobody.pw_uid);
    EXPECT_EQ(status.st_gid, nobody.pw_gid);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
#endif
}

// A user who may write another user's file, in a folder where the user may create files, would take
// the file over by the rename: its owner cannot be kept, so the file stays.
TEST_F(RateFileAttack, AUserWhoMayWriteAnotherUsersFileDoesNotTakeItOver) {
#ifdef _WIN32
    GTEST_SKIP() << "no owners of this kind on Windows";
#else
    if (const auto why = WhyNotAsNobody()) GTEST_SKIP() << *why;
    const passwd* nobody = getpwnam("nobody");
    WriteBytes(kRateFileName, "20\r\n");
    ASSERT_EQ(chmod(kRateFileName, 0666), 0);
    ASSERT_EQ(chmod(".", 0777), 0);
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
        // The save as the user nobody: the answer is the exit code.
        if (setgid(nobody->pw_gid) != 0 || setuid(nobody->pw_uid) != 0) _exit(2);
        _exit(SaveMessage("17.5") == SaveFailure("Operation not permitted") ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the save did not fail as it should";
    ExpectOnlyTheOldFile();
    struct stat after {};
    ASSERT_EQ(stat(kRateFileName, &after), 0);
    EXPECT_EQ(after.st_uid, 0u);
#endif
}

// ---------------------------------------------------------------------------------------------
// Only a regular file is read or replaced; opening never waits.

#ifndef _WIN32
enum class Node { Fifo, Socket, Device, LinkToDevice };

// Makes Vat.dat a node of this kind; a reason when this system or user cannot.
std::optional<std::string> MakeNode(Node node) {
    switch (node) {
        case Node::Fifo:
            if (mkfifo(kRateFileName, 0666) != 0) return std::strerror(errno);
            return std::nullopt;
        case Node::Socket: {
            const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::strcpy(address.sun_path, kRateFileName);
            // NOLINTNEXTLINE: the sockets API takes its addresses this way
            const bool bound =
                bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
            close(sock);  // the name stays
            if (!bound) return std::strerror(errno);
            return std::nullopt;
        }
        case Node::Device:
            // The null device: reading it gives nothing, writing it loses everything.
            if (mknod(kRateFileName, S_IFCHR | 0666, makedev(1, 3)) != 0)
                return std::string("mknod: ") + std::strerror(errno);
            return std::nullopt;
        case Node::LinkToDevice:
            fs::create_symlink("/dev/zero", kRateFileName);
            return std::nullopt;
    }
    return "unknown node";
}
#endif

TEST_F(RateFileAttack, APipeASocketOrADeviceIsNoRateFileAndIsNotReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "no pipes, sockets or devices in a folder on Windows";
#else
    for (const Node node : {Node::Fifo, Node::Socket, Node::Device, Node::LinkToDevice}) {
        SCOPED_TRACE(static_cast<int>(node));
        fs::remove(kRateFileName);
        if (const auto why = MakeNode(node)) {
            std::cout << "skipped node " << static_cast<int>(node) << ": " << *why << '\n';
            continue;
        }
        struct stat before {};
        ASSERT_EQ(lstat(kRateFileName, &before), 0);
        // A load that waited on the pipe, or read the endless zeros, would end the test here.
        alarm(20);
        FakeFileOperations files;
        EXPECT_EQ(LoadedRate(files), kUntouched);
        EXPECT_EQ(files.bytesRead, 0u);
        EXPECT_EQ(SaveMessage("17.5"), SaveFailure("Not a regular file"));
        alarm(0);
        struct stat after {};
        ASSERT_EQ(lstat(kRateFileName, &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        EXPECT_EQ(Entries("."), std::vector<std::string>{kRateFileName});
    }
#endif
}

// ---------------------------------------------------------------------------------------------
// What takes the name after the look, and who may open a new file before it is whole.

TEST_F(RateFileAttack, WhatTookTheNameAfterTheLookIsNotReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "no links or pipes to swap in on Windows";
#else
    for (const bool exchange : {true, false}) {
        for (const bool oldFile : {true, false}) {
            for (const Intruder intruder : {Intruder::Link, Intruder::Pipe, Intruder::File}) {
                SCOPED_TRACE(std::string(exchange ? "renameat2" : "plain rename") +
                             (oldFile ? ", an old file" : ", no old file") +
                             ", swapped in: " + std::to_string(static_cast<int>(intruder)));
                for (const std::string& entry : Entries(".")) fs::remove(entry);
                WriteBytes("victim", "20\r\n");
                if (oldFile) WriteBytes(kRateFileName, "20\r\n");
                // Just before the rename, as another user who may write the folder could do.
                FakeFileOperations files;
                files.intrusion = Intrusion{Step::Rename, intruder};
                files.noRenameFlags = !exchange;
                EXPECT_EQ(
                    SaveMessage("17.5", files),
                    SaveFailure("the file was replaced by something else while it was being saved"))
                    << files.Trace();
                const fs::file_status status = fs::symlink_status(kRateFileName);
                switch (intruder) {
                    case Intruder::Link:
                        EXPECT_TRUE(fs::is_symlink(status));
                        break;
                    case Intruder::Pipe:
                        EXPECT_TRUE(fs::is_fifo(status));
                        break;
                    case Intruder::File:
                        EXPECT_EQ(ReadBytes(kRateFileName), "5\r\n");
                        break;
                    case Intruder::Nothing:
                        break;
                }
                EXPECT_EQ(ReadBytes("victim"), "20\r\n");
                EXPECT_EQ(Entries("."), (std::vector<std::string>{kRateFileName, "victim"}));
            }
        }
    }
#endif
}

#ifndef _WIN32
// Another user who watches the folder and tries to open every new file in it for writing, as soon
// as it appears. Reports through a pipe: 's' for each new file seen, 'w' for each one opened; it
// ends when it sees the sentinel file appear, after every file made before it.
class ConcurrentOpener {
  public:
    explicit ConcurrentOpener(const passwd& user) {
        int ready[2];
        if (pipe(ready) != 0 || pipe(report_) != 0) return;
        std::cout.flush();
        child_ = fork();
        if (child_ == 0) {
            close(ready[0]);
            close(report_[0]);
            if (setgid(user.pw_gid) != 0 || setuid(user.pw_uid) != 0) _exit(2);
            const int watch = inotify_init1(IN_CLOEXEC);
            if (watch < 0 || inotify_add_watch(watch, ".", IN_CREATE) < 0) _exit(3);
            const char go = 'r';
            if (write(ready[1], &go, 1) != 1) _exit(4);
            alignas(inotify_event) char events[4096];
            for (;;) {
                const ssize_t length = read(watch, events, sizeof events);
                if (length <= 0) _exit(5);
                for (ssize_t at = 0; at < length;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    if (event->len != 0 && std::string_view(event->name) == kSentinel) _exit(0);
                    if (event->len == 0 || !IsNewFileName(event->name, kRateFileName)) continue;
                    const char seen = 's';
                    [[maybe_unused]] const ssize_t written = write(report_[1], &seen, 1);
                    const int file = open(event->name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
                    if (file >= 0) {
                        const char opened = 'w';
                        [[maybe_unused]] const ssize_t also = write(report_[1], &opened, 1);
                        close(file);
                    }
                }
            }
        }
        close(ready[1]);
        close(report_[1]);
        char go = 0;
        ready_ = read(ready[0], &go, 1) == 1;
        close(ready[0]);
    }
    ~ConcurrentOpener() {
        if (child_ > 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (report_[0] >= 0) close(report_[0]);
    }
    ConcurrentOpener(const ConcurrentOpener&) = delete;
    ConcurrentOpener& operator=(const ConcurrentOpener&) = delete;

    bool Ready() const { return ready_; }
    // Ends the watch once it has tried every new file made before now, and counts what it did:
    // the watcher's end closes the pipe, after its last report.
    void Stop(int& seen, int& opened) {
        const int sentinel = open(kSentinel, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (sentinel >= 0) close(sentinel);
        seen = opened = 0;
        char bytes[256];
        for (ssize_t count; (count = read(report_[0], bytes, sizeof bytes)) > 0;) {
            seen += static_cast<int>(std::count(bytes, bytes + count, 's'));
            opened += static_cast<int>(std::count(bytes, bytes + count, 'w'));
        }
        waitpid(child_, nullptr, 0);
        child_ = -1;
        unlink(kSentinel);
    }

  private:
    static constexpr const char* kSentinel = "end-of-the-watch";
    pid_t child_ = -1;
    int report_[2] = {-1, -1};
    bool ready_ = false;
};
#endif

// The attack: on a file system without unnamed files, another user opens the named new file for
// writing before it has the old file's mode, and keeps a descriptor to what becomes the rate file.
TEST_F(RateFileAttack, AnotherUserWatchingTheFolderCannotOpenANamedNewFile) {
#ifdef _WIN32
    GTEST_SKIP() << "no inotify and no owners of this kind on Windows";
#else
    if (const auto why = WhyNotAsNobody()) GTEST_SKIP() << *why;
    const passwd* nobody = getpwnam("nobody");
    // A shared folder, and a umask that would give every new file to everyone.
    ASSERT_EQ(chmod(".", 0777), 0);
    const mode_t umaskBefore = umask(0);
    WriteBytes(kRateFileName, "20\r\n");
    ASSERT_EQ(chmod(kRateFileName, 0600), 0);
    constexpr int kSaves = 200;
    int seen = 0;
    int opened = 0;
    {
        ConcurrentOpener opener(*nobody);
        ASSERT_TRUE(opener.Ready());
        for (int save = 0; save < kSaves; ++save) {
            FakeFileOperations files;
            files.noUnnamedFiles = true;
            ASSERT_EQ(SaveMessage(save % 2 ? "17.5" : "18", files), std::nullopt);
        }
        opener.Stop(seen, opened);
    }
    umask(umaskBefore);
    EXPECT_EQ(seen, kSaves) << "the watch missed new files";
    EXPECT_EQ(opened, 0) << "another user opened a new file for writing";
    struct stat status {};
    ASSERT_EQ(stat(kRateFileName, &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ExpectOnlyTheOldFile("17.5\r\n");
#endif
}

}  // namespace
}  // namespace corvalin
