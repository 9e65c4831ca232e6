// Saves that cannot be made: one sentence that names the file and the system's reason, the old
// bytes kept, nothing left behind; the failures that come once the new file has the name; and a
// save killed at any step.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "ReplaceFile.h"
#include "fake_file_operations.h"
#include "rate_file_fixture.h"

namespace corvalin {
namespace {

using namespace testing_support;

using RateFileFailure = RateFileTest;

// The permission bits decide, so this holds for root as well.
TEST_F(RateFileFailure, AReadOnlyFileKeepsItsContent) {
    WriteBytes(kRateFileName, "20\r\n");
    const fs::perms readOnly =
        fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
    fs::permissions(kRateFileName, readOnly);
    EXPECT_EQ(SaveMessage("17.5"), SaveFailure("Permission denied"));
    ExpectOnlyTheOldFile();
    EXPECT_EQ(fs::status(kRateFileName).permissions() & fs::perms::all, readOnly);
    EXPECT_TRUE(reports_.empty()) << "the save raises; the window reports";
}

// A user's read-only directory. Root may write into any directory, so under root (as in CI) this
// test cannot make one and skips; the tests after it show the same without that need.
TEST_F(RateFileFailure, AReadOnlyDirectoryKeepsTheOldFile) {
    WriteBytes(kRateFileName, "20\r\n");
    fs::permissions(directory_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    if (std::FILE* probe = std::fopen("probe", "wbx")) {
        std::fclose(probe);
        fs::remove("probe");
        GTEST_SKIP() << "this user may write into a read-only directory (root); see the next tests";
    }
    EXPECT_EQ(SaveMessage("17.5"), SaveFailure("Permission denied"));
    ExpectOnlyTheOldFile();
}

// /proc/self is a directory in which not even root can create a file.
TEST_F(RateFileFailure, ADirectoryNobodyCanWriteGetsNothing) {
    const fs::path unwritable = "/proc/self";
    if (!fs::is_directory(unwritable)) GTEST_SKIP() << "no /proc on this system";
    fs::current_path(unwritable);
    EXPECT_EQ(LoadedRate(), kUntouched);
    const std::optional<std::string> message = SaveMessage("17.5");
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->starts_with("The VAT rate could not be saved to Vat.dat: ")) << *message;
    EXPECT_FALSE(fs::exists(kRateFileName));
}

TEST_F(RateFileFailure, ADirectoryNamedLikeTheFileIsNotReplaced) {
    fs::create_directory(kRateFileName);
    WriteBytes(fs::path(kRateFileName) / "inside", "x");
    EXPECT_EQ(SaveMessage("17.5"), SaveFailure("Is a directory"));
    EXPECT_TRUE(fs::is_directory(kRateFileName));
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
    EXPECT_EQ(Entries(kRateFileName), std::vector<std::string>{"inside"});
}

struct FailureCase {
    std::string name;
    Step step;
    int error;  // 0: the write goes to /dev/full
    bool unnamedFiles;
    std::string reason;
};

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << c.name;
}

class FailedSaveTest : public RateFileTest, public testing::WithParamInterface<FailureCase> {};

// A failed write or close taken as success would leave a short or empty file in place of the rate.
TEST_P(FailedSaveTest, IsReportedAndKeepsTheOldBytesAndLeavesNoNewFile) {
    const FailureCase& c = GetParam();
#ifdef _WIN32
    if (c.error == 0) GTEST_SKIP() << "no /dev/full on Windows";
    if (c.step == Step::Link) GTEST_SKIP() << "no unnamed files to link on Windows";
    // The C library's own wording of the same error.
    const std::string reason = std::generic_category().message(c.error);
#else
    const std::string reason = c.reason;
#endif
    for (const bool hadFile : {true, false}) {
        SCOPED_TRACE(hadFile ? "over an old file" : "with no file");
        fs::remove(kRateFileName);
        if (hadFile) WriteBytes(kRateFileName, "20\r\n");
        FakeFileOperations files;
        files.noUnnamedFiles = !c.unnamedFiles;
        if (c.error == 0) {
            files.writeToFullDevice = true;
        } else {
            files.failAt = c.step;
            files.failure = c.error;
        }
        EXPECT_EQ(SaveMessage("17.5", files), SaveFailure(reason)) << files.Trace();
        EXPECT_EQ(files.removed, files.created);
        if (hadFile) {
            ExpectOnlyTheOldFile();
        } else {
            EXPECT_TRUE(Entries(directory_.Path()).empty());
        }
        EXPECT_EQ(calculator_.VatRate(), 17.5);
        EXPECT_TRUE(reports_.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailedSaveTest,
    testing::Values(
        FailureCase{"no_unnamed_file", Step::CreateUnnamed, EACCES, true, "Permission denied"},
        FailureCase{"no_new_file", Step::CreateNew, EACCES, false, "Permission denied"},
        FailureCase{"write_fails", Step::WriteAll, EIO, true, "Input/output error"},
        FailureCase{"disk_is_full", Step::WriteAll, 0, true, "No space left on device"},
        FailureCase{"disk_is_full_named", Step::WriteAll, 0, false, "No space left on device"},
        FailureCase{"flush_fails", Step::FlushFile, EIO, true, "Input/output error"},
        FailureCase{"link_fails", Step::Link, ENOSPC, true, "No space left on device"},
        FailureCase{"close_fails", Step::Close, EIO, true, "Input/output error"},
        FailureCase{"close_fails_named", Step::Close, EROFS, false, "Read-only file system"},
        FailureCase{"rename_fails", Step::Rename, EXDEV, true, "Invalid cross-device link"},
        FailureCase{"rename_fails_named", Step::Rename, EBUSY, false, "Device or resource busy"}),
    [](const auto& testCase) { return testCase.param.name; });

// The rename has happened: the file holds the new rate, which a power cut may still undo; the user
// is told.
TEST_F(RateFileFailure, AFailedFlushOfTheDirectoryIsReportedAfterTheRename) {
    WriteBytes(kRateFileName, "20\r\n");
    FakeFileOperations files;
    files.failAt = Step::FlushDirectory;
    EXPECT_EQ(
        SaveMessage("17.5", files),
        "The VAT rate was saved to Vat.dat, but the folder could not be put on the disk, so a "
        "power cut might still undo it.");
    ExpectOnlyTheOldFile("17.5\r\n");
}

// ---------------------------------------------------------------------------------------------
// File systems whose modes cannot change, or do not change as they are told.

// The file system refuses every mode change with `refusal` (0: takes it) and shows every file's
// mode as `shown`.
struct ModeCase {
    const char* name;
    std::uint32_t old;  // the old file's mode
    int refusal;
    std::uint32_t shown;
    std::optional<std::string> reason;  // nothing: saved
};

class KeptModeTest : public RateFileTest, public testing::WithParamInterface<ModeCase> {};

// Where modes cannot change (ENOSYS, EOPNOTSUPP, EPERM) the save goes on if the file has the mode
// wanted already; a file left open to more than the old one was is no replacement for it.
TEST_P(KeptModeTest, TheSaveGoesOnOnlyIfTheNewFileHasNoBitBeyondTheModeWanted) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no permission bits of this kind";
#else
    const ModeCase& c = GetParam();
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "unnamed" : "named");
        WriteBytes(kRateFileName, "20\r\n");
        ASSERT_EQ(chmod(kRateFileName, c.old), 0);
        FakeFileOperations files;
        files.noUnnamedFiles = !unnamedFiles;
        files.shownMode = c.shown;
        if (c.refusal != 0) {
            files.failAt = Step::SetMode;
            files.failure = c.refusal;
        }
        const std::optional<std::string> message = SaveMessage("17.5", files);
        if (c.reason) {
            EXPECT_EQ(message, SaveFailure(*c.reason)) << files.Trace();
            ExpectOnlyTheOldFile();
            EXPECT_EQ(files.removed, files.created);
        } else {
            EXPECT_EQ(message, std::nullopt) << files.Trace();
            ExpectOnlyTheOldFile("17.5\r\n");
        }
    }
#endif
}

