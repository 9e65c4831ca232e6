// How a save replaces "Vat.dat": the order of its steps, the new file beside the old one and its
// name, the permission bits it ends with, and the left-over new files of earlier saves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "ReplaceFile.h"
#include "fake_file_operations.h"
#include "rate_file_fixture.h"

namespace corvalin {
namespace {

using namespace testing_support;

using RateFileReplacement = RateFileTest;

TEST_F(RateFileReplacement, TheBytesReachTheDiskBeforeTheRenameAndTheDirectoryAfterIt) {
    for (const bool unnamedFiles : {true, false}) {
        WriteBytes(kRateFileName, "20\r\n");
        FakeFileOperations files;
        files.noUnnamedFiles = !unnamedFiles;
        ASSERT_EQ(SaveMessage("17.5", files), std::nullopt);
        const std::string trace = files.Trace();
        EXPECT_LT(files.Position(Step::WriteAll), files.Position(Step::FlushFile)) << trace;
        // The owner and mode are given only to bytes on the disk, and are on the disk themselves
        // before the rename.
        EXPECT_LT(files.Position(Step::FlushFile), files.Position(Step::SetOwner)) << trace;
        EXPECT_LT(files.Position(Step::FlushFile), files.Position(Step::SetMode)) << trace;
        EXPECT_LT(files.Position(Step::SetMode), files.LastPosition(Step::FlushFile)) << trace;
        EXPECT_LT(files.LastPosition(Step::FlushFile), files.Position(Step::Rename)) << trace;
        EXPECT_LT(files.Position(Step::Close), files.Position(Step::Rename)) << trace;
        EXPECT_LT(files.Position(Step::Rename), files.Position(Step::FlushDirectory)) << trace;
        EXPECT_EQ(files.steps.back(), Step::FlushDirectory) << trace;
        ExpectOnlyTheOldFile("17.5\r\n");
    }
}

// An unnamed file vanishes with a killed process; it is named only once it is whole.
TEST_F(RateFileReplacement, TheNewFileHasNoNameUntilItIsWholeWhereTheFileSystemAllows) {
    FakeFileOperations files;
    ASSERT_EQ(SaveMessage("17.5", files), std::nullopt);
    if (files.Position(Step::CreateUnnamed) == files.steps.size() ||
        files.Position(Step::CreateNew) < files.steps.size())
        GTEST_SKIP() << "this file system has no unnamed files: " << files.Trace();
    EXPECT_LT(files.Position(Step::FlushFile), files.Position(Step::Link)) << files.Trace();
    ASSERT_EQ(files.created.size(), 1u);
    EXPECT_TRUE(IsNewFileName(files.created[0], kRateFileName)) << files.created[0];
    ExpectOnlyTheOldFile("17.5\r\n");
}

TEST_F(RateFileReplacement, ANamedNewFileIsWrittenBesideTheOldOneUnderARandomName) {
    WriteBytes(kRateFileName, "20\r\n");
    FakeFileOperations files;
    files.noUnnamedFiles = true;
    ASSERT_EQ(SaveMessage("17.5", files), std::nullopt);
    ASSERT_EQ(SaveMessage("18.5", files), std::nullopt);
    ASSERT_EQ(files.created.size(), 2u);
    for (const std::string& created : files.created)
        EXPECT_TRUE(IsNewFileName(created, kRateFileName)) << created;
    EXPECT_NE(files.created[0], files.created[1]);
#ifdef _WIN32
    // A plain rename: nothing to remove.
    EXPECT_TRUE(files.removed.empty());
#else
    // The two names swapped: the new file's name is the old file's last, and goes with it.
    EXPECT_EQ(files.removed, files.created);
#endif
    ExpectOnlyTheOldFile("18.5\r\n");
}

// A name drawn for the new file that is taken already is drawn again, up to three times in all; no
// other failure to create it is tried again.
TEST_F(RateFileReplacement, OnlyATakenNameIsDrawnAgainUpToThreeTimes) {
    struct CreateCase {
        int error;
        int failures;                       // how many creates fail
        std::ptrdiff_t creates;             // how many the save tries
        std::optional<std::string> reason;  // nothing: saved
    };
    for (const CreateCase& c :
         {CreateCase{EEXIST, 1, 2, std::nullopt}, CreateCase{EEXIST, 2, 3, std::nullopt},
          CreateCase{EEXIST, 3, 3, "File exists"},
          CreateCase{EACCES, std::numeric_limits<int>::max(), 1, "Permission denied"}}) {
        SCOPED_TRACE(std::generic_category().message(c.error) + " " + std::to_string(c.failures));
        WriteBytes(kRateFileName, "20\r\n");
        FakeFileOperations files;
        files.noUnnamedFiles = true;
        files.failAt = Step::CreateNew;
        files.failure = c.error;
        files.failuresLeft = c.failures;
        const std::optional<std::string> message = SaveMessage("17.5", files);
        EXPECT_EQ(files.Count(Step::CreateNew), c.creates) << files.Trace();
        if (c.reason) {
            EXPECT_EQ(message, SaveFailure(*c.reason));
            ExpectOnlyTheOldFile();
        } else {
            EXPECT_EQ(message, std::nullopt);
            ExpectOnlyTheOldFile("17.5\r\n");
        }
    }
}

TEST(FileNames, ANewFileIsTheNameWithSixteenHexDigitsAndTmp) {
    EXPECT_TRUE(IsNewFileName("Vat.dat.0123456789abcdef.tmp", "Vat.dat"));
    EXPECT_TRUE(IsNewFileName(NewFileName("Vat.dat"), "Vat.dat"));
    EXPECT_NE(NewFileName("Vat.dat"), NewFileName("Vat.dat"));
    for (const char* other :
         {"Vat.dat", "Vat.dat.0123456789abcdef.tm", "Vat.dat.0123456789abcdeF.tmp",
          "Vat.dat.0123456789abcde.tmp", "Vat.dat.0123456789abcdef0.tmp",
          "Vat_dat.0123456789abcdef.tmp", "Rate.dat.0123456789abcdef.tmp",
          "Vat.dat.0123456789abcdeg.tmp", "Vat.dat-0123456789abcdef.tmp"}) {
        EXPECT_FALSE(IsNewFileName(other, "Vat.dat")) << other;
    }
}

// Permission bits as the old file had them, less those a file holding a number must never have.
TEST_F(RateFileReplacement, TheOldFilesPermissionsCarryOverWithoutSpecialOrExecuteBits) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no permission bits of this kind";
#else
    struct ModeCase {
        mode_t old, replaced;
    };
    for (const ModeCase c : {ModeCase{0600, 0600}, ModeCase{0644, 0644}, ModeCase{0660, 0660},
                             ModeCase{0200, 0200}, ModeCase{04755, 0644}, ModeCase{02775, 0664},
                             ModeCase{01666, 0666}, ModeCase{06777, 0666}}) {
        WriteBytes(kRateFileName, "20\r\n");
        ASSERT_EQ(chmod(kRateFileName, c.old), 0);
        EXPECT_EQ(SaveMessage("17.5"), std::nullopt) << std::oct << c.old;
        struct stat status {};
        ASSERT_EQ(stat(kRateFileName, &status), 0);
        EXPECT_EQ(status.st_mode & 07777, c.replaced) << std::oct << c.old;
        ExpectOnlyTheOldFile("17.5\r\n");
    }
#endif
}

TEST_F(RateFileReplacement, OnlyTheProgramsOwnStaleNewFilesAreRemoved) {
#ifdef _WIN32
    GTEST_SKIP() << "no file ages by touch here";
#else
    const std::string stale = "Vat.dat.0123456789abcdef.tmp";
    const std::string staleOfAnotherFile = "Old.dat.0123456789abcdef.tmp";
    const std::string notOurs = "Vat.dat.backup.tmp";
    const std::string staleDirectory = "Vat.dat.fedcba9876543210.tmp";
    for (const std::string& name : {stale, staleOfAnotherFile, notOurs}) WriteBytes(name, "1\r\n");
    fs::create_directory(staleDirectory);
    AgeNewFiles();
    EXPECT_EQ(SaveMessage("17.5"), std::nullopt);
    EXPECT_EQ(Entries("."), (std::vector<std::string>{staleOfAnotherFile, kRateFileName, notOurs,
                                                      staleDirectory}));
#endif
}

// Records the new file's permission bits as each step of its writing finds them, until SetMode.
void WatchModesWhileWriting(FakeFileOperations& files, std::vector<std::uint32_t>& modes) {
    files.onFileStep = [&files, &modes](Step step, int file) {
        if ((step == Step::WriteAll || step == Step::FlushFile) && files.Count(Step::SetMode) == 0)
            modes.push_back(files.ModeOf(file));
    };
}

TEST_F(RateFileReplacement, ANamedNewFileIsPrivateWhateverTheUmaskUntilItIsOnTheDisk) {
#ifdef _WIN32
    if (!UnderWine()) GTEST_SKIP() << "Windows files have no permission bits of this kind";
    // Wine's files have them; the umask is wine's server's, which the test cannot set, and a look
    // shows the owner's and the others' bits only (the group's as the others').
    for (const bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "an old file" : "no old file");
        fs::remove(kRateFileName);
        if (oldFile) WriteBytes(kRateFileName, "20\r\n");
        FileOperations plain;
        const Directory here = plain.OpenWorkingDirectory();
        const std::uint32_t wanted =
            oldFile ? plain.Look(here, kRateFileName).mode : plain.DefaultMode();
        FakeFileOperations files;
        std::vector<std::uint32_t> modesWhileWriting;
        WatchModesWhileWriting(files, modesWhileWriting);
        EXPECT_EQ(SaveMessage("17.5", files), std::nullopt);
        EXPECT_EQ(modesWhileWriting, (std::vector<std::uint32_t>{0600, 0600})) << files.Trace();
        EXPECT_EQ(plain.Look(here, kRateFileName).mode, (wanted & 0606) | (wanted & 06) << 3);
        ExpectOnlyTheOldFile("17.5\r\n");
    }
#else
    const mode_t umaskBefore = umask(0);
    for (const bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "an old file of mode 0666" : "no old file");
        fs::remove(kRateFileName);
        if (oldFile) {
            WriteBytes(kRateFileName, "20\r\n");
            ASSERT_EQ(chmod(kRateFileName, 0666), 0);
        }
        FakeFileOperations files;
        std::vector<std::uint32_t> modesWhileWriting;
        WatchModesWhileWriting(files, modesWhileWriting);
        files.noUnnamedFiles = true;
        EXPECT_EQ(SaveMessage("17.5", files), std::nullopt);
        EXPECT_EQ(modesWhileWriting, (std::vector<std::uint32_t>{0600, 0600})) << files.Trace();
        struct stat status {};
        ASSERT_EQ(stat(kRateFileName, &status), 0);
        // With umask 0, the default mode of a new file is 0666.
        EXPECT_EQ(status.st_mode & 07777, 0666u);
        ExpectOnlyTheOldFile("17.5\r\n");
    }
    umask(umaskBefore);
#endif
}

// Without /proc an unnamed file cannot be linked in (linkat through /proc/self/fd finds nothing):
// the save writes a named one instead.
TEST_F(RateFileReplacement, WithoutProcTheSaveTakesANamedNewFile) {
    for (const bool oldFile : {true, false}) {
        fs::remove(kRateFileName);
        if (oldFile) WriteBytes(kRateFileName, "20\r\n");
        FakeFileOperations files;
        files.failAt = Step::Link;
        files.failure = ENOENT;
        EXPECT_EQ(SaveMessage("17.5", files), std::nullopt) << files.Trace();
        ExpectOnlyTheOldFile("17.5\r\n");
        // Where the system has unnamed files, one was tried first.
        if (files.Position(Step::Link) < files.steps.size()) {
            EXPECT_LT(files.Position(Step::Link), files.Position(Step::CreateNew)) << files.Trace();
        }
        ASSERT_EQ(files.created.size(), 1u) << files.Trace();
        EXPECT_TRUE(IsNewFileName(files.created[0], kRateFileName));
    }
}

}  // namespace
}  // namespace corvalin
