// When the rate reaches "Vat.dat": read at the start, saved soon after the user changes it, saved
// at the end, and a file that could not be read kept until the user sets a rate. Real files in a
// temporary working directory, through file operations that count the saves or fail one step.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "Calculator.h"
#include "Errors.h"
#include "NumberToText.h"
#include "RateFile.h"
#include "RateKeeper.h"
#include "fake_timer.h"
#include "temporary_directory.h"

namespace corvalin {
namespace {

using testing_support::FakeTimer;
using testing_support::ReadBytes;
using testing_support::TemporaryWorkingDirectory;
using testing_support::WriteBytes;

// The sentence of a failed save, with the system's own words for the error.
std::string SaveFailure(int error) {
    return "The VAT rate could not be saved to Vat.dat: " + std::generic_category().message(error) +
           ".";
}

// The real file operations, with the saves counted and, on demand, a read or a write failing.
class CountedFileOperations : public FileOperations {
  public:
    std::size_t Read(int file, char* buffer, std::size_t size) override {
        if (readError) throw std::system_error(*readError, std::generic_category());
        return FileOperations::Read(file, buffer, size);
    }
    void WriteAll(int file, std::string_view bytes) override {
        ++writes;
        if (writeError) throw std::system_error(*writeError, std::generic_category());
        FileOperations::WriteAll(file, bytes);
    }
    std::optional<int> readError;
    std::optional<int> writeError;
    int writes = 0;
};

class RateKeeperTest : public testing::Test {
  protected:
    void TypeRate(std::string text) {
        calculator_.UserEdit(Box::VatRate, std::move(text));
        keeper_.RateEdited();
    }
    // The window's start: the rate read, then shown in its box.
    void Start() {
        keeper_.Load();
        calculator_.Assign(Box::VatRate, "17.5");
    }