const std::string kModeNotKept = "the file system did not keep the file's permissions";

INSTANTIATE_TEST_SUITE_P(
    FileSystems, KeptModeTest,
    testing::Values(
        ModeCase{"refused_ENOSYS_as_wanted", 0644, ENOSYS, 0644, std::nullopt},
        ModeCase{"refused_EOPNOTSUPP_as_wanted", 0644, EOPNOTSUPP, 0644, std::nullopt},
        ModeCase{"refused_EPERM_as_wanted", 0644, EPERM, 0644, std::nullopt},
        ModeCase{"refused_ENOSYS_wider", 0644, ENOSYS, 0755, "Function not implemented"},
        ModeCase{"refused_EPERM_narrower", 0644, EPERM, 0600, "Operation not permitted"},
        // Any other refusal is a failure, whatever the mode.
        ModeCase{"refused_EIO", 0644, EIO, 0644, "Input/output error"},
        // Taken, and another mode kept (as some FUSE file systems do).
        ModeCase{"taken_as_wanted", 0644, 0, 0644, std::nullopt},
        ModeCase{"taken_narrower", 0644, 0, 0600, std::nullopt},
        ModeCase{"taken_others_may_write", 0644, 0, 0646, kModeNotKept},
        ModeCase{"taken_wider_than_0600", 0600, 0, 0644, kModeNotKept},
        ModeCase{"taken_set_user_id", 0644, 0, 04644, kModeNotKept},
        ModeCase{"taken_group_may_write", 0640, 0, 0660, kModeNotKept},
        ModeCase{"taken_executable", 0755, 0, 0755, kModeNotKept}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// For real: bindfs, a FUSE file system, mounted with `options`.
struct FuseCase {
    const char* name;
    const char* options;
    std::optional<std::string> reason;  // nothing: saved
};

class FuseFileSystemTest : public RateFileTest, public testing::WithParamInterface<FuseCase> {};

TEST_P(FuseFileSystemTest, IsReadAndSavedToOrKeepsTheOldFile) {
#ifdef _WIN32
    GTEST_SKIP() << "no FUSE on Windows";
#else
    const FuseCase& c = GetParam();
    if (std::system("command -v bindfs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bindfs is not installed (scripts/install-deps.sh installs it)";
    fs::create_directory("disk");
    fs::create_directory("mount");
    WriteBytes("disk/Vat.dat", "20\r\n");
    ASSERT_EQ(chmod("disk/Vat.dat", 0644), 0);
    const std::string mount = "bindfs " + std::string(c.options) + " disk mount 2>bindfs.log";
    if (std::system(mount.c_str()) != 0) {
        GTEST_SKIP() << "FUSE cannot be mounted here (bindfs: " << ReadBytes("bindfs.log")
                     << "); needs /dev/fuse and root";
    }
    fs::current_path("mount");
    std::optional<double> loaded;
    std::optional<std::string> message;
    std::string trace;
    {
        FakeFileOperations files;
        loaded = LoadedRate(files);
        message = SaveMessage("17.5", files);
        trace = files.Trace();
    }
    const std::vector<std::string> entries = Entries(".");
    fs::current_path(directory_.Path());
    ASSERT_EQ(std::system("fusermount -u mount || umount mount"), 0);
    EXPECT_EQ(loaded, 20);
    EXPECT_EQ(message, c.reason ? SaveFailure(*c.reason) : c.reason) << trace;
    EXPECT_EQ(entries, std::vector<std::string>{kRateFileName});
    EXPECT_EQ(ReadBytes("disk/Vat.dat"), c.reason ? "20\r\n" : "17.5\r\n");
    EXPECT_EQ(Entries("disk"), std::vector<std::string>{kRateFileName});
#endif
}

INSTANTIATE_TEST_SUITE_P(
    Bindfs, FuseFileSystemTest,
    testing::Values(
        // Modes and owners that cannot change (every file 0644), no unnamed files and no
        // renameat2 flags, as a vfat or network mount may have.
        FuseCase{"modes_that_cannot_change", "--chmod-deny --chown-deny -p 0644,a+D", std::nullopt},
        // Every new file 0666, and every mode change taken without being made.
        FuseCase{"mode_changes_ignored", "--chmod-ignore --create-with-perms=0666", kModeNotKept}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// ---------------------------------------------------------------------------------------------
// A folder that a new file cannot be left in.

struct FolderCase {
    const char* name;
    DirectoryState state;
    std::string reason;
};

class FolderStateTest : public RateFileTest, public testing::WithParamInterface<FolderCase> {};

// Found before anything is named: a folder that only lets names be added would collect a new file
// at every failed save, and one whose file system was unmounted lazily (umount -l) while the
// program runs, or that was removed, would take it with it.
TEST_P(FolderStateTest, GetsNoNewFileAndIsNamedAsTheReason) {
    const FolderCase& c = GetParam();
    WriteBytes(kRateFileName, "20\r\n");
    for (const bool unnamedFiles : {true, false}) {
        SCOPED_TRACE(unnamedFiles ? "unnamed" : "named");
        FakeFileOperations files;
        files.folderState = c.state;
        files.noUnnamedFiles = !unnamedFiles;
        EXPECT_EQ(SaveMessage("17.5", files), SaveFailure(c.reason));
        EXPECT_EQ(files.Count(Step::CreateUnnamed), 0) << files.Trace();
        EXPECT_EQ(files.Count(Step::CreateNew), 0) << files.Trace();
        EXPECT_TRUE(files.created.empty()) << files.Trace();
        ExpectOnlyTheOldFile();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, FolderStateTest,
    testing::Values(
        FolderCase{"append_only", DirectoryState{.appendOnly = true},
                   "the folder is append-only, so a new file could never be removed from it"},
        FolderCase{"unmounted", DirectoryState{.unmounted = true},
                   "the folder is no longer mounted"},
        FolderCase{"removed", DirectoryState{.removed = true}, "the folder no longer exists"}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

TEST_F(RateFileFailure, AnAppendOnlyFolderIsFoundForReal) {
#ifdef _WIN32
    GTEST_SKIP() << "no append-only folders on Windows";
#else
    fs::create_directory("log");
    WriteBytes("log/Vat.dat", "20\r\n");
    if (std::system("chattr +a log 2>/dev/null") != 0)
        GTEST_SKIP() << "this file system or user cannot make a folder append-only (chattr +a)";
    fs::current_path("log");
    const std::optional<std::string> message = SaveMessage("17.5");
    const std::vector<std::string> entries = Entries(".");
    fs::current_path(directory_.Path());
    ASSERT_EQ(std::system("chattr -a log"), 0);
    EXPECT_EQ(
        message,
        SaveFailure("the folder is append-only, so a new file could never be removed from it"));
    EXPECT_EQ(entries, std::vector<std::string>{kRateFileName});
    EXPECT_EQ(ReadBytes("log/Vat.dat"), "20\r\n");
#endif
}

TEST_F(RateFileFailure, ARemovedWorkingFolderIsNamedAsTheReason) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not remove a process's working folder";
#else
    for (const bool unnamedFiles : {true, false}) {
        fs::create_directory("gone");
        WriteBytes("gone/Vat.dat", "20\r\n");
        fs::current_path("gone");
        fs::remove_all(directory_.Path() / "gone");
        FakeFileOperations files;
        files.noUnnamedFiles = !unnamedFiles;
        const std::optional<std::string> message = SaveMessage("17.5", files);
        fs::current_path(directory_.Path());
        EXPECT_EQ(message, SaveFailure("the folder no longer exists")) << files.Trace();
        EXPECT_TRUE(Entries(".").empty());
    }
#endif
}

TEST_F(RateFileFailure, AnUnmountedWorkingFolderIsFoundForReal) {
#ifdef _WIN32
    GTEST_SKIP() << "no lazy unmounting on Windows";
#else
    if (geteuid() != 0) GTEST_SKIP() << "mounting needs root";
    fs::create_directory("mnt");
    if (mount("corvalin-test", "mnt", "tmpfs", 0, nullptr) != 0)
        GTEST_SKIP() << "tmpfs cannot be mounted here: " << std::strerror(errno);
    fs::create_directory("mnt/sub");
    WriteBytes("mnt/Vat.dat", "20\r\n");
    WriteBytes("mnt/sub/Vat.dat", "20\r\n");
    fs::create_symlink("sub/Vat.dat", "mnt/down");
    // ".." of the unmounted file system's top is that top again, whose path is "/" now.
    fs::create_symlink("../plain", "mnt/up");
    fs::current_path("mnt");
    ASSERT_EQ(umount2((directory_.Path() / "mnt").c_str(), MNT_DETACH), 0);
    // Straight in the working folder, and in folders that a link leads to (opened by handle).
    std::vector<std::optional<std::string> > messages;
    messages.push_back(SaveMessage("17.5"));
    ASSERT_EQ(rename(kRateFileName, "plain"), 0);
    for (const char* link : {"down", "up"}) {
        ASSERT_EQ(rename(link, kRateFileName), 0);
        messages.push_back(SaveMessage("17.5"));
        ASSERT_EQ(rename(kRateFileName, link), 0);
    }
    const std::string left = ReadBytes("plain") + ReadBytes("sub/Vat.dat");
    const std::vector<std::string> entries = Entries(".");
    fs::current_path(directory_.Path());
    for (const auto& message : messages)
        EXPECT_EQ(message, SaveFailure("the folder is no longer mounted"));
    EXPECT_EQ(messages.size(), 3u);
    EXPECT_EQ(left, "20\r\n20\r\n");
    EXPECT_EQ(entries, (std::vector<std::string>{"down", "plain", "sub", "up"}));
    EXPECT_TRUE(Entries("mnt").empty());
#endif
}

// ---------------------------------------------------------------------------------------------
// Failures once the file system has swapped the new file's name with the old one's.

TEST_F(RateFileFailure, ACheckAfterTheSwapThatFailsSaysWhyAndSwapsBack) {
    WriteBytes(kRateFileName, "20\r\n");
    for (const bool unnamedFiles : {true, false}) {
        // What the swap took out cannot be looked at.
        FakeFileOperations files;
        files.failAt = Step::Look;
        files.failure = EMFILE;
        files.failOnlyAfterTheSwap = true;
        files.noUnnamedFiles = !unnamedFiles;
        const std::optional<std::string> message = SaveMessage("17.5", files);
        if (!files.Swapped()) GTEST_SKIP() << "this file system cannot swap two names";
        EXPECT_EQ(message, SaveFailure("Too many open files")) << files.Trace();
        ExpectOnlyTheOldFile();
    }
}

TEST_F(RateFileFailure, AnOldFileThatCouldNotBeRemovedIsReportedAndRemovedByALaterSave) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows replaces by ReplaceFileW, not by a swap of two names";
#else
    for (const bool oldFileAged : {true, false}) {
        SCOPED_TRACE(oldFileAged ? "an old file of a minute ago" : "an old file just written");
        WriteBytes(kRateFileName, "20\r\n");
        if (oldFileAged) {
            fs::last_write_time(kRateFileName,
                                fs::file_time_type::clock::now() - std::chrono::seconds(61));
        }
        FakeFileOperations files;
        files.failAt = Step::Remove;
        files.failure = EIO;
        files.failOnlyAfterTheSwap = true;
        const std::optional<std::string> message = SaveMessage("17.5", files);
        if (!files.Swapped()) GTEST_SKIP() << "this file system cannot swap two names";
        EXPECT_EQ(message,
                  "The VAT rate was saved to Vat.dat, but the old file could not be "
                  "removed from beside it; a later save removes it.")
            << files.Trace();
        EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
        const std::vector<std::string> left = Entries(".");
        ASSERT_EQ(left.size(), 2u);
        EXPECT_TRUE(IsNewFileName(left[1], kRateFileName)) << left[1];
        EXPECT_EQ(ReadBytes(left[1]), "20\r\n");

        // The old file keeps its time: one written a minute ago goes at the next save; a younger
        // one might be another copy's new file until it is a minute old.
        ASSERT_EQ(SaveMessage("18.5"), std::nullopt);
        EXPECT_EQ(Entries(".").size(), oldFileAged ? 1u : 2u);
        AgeNewFiles();
        ASSERT_EQ(SaveMessage("19.5"), std::nullopt);
        ExpectOnlyTheOldFile("19.5\r\n");
    }
#endif
}

// ---------------------------------------------------------------------------------------------
// A save killed at any step leaves the old file, and nothing that the next save does not remove.

#ifndef _WIN32
// Runs a save in a child process that is killed once `step` is done (or as it is called, with
// `before`); true if it was killed.
bool SaveKilledAt(Step step, bool before, bool unnamedFiles) {
    std::cout.flush();
    const pid_t child = fork();
    if (child == 0) {
        Calculator calculator([](const std::exception&) {});
        calculator.UserEdit(Box::VatRate, "17.5");
        FakeFileOperations files;
        files.noUnnamedFiles = !unnamedFiles;
        (before ? files.killBefore : files.killAt) = step;
        try {
            SaveRate(calculator, files);
        } catch (...) {
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
#endif

TEST_F(RateFileFailure, AKilledSaveLeavesNothingTheNextSaveDoesNotRemove) {
#ifdef _WIN32
    GTEST_SKIP() << "no fork on Windows";
#else
    struct KillCase {
        Step step;
        bool before;
        bool unnamedFiles;
        bool leavesANewFile;
    };
    for (const KillCase c :
         {KillCase{Step::CreateUnnamed, false, true, false},
          KillCase{Step::WriteAll, false, true, false},
          KillCase{Step::FlushFile, false, true, false}, KillCase{Step::Link, false, true, true},
          KillCase{Step::Rename, true, true, true}, KillCase{Step::CreateNew, false, false, true},
          KillCase{Step::FlushFile, false, false, true},
          KillCase{Step::Rename, true, false, true}}) {
        SCOPED_TRACE(std::string(c.before ? "before " : "after ") + StepName(c.step) +
                     (c.unnamedFiles ? ", unnamed" : ", named"));
        WriteBytes(kRateFileName, "20\r\n");
        ASSERT_TRUE(SaveKilledAt(c.step, c.before, c.unnamedFiles));
        EXPECT_EQ(ReadBytes(kRateFileName), "20\r\n");
        const std::vector<std::string> left = Entries(".");
        ASSERT_EQ(left.size(), c.leavesANewFile ? 2u : 1u);
        if (c.leavesANewFile) {
            EXPECT_TRUE(IsNewFileName(left[1], kRateFileName)) << left[1];
        }

        // A new file younger than a minute may belong to a save still running: it stays.
        FakeFileOperations files;
        files.noUnnamedFiles = !c.unnamedFiles;
        ASSERT_EQ(SaveMessage("18.5", files), std::nullopt);
        EXPECT_EQ(Entries(".").size(), left.size());
        AgeNewFiles();
        ASSERT_EQ(SaveMessage("19.5", files), std::nullopt);
        ExpectOnlyTheOldFile("19.5\r\n");
    }
#endif
}

}  // namespace
}  // namespace corvalin