    TemporaryWorkingDirectory directory_;
    std::vector<std::string> reports_;
    Report report_ = [this](const std::exception& failure) {
        reports_.emplace_back(failure.what());
    };
    Calculator calculator_{report_};
    FakeTimer timer_;
    CountedFileOperations files_;
    RateKeeper keeper_{calculator_, report_, timer_, files_};
};

TEST_F(RateKeeperTest, AnEditedRateIsSavedWhenTheUserLeavesItOrPauses) {
    WriteBytes(kRateFileName, "17.5\r\n");
    Start();
    TypeRate("21");
    EXPECT_EQ(timer_.running, RateKeeper::kSaveAfter);
    keeper_.SaveChanged();  // the box lost the focus, the window was left, or the pause is over
    EXPECT_EQ(ReadBytes(kRateFileName), "21\r\n");
    EXPECT_FALSE(timer_.running.has_value());
    EXPECT_EQ(files_.writes, 1);

    // Nothing edited since, or edited back to what the file holds: nothing more is written.
    keeper_.SaveChanged();
    TypeRate("21.0");
    keeper_.SaveChanged();
    EXPECT_EQ(files_.writes, 1);
    EXPECT_TRUE(reports_.empty());
}

TEST_F(RateKeeperTest, AHalfTypedRateIsNeitherSavedNorReportedUntilTheExit) {
    WriteBytes(kRateFileName, "17.5\r\n");
    Start();
    for (const char* halfTyped : {"", "-"}) {
        TypeRate(halfTyped);
        keeper_.SaveChanged();
    }
    EXPECT_EQ(files_.writes, 0);
    EXPECT_TRUE(reports_.empty());
    EXPECT_THROW(keeper_.SaveAtExit(), EConvertError);
    EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
}

TEST_F(RateKeeperTest, AFailingSaveIsReportedOnceForEachReason) {
    Start();
    files_.writeError = ENOSPC;
    TypeRate("21");
    keeper_.SaveChanged();
    TypeRate("22");
    keeper_.SaveChanged();
    files_.writeError = EIO;
    TypeRate("23");
    keeper_.SaveChanged();
    EXPECT_EQ(reports_, (std::vector<std::string>{SaveFailure(ENOSPC), SaveFailure(EIO)}));

    // Once a save has gone through, the same failure is news again.
    files_.writeError.reset();
    TypeRate("24");
    keeper_.SaveChanged();
    files_.writeError = ENOSPC;
    TypeRate("25");
    keeper_.SaveChanged();
    EXPECT_EQ(reports_.size(), 3u);
    // The exit's save is the last word on the rate: it says so whatever was said before.
    EXPECT_THROW(keeper_.SaveAtExit(), EInOutError);
    EXPECT_EQ(ReadBytes(kRateFileName), "24\r\n");
}

TEST_F(RateKeeperTest, AFileThatCouldNotBeReadIsReportedAndKeptUnlessTheUserSetsARate) {
    WriteBytes(kRateFileName, "17.5\r\n");
    files_.readError = EIO;
    keeper_.Load();
    calculator_.Assign(Box::VatRate, "0");
    EXPECT_EQ(reports_, std::vector<std::string>{"The VAT rate could not be read from Vat.dat: " +
                                                 std::generic_category().message(EIO) + "."});
    keeper_.SaveChanged();
    keeper_.SaveAtExit();
    EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
    EXPECT_EQ(files_.writes, 0);

    // Even the rate the box showed, typed by the user, is theirs to keep.
    TypeRate("0");
    keeper_.SaveChanged();
    EXPECT_EQ(ReadBytes(kRateFileName), "0\r\n");
}

TEST_F(RateKeeperTest, WithNoFileTheFirstSaveCreatesIt) {
    keeper_.Load();
    calculator_.Assign(Box::VatRate, "0");
    EXPECT_TRUE(reports_.empty());
    TypeRate("19");
    keeper_.SaveChanged();
    EXPECT_EQ(ReadBytes(kRateFileName), "19\r\n");
}

// Bytes of a file, and whether the start reports them as a file that could not be read.
struct UntouchedCase {
    std::optional<std::string> bytes;  // nothing: no file
    bool reported = false;
};

// A rate nobody edited is never written, whatever the file held: a file read as another rate
// than it holds, or as none, stays as it is rather than take the rate it was read as.
TEST(RateKeeperUntouched, StartingAndClosingWithoutEditingTheRateWritesNothing) {
    const UntouchedCase cases[] = {
        {std::nullopt},
        {"17.5\r\n"},
        {"20.1234567\r\n"},
        {"12.3457\r\n"},
        {"20,5\r\n"},
        {std::string("2\0"
                     "1\0\r\0\n\0",
                     8)},
        {"abc"},
        {""},
        {"1e400\r\n"},
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "21\r\n",
         true},
        {std::string("2\0\0\0"
                     "1\0\0\0",
                     8),
         true},
    };
    for (const UntouchedCase& c : cases) {
        const TemporaryWorkingDirectory directory;
        if (c.bytes) WriteBytes(kRateFileName, *c.bytes);
        std::vector<std::string> reports;
        const Report report = [&reports](const std::exception& failure) {
            reports.emplace_back(failure.what());
        };
        Calculator calculator(report);
        FakeTimer timer;
        CountedFileOperations files;
        RateKeeper keeper(calculator, report, timer, files);
        keeper.Load();
        calculator.Assign(Box::VatRate, NumberToText(calculator.VatRate()));
        keeper.SaveChanged();  // the window left, the rate box left
        keeper.SaveAtExit();
        const std::string shown = testing::PrintToString(c.bytes);
        EXPECT_EQ(files.writes, 0) << shown;
        if (c.bytes) {
            EXPECT_EQ(ReadBytes(kRateFileName), *c.bytes) << shown;
        } else {
            EXPECT_FALSE(std::filesystem::exists(kRateFileName));
        }
        EXPECT_EQ(reports.size(), c.reported ? 1u : 0u) << shown;
    }
}

TEST_F(RateKeeperTest, TheExitSavesOnlyAnEditThatIsNotSavedYet) {
    WriteBytes(kRateFileName, "17.5\r\n");
    Start();
    TypeRate("21");
    keeper_.SaveChanged();
    keeper_.SaveAtExit();
    EXPECT_EQ(files_.writes, 1);
    EXPECT_EQ(ReadBytes(kRateFileName), "21\r\n");

    // Closed before the pause was over, the box still in use: the exit saves it.
    TypeRate("22");
    keeper_.SaveAtExit();
    EXPECT_EQ(files_.writes, 2);
    EXPECT_EQ(ReadBytes(kRateFileName), "22\r\n");
    // Saved once, the rate is not saved again (the session manager's save, then the window's).
    keeper_.SaveAtExit();
    EXPECT_EQ(files_.writes, 2);
    EXPECT_TRUE(reports_.empty());
}

// One program's window over the shared folder: its boxes, its timer and its keeper.
class Instance {
  public:
    Instance() { keeper.Load(); }
    void TypeRate(std::string text) {
        calculator.UserEdit(Box::VatRate, std::move(text));
        keeper.RateEdited();
    }
    Report report = [](const std::exception& failure) { ADD_FAILURE() << failure.what(); };
    Calculator calculator{report};
    FakeTimer timer;
    CountedFileOperations files;
    RateKeeper keeper{calculator, report, timer, files};
};

// Two windows in one folder: the rate the user typed last, in either, is the one on the disk, even
// where one window's typing ends on the rate that window saved before the other saved its own.
TEST(TwoInstances, TheRateTypedLastIsOnTheDiskWhicheverWindowItWasTypedIn) {
    const TemporaryWorkingDirectory directory;
    WriteBytes(kRateFileName, "17.5\r\n");
    Instance a;
    Instance b;
    b.TypeRate("40");
    b.keeper.SaveChanged();
    EXPECT_EQ(ReadBytes(kRateFileName), "40\r\n");
    a.TypeRate("30");
    a.keeper.SaveChanged();
    EXPECT_EQ(ReadBytes(kRateFileName), "30\r\n");
    // Within the pause: one save, of the box as the typing left it.
    b.TypeRate("4");
    b.TypeRate("40");
    b.keeper.SaveChanged();
    EXPECT_EQ(ReadBytes(kRateFileName), "40\r\n") << "B's 40 was hidden by A's 30";

    // B is killed here, and A is closed: A's 30 is older than B's 40, and stays off the disk.
    a.keeper.SaveAtExit();
    EXPECT_EQ(ReadBytes(kRateFileName), "40\r\n") << "A's exit wrote its older rate over B's";
    // A rate typed that the file holds already, whoever wrote it, is not written again.
    a.TypeRate("40.0");
    a.keeper.SaveChanged();
    EXPECT_EQ(a.files.writes, 1);
    EXPECT_EQ(b.files.writes, 2);
}

}  // namespace
}  // namespace corvalin
