// Loading and saving "Vat.dat" in the working directory, with real files in a temporary directory,
// through the real file operations or through a seam that watches them or makes one of them fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif
#ifdef _WIN32
// Without its min and max macros, which would stand in for std::numeric_limits' functions.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>
#include <sddl.h>
#endif

#include "Calculator.h"
#include "Errors.h"
#include "NumberToText.h"
#include "RateFile.h"
#include "case_name.h"
#include "generated_bytes.h"
#include "temporary_directory.h"

namespace corvalin {
namespace {

namespace fs = std::filesystem;
using testing_support::Entries;
using testing_support::ReadBytes;
using testing_support::TemporaryWorkingDirectory;
using testing_support::WriteBytes;

// A rate no file in these tests holds, to show that a failed load leaves the rate alone.
constexpr double kUntouched = 42.25;

#ifdef _WIN32
// Wine runs the Windows program on Unix, where its files have permission bits.
bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}
#endif

std::string SaveFailure(std::string_view reason) {
    return "The VAT rate could not be saved to Vat.dat: " + std::string(reason) + ".";
}

class RateFileTest : public testing::Test {
  protected:
    // Types into the rate box as the user would: filtered, then taken as the rate.
    void TypeRate(std::string text) { calculator_.UserEdit(Box::VatRate, std::move(text)); }

    // The rate after a load that starts from kUntouched.
    double LoadedRate(FileOperations& files) {
        calculator_.SetVatRate(kUntouched);
        LoadRate(calculator_, files);
        return calculator_.VatRate();
    }
    double LoadedRate() {
        FileOperations files;
        return LoadedRate(files);
    }

    // The message of the failed save of `typed`; nothing when the save succeeded.
    std::optional<std::string> SaveMessage(const std::string& typed, FileOperations& files) {
        TypeRate(typed);
        try {
            SaveRate(calculator_, files);
        } catch (const EInOutError& failure) {
            return failure.what();
        }
        return std::nullopt;
    }
    std::optional<std::string> SaveMessage(const std::string& typed) {
        FileOperations files;
        return SaveMessage(typed, files);
    }

    // Nothing but the old file, byte for byte.
    void ExpectOnlyTheOldFile(std::string_view bytes = "20\r\n") {
        EXPECT_EQ(ReadBytes(kRateFileName), bytes);
        EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
    }

    TemporaryWorkingDirectory directory_;  // first: every file below lands in it
    std::vector<std::string> reports_;
    Calculator calculator_{
        [this](const std::exception& failure) { reports_.emplace_back(failure.what()); }};
};

// ---------------------------------------------------------------------------------------------
// Loading

struct LoadCase {
    std::string bytes;
    std::optional<double> rate;  // nothing: the rate stays as it was
};

void PrintTo(const LoadCase& c, std::ostream* out) {
    *out << '"' << c.bytes << '"';
}

class LoadRateTest : public RateFileTest, public testing::WithParamInterface<LoadCase> {};

TEST_P(LoadRateTest, ReadsTheFileInBinaryWithTheTextModeRules) {
    WriteBytes(kRateFileName, GetParam().bytes);
    EXPECT_EQ(LoadedRate(), GetParam().rate.value_or(kUntouched));
    EXPECT_EQ(ReadBytes(kRateFileName), GetParam().bytes) << "the load changed the file";
}

INSTANTIATE_TEST_SUITE_P(
    Files, LoadRateTest,
    testing::Values(LoadCase{"17.5\r\n", 17.5}, LoadCase{"17.5\n", 17.5}, LoadCase{"17.5", 17.5},
                    LoadCase{"17.5\r", 17.5}, LoadCase{"1\r7.5\r\n", 17.5},
                    LoadCase{"15.6\r\n", 15.6}, LoadCase{"  20  junk", 20},
                    LoadCase{"\x1A"
                             "17.5\r\n",
                             std::nullopt},
                    LoadCase{"17.5\x1A\r\n", 17.5},
                    LoadCase{"\xEF\xBB\xBF"
                             "17.5\r\n",
                             17.5},
                    // UTF-16 as Notepad and PowerShell write it, and without its byte order mark.
                    LoadCase{std::string("\xFF\xFE"
                                         "2\0"
                                         "0\0"
                                         "\r\0\n\0",
                                         10),
                             20},
                    LoadCase{std::string("2\0"
                                         "1\0"
                                         "\r\0\n\0",
                                         8),
                             21},
                    LoadCase{std::string("\0"
                                         "2\0"
                                         "1\0\r\0\n",
                                         8),
                             21},
                    // A decimal comma, as a hand-edited file may have it.
                    LoadCase{"20,5\r\n", 20.5}, LoadCase{"abc", std::nullopt},
                    LoadCase{"5e", std::nullopt}, LoadCase{"", std::nullopt},
                    LoadCase{" \r\n\t", std::nullopt},
                    LoadCase{std::string("0\0"
                                         "5",
                                         3),
                             0},
                    LoadCase{"1e400\r\n", std::nullopt}, LoadCase{"-1e99999\r\n", std::nullopt},
                    LoadCase{"-2e308\r\n", std::nullopt}),
    [](const auto& testCase) {
        return testing_support::CaseName(testCase.index, testCase.param.bytes);
    });

TEST_F(RateFileTest, NoFileLeavesTheRateAsItWasAndCreatesNone) {
    EXPECT_EQ(LoadedRate(), kUntouched);
    EXPECT_TRUE(Entries(directory_.Path()).empty());
}

TEST_F(RateFileTest, ADirectoryNamedLikeTheFileIsNotRead) {
    fs::create_directory(kRateFileName);
    EXPECT_EQ(LoadedRate(), kUntouched);
}

// A file that is there but can't be read is not "no rate": its rate is unknown, and the load says
// why, so the program can keep the file rather than replace it with a rate nobody chose.
struct UnreadableCase {
    const char* name;
    std::optional<int> openError;  // the open fails with this error
    std::optional<int> readError;  // else the first read fails with this one
};

class ReadFailingFileOperations : public FileOperations {
  public:
    explicit ReadFailingFileOperations(const UnreadableCase& c) : case_(c) {}
    int OpenRegular(const Directory& directory, const std::string& name, bool forUpdate) override {
        if (case_.openError) throw std::system_error(*case_.openError, std::generic_category());
        return FileOperations::OpenRegular(directory, name, forUpdate);
    }
    std::size_t Read(int file, char* buffer, std::size_t size) override {
        if (case_.readError) throw std::system_error(*case_.readError, std::generic_category());
        return FileOperations::Read(file, buffer, size);
    }

  private:
    const UnreadableCase& case_;
};

class UnreadableFileTest : public RateFileTest, public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFileTest, IsReportedWithItsReasonAndLeavesTheRateAndTheFile) {
    WriteBytes(kRateFileName, "17.5\r\n");
    ReadFailingFileOperations files(GetParam());
    calculator_.SetVatRate(kUntouched);
    const std::optional<EInOutError> failure = LoadRate(calculator_, files);
    ASSERT_TRUE(failure.has_value());
    const int error = GetParam().openError.value_or(GetParam().readError.value_or(0));
    EXPECT_EQ(std::string(failure->what()), "The VAT rate could not be read from Vat.dat: " +
                                                std::generic_category().message(error) + ".");
    EXPECT_EQ(calculator_.VatRate(), kUntouched);
    ExpectOnlyTheOldFile("17.5\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UnreadableFileTest,
    testing::Values(UnreadableCase{"ReadError", std::nullopt, EIO},
                    UnreadableCase{"NoReadPermission", EACCES, std::nullopt},
                    UnreadableCase{"HeldByAnotherProgram", EBUSY, std::nullopt},
                    // The look found the file, and by the open it was gone: removed, or replaced
                    // in a way that left the name empty for that moment. What the file holds now
                    // is unknown, not nothing.
                    UnreadableCase{"GoneAfterTheLook", ENOENT, std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// The same, for real: the file is taken away between the look at its name and its opening.
class RemovingBeforeTheOpen : public FileOperations {
  public:
    int OpenRegular(const Directory& directory, const std::string& name, bool forUpdate) override {
        fs::remove(name);
        return FileOperations::OpenRegular(directory, name, forUpdate);
    }
};

TEST_F(RateFileTest, AFileGoneBetweenTheLookAndTheOpenIsReportedAndNotTakenForNone) {
    WriteBytes(kRateFileName, "17.5\r\n");
    RemovingBeforeTheOpen files;
    calculator_.SetVatRate(kUntouched);
    const std::optional<EInOutError> failure = LoadRate(calculator_, files);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(std::string(failure->what()), "The VAT rate could not be read from Vat.dat: " +
                                                std::generic_category().message(ENOENT) + ".");
    EXPECT_EQ(calculator_.VatRate(), kUntouched);
    // A name that is not there at the look is no file, as before.
    EXPECT_FALSE(LoadRate(calculator_, files).has_value());
}

// Bytes that may hold a rate that the reader cannot see (UTF-32, a byte order mark twice) are no
// file without a rate: they are reported, the rate is left alone, and the file is kept.
TEST_F(RateFileTest, AFileInAnEncodingThatIsNotReadIsReportedAndKept) {
    const std::string twice =
        "The VAT rate could not be read from Vat.dat: the file starts with "
        "the same byte order mark twice.";
    const std::string utf32 =
        "The VAT rate could not be read from Vat.dat: the file is written in UTF-32, which is not "
        "read.";
    const struct {
        std::string bytes;
        std::string report;
    } cases[] = {
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "21\r\n",
         twice},
        {std::string("\xFF\xFE\xFF\xFE"
                     "2\0"
                     "1\0",
                     8),
         twice},
        {std::string("\xFF\xFE\0\0"
                     "2\0\0\0"
                     "1\0\0\0",
                     12),
         utf32},
        {std::string("\0\0\xFE\xFF\0\0\0"
                     "2\0\0\0"
                     "1",
                     12),
         utf32},
        {std::string("2\0\0\0"
                     "1\0\0\0",
                     8),
         utf32},
        {std::string("\0\0\0"
                     "2\0\0\0"
                     "1",
                     8),
         utf32},
    };
    for (const auto& c : cases) {
        WriteBytes(kRateFileName, c.bytes);
        calculator_.SetVatRate(kUntouched);
        const std::optional<EInOutError> failure = LoadRate(calculator_);
        ASSERT_TRUE(failure.has_value()) << testing::PrintToString(c.bytes);
        EXPECT_EQ(std::string(failure->what()), c.report);
        EXPECT_EQ(calculator_.VatRate(), kUntouched);
        ExpectOnlyTheOldFile(c.bytes);
    }
}

TEST_F(RateFileTest, OnlyAFileThatIsThereCanBeUnreadable) {
    // No file, or one that holds no number: the rate is not known to be anything, and a rate the
    // user sets writes the file afresh.
    EXPECT_FALSE(LoadRate(calculator_).has_value());
    WriteBytes(kRateFileName, "abc");
    EXPECT_FALSE(LoadRate(calculator_).has_value());
    fs::remove(kRateFileName);
    fs::create_directory(kRateFileName);
    const std::optional<EInOutError> directory = LoadRate(calculator_);
    ASSERT_TRUE(directory.has_value());
    EXPECT_STREQ(directory->what(), "The VAT rate could not be read from Vat.dat: Is a directory.");
}

// Mend 1: the rate is a double, so what the file says is what the box shows.
TEST_F(RateFileTest, AFileHolding15Point6ShowsThatInTheRateBox) {
    WriteBytes(kRateFileName, "15.6\r\n");
    LoadRate(calculator_);
    EXPECT_EQ(NumberToText(calculator_.VatRate()), "15.6");
}

// ---------------------------------------------------------------------------------------------
// Saving (the bytes of each saved rate are in the format table of rate_text_test.cpp)

TEST_F(RateFileTest, SavesTheRateAndACrLfAndNothingElse) {
    TypeRate("17.5");
    SaveRate(calculator_);
    EXPECT_EQ(ReadBytes(kRateFileName), std::string("\x31\x37\x2E\x35\x0D\x0A"));
    TypeRate("0");
    SaveRate(calculator_);
    EXPECT_EQ(ReadBytes(kRateFileName), std::string("\x30\x0D\x0A"));
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
}

TEST_F(RateFileTest, WithNoFileTheBoxShowsZeroAndASaveOfItWritesZero) {
    LoadRate(calculator_);
    calculator_.Assign(Box::VatRate, NumberToText(calculator_.VatRate()));  // what the window does
    EXPECT_EQ(calculator_.Text(Box::VatRate), "0");
    SaveRate(calculator_);
    EXPECT_EQ(ReadBytes(kRateFileName), "0\r\n");
}

TEST_F(RateFileTest, ASaveAfterAFailedReadWritesTheFileAfresh) {
    for (const std::string bytes : {"abc", "", "5e",
                                    "\x1A"
                                    "17.5",
                                    "1e400\r\n", "-1e99999\r\n", "-2e308\r\n"}) {
        WriteBytes(kRateFileName, bytes);
        Calculator calculator([](const std::exception&) {});
        LoadRate(calculator);
        EXPECT_EQ(calculator.VatRate(), 0) << bytes;
        calculator.Assign(Box::VatRate, NumberToText(calculator.VatRate()));
        SaveRate(calculator);
        EXPECT_EQ(ReadBytes(kRateFileName), "0\r\n") << bytes;
    }
}

TEST_F(RateFileTest, TheSaveTakesTheRateFromTheBox) {
    TypeRate("17.5");
    calculator_.SetVatRate(3);
    SaveRate(calculator_);
    EXPECT_EQ(calculator_.VatRate(), 17.5);
    EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
}

TEST_F(RateFileTest, TheBoxIsReadWithTheLocaleSeparatorAndTheFileKeepsThePoint) {
    calculator_.SetDecimalSeparator(',');
    TypeRate("17,5");
    SaveRate(calculator_);
    EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
}

// A rate comes back after a restart as the very double it was, shown as it was typed.
TEST_F(RateFileTest, ARateComesBackAfterARestartAsItWas) {
    for (const std::string typed : {"20.1234567", "12.3456789", "1234567", "15.6", "0.1"}) {
        TypeRate(typed);
        SaveRate(calculator_);
        Calculator restarted([](const std::exception&) {});
        LoadRate(restarted);
        EXPECT_EQ(restarted.VatRate(), calculator_.VatRate()) << typed;
        EXPECT_EQ(NumberToText(restarted.VatRate()), typed);
    }
}

// An empty or sign-only box fails before the file is touched; the message is TextToNumber's.
TEST_F(RateFileTest, ABoxThatIsNoNumberFailsBeforeTheFileIsTouched) {
    for (const bool hadFile : {true, false}) {
        for (const std::string typed : {"", "-", "+"}) {
            fs::remove(kRateFileName);
            if (hadFile) WriteBytes(kRateFileName, "20\r\n");
            Calculator calculator([](const std::exception&) {});
            calculator.UserEdit(Box::VatRate, typed);
            calculator.SetVatRate(kUntouched);
            try {
                SaveRate(calculator);
                ADD_FAILURE() << '"' << typed << "\" was saved";
            } catch (const EConvertError& failure) {
                EXPECT_EQ(std::string(failure.what()),
                          "'" + typed + "' is not a valid floating point value");
            }
            EXPECT_EQ(calculator.VatRate(), kUntouched);
            if (hadFile) {
                ExpectOnlyTheOldFile();
            } else {
                EXPECT_TRUE(Entries(directory_.Path()).empty());
            }
        }
    }
}

TEST_F(RateFileTest, ARateBeyondTheDoubleRangeFailsBeforeTheFileIsTouched) {
    WriteBytes(kRateFileName, "20\r\n");
    TypeRate("1e400");
    ASSERT_EQ(calculator_.Text(Box::VatRate), "1e400");
    EXPECT_THROW(SaveRate(calculator_), EOverflow);
    ExpectOnlyTheOldFile();
}

// ---------------------------------------------------------------------------------------------
// Saves that cannot write: one sentence that names the file and the system's reason, the old
// bytes kept, nothing left behind.

// The permission bits decide, so this holds for root as well.
TEST_F(RateFileTest, AReadOnlyFileKeepsItsContent) {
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
TEST_F(RateFileTest, AReadOnlyDirectoryKeepsTheOldFile) {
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
TEST_F(RateFileTest, ADirectoryNobodyCanWriteGetsNothing) {
    const fs::path unwritable = "/proc/self";
    if (!fs::is_directory(unwritable)) GTEST_SKIP() << "no /proc on this system";
    fs::current_path(unwritable);
    EXPECT_EQ(LoadedRate(), kUntouched);
    const std::optional<std::string> message = SaveMessage("17.5");
    ASSERT_TRUE(message.has_value());
    EXPECT_TRUE(message->starts_with("The VAT rate could not be saved to Vat.dat: ")) << *message;
    EXPECT_FALSE(fs::exists(kRateFileName));
}

TEST_F(RateFileTest, ADirectoryNamedLikeTheFileIsNotReplaced) {
    fs::create_directory(kRateFileName);
    WriteBytes(fs::path(kRateFileName) / "inside", "x");
    EXPECT_EQ(SaveMessage("17.5"), SaveFailure("Is a directory"));
    EXPECT_TRUE(fs::is_directory(kRateFileName));
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
    EXPECT_EQ(Entries(kRateFileName), std::vector<std::string>{"inside"});
}

// The steps of a replacement, as the file operations see them.
enum class Step {
    OpenRegular,
    CreateUnnamed,
    CreateNew,
    WriteAll,
    SetOwner,
    SetMode,
    FlushFile,
    Link,
    Close,
    Rename,
    FlushDirectory,
    Remove,
};

constexpr const char* kStepNames[] = {"OpenRegular", "CreateUnnamed", "CreateNew",      "WriteAll",
                                      "SetOwner",    "SetMode",       "FlushFile",      "Link",
                                      "Close",       "Rename",        "FlushDirectory", "Remove"};

// The real file operations, each call recorded; one step can be made to fail with an error number
// (`failAt`), to go to /dev/full, or to end the process there as a kill would (`killAt`).
class WatchedFileOperations : public FileOperations {
  public:
    std::optional<Step> failAt;
    int failure = EIO;
    int failuresLeft = std::numeric_limits<int>::max();  // how many calls of that step fail
    bool noUnnamedFiles = false;                         // as on a file system without them
    bool writeToFullDevice = false;
    std::optional<Step> killAt;      // ends the process once the step has been done
    std::optional<Step> killBefore;  // ends the process as the step is called

    std::vector<Step> steps;
    std::vector<std::string> created;  // the names of new files
    std::vector<std::string> removed;
    std::size_t bytesRead = 0;

    int OpenRegular(const Directory& directory, const std::string& name, bool forUpdate) override {
        Enter(Step::OpenRegular);
        return Done(Step::OpenRegular, FileOperations::OpenRegular(directory, name, forUpdate));
    }
    std::size_t Read(int file, char* buffer, std::size_t size) override {
        const std::size_t count = FileOperations::Read(file, buffer, size);
        bytesRead += count;
        return count;
    }
    int CreateUnnamed(const Directory& directory) override {
        if (noUnnamedFiles) throw std::system_error(std::make_error_code(std::errc::not_supported));
        Enter(Step::CreateUnnamed);
        return Done(Step::CreateUnnamed, FileOperations::CreateUnnamed(directory));
    }
    int CreateNew(const Directory& directory, const std::string& name) override {
        Enter(Step::CreateNew);
        const int file = FileOperations::CreateNew(directory, name);
        created.push_back(name);
        return Done(Step::CreateNew, file);
    }
    void WriteAll(int file, std::string_view bytes) override {
        Enter(Step::WriteAll);
        if (writeToFullDevice) {
#ifndef _WIN32
            // The new file is there, as on a full disk, and its bytes go to a device that is
            // always full: the write fails with "No space left on device".
            const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
            if (full < 0) throw std::system_error(errno, std::generic_category(), "/dev/full");
            try {
                FileOperations::WriteAll(full, bytes);
            } catch (...) {
                close(full);
                throw;
            }
            close(full);
#endif
        }
        FileOperations::WriteAll(file, bytes);
        Done(Step::WriteAll);
    }
    void SetOwner(int file, std::uint32_t owner, std::uint32_t group) override {
        Enter(Step::SetOwner);
        FileOperations::SetOwner(file, owner, group);
        Done(Step::SetOwner);
    }
    void SetMode(int file, std::uint32_t mode) override {
        Enter(Step::SetMode);
        FileOperations::SetMode(file, mode);
        Done(Step::SetMode);
    }
    void FlushFile(int file) override {
        Enter(Step::FlushFile);
        FileOperations::FlushFile(file);
        Done(Step::FlushFile);
    }
    void Link(int file, const Directory& directory, const std::string& name) override {
        Enter(Step::Link);
        FileOperations::Link(file, directory, name);
        created.push_back(name);
        Done(Step::Link);
    }
    void Close(int file) override {
        // The file is closed whatever happens, as the system does when its close fails.
        FileOperations::Close(file);
        Enter(Step::Close);
        Done(Step::Close);
    }
    // A rename in any of its forms is the one step that puts the new file in place.
    void Rename(const Directory& directory, const std::string& from,
                const std::string& to) override {
        Enter(Step::Rename);
        FileOperations::Rename(directory, from, to);
        Done(Step::Rename);
    }
    void RenameNoReplace(const Directory& directory, const std::string& from,
                         const std::string& to) override {
        Enter(Step::Rename);
        FileOperations::RenameNoReplace(directory, from, to);
        Done(Step::Rename);
    }
    void Exchange(const Directory& directory, const std::string& from,
                  const std::string& to) override {
        Enter(Step::Rename);
        FileOperations::Exchange(directory, from, to);
        Done(Step::Rename);
    }
    void Replace(const Directory& directory, const std::string& from, const std::string& to,
                 const Entry& old) override {
        Enter(Step::Rename);
        FileOperations::Replace(directory, from, to, old);
        Done(Step::Rename);
    }
    void FlushDirectory(const Directory& directory) override {
        Enter(Step::FlushDirectory);
        FileOperations::FlushDirectory(directory);
        Done(Step::FlushDirectory);
    }
    std::error_code Remove(const Directory& directory, const std::string& name) noexcept override {
        steps.push_back(Step::Remove);
        removed.push_back(name);
        return FileOperations::Remove(directory, name);
    }

    // The position of a step's first call; steps.size() when it was not called.
    std::size_t Position(Step step) const {
        return static_cast<std::size_t>(std::find(steps.begin(), steps.end(), step) -
                                        steps.begin());
    }
    // The position of a step's last call; steps.size() when it was not called.
    std::size_t LastPosition(Step step) const {
        const auto last = std::find(steps.rbegin(), steps.rend(), step);
        return last == steps.rend() ? steps.size()
                                    : static_cast<std::size_t>(steps.rend() - last - 1);
    }
    std::string Trace() const {
        std::string trace;
        for (const Step step : steps)
            trace += std::string(kStepNames[static_cast<int>(step)]) + " ";
        return trace;
    }

  private:
    void Enter(Step step) {
        steps.push_back(step);
#ifndef _WIN32
        if (killBefore == step) kill(getpid(), SIGKILL);
#endif
        if (failAt == step && failuresLeft > 0) {
            --failuresLeft;
            throw std::system_error(failure, std::generic_category(),
                                    kStepNames[static_cast<int>(step)]);
        }
    }
    void Done(Step step) {
#ifndef _WIN32
        if (killAt == step) kill(getpid(), SIGKILL);
#else
        static_cast<void>(step);
#endif
    }
    int Done(Step step, int file) {
        Done(step);
        return file;
    }
};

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
        WatchedFileOperations files;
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
TEST_F(RateFileTest, AFailedFlushOfTheDirectoryIsReportedAfterTheRename) {
    WriteBytes(kRateFileName, "20\r\n");
    WatchedFileOperations files;
    files.failAt = Step::FlushDirectory;
    EXPECT_EQ(SaveMessage("17.5", files),
              "The VAT rate was saved to Vat.dat, but the folder could not be put on the disk, so a "
              "power cut might still undo it.");
    ExpectOnlyTheOldFile("17.5\r\n");
}

// ---------------------------------------------------------------------------------------------
// How the replacement is made

TEST_F(RateFileTest, TheBytesReachTheDiskBeforeTheRenameAndTheDirectoryAfterIt) {
    for (const bool unnamedFiles : {true, false}) {
        WriteBytes(kRateFileName, "20\r\n");
        WatchedFileOperations files;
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
TEST_F(RateFileTest, TheNewFileHasNoNameUntilItIsWholeWhereTheFileSystemAllows) {
    WatchedFileOperations files;
    ASSERT_EQ(SaveMessage("17.5", files), std::nullopt);
    if (files.Position(Step::CreateUnnamed) == files.steps.size() ||
        files.Position(Step::CreateNew) < files.steps.size())
        GTEST_SKIP() << "this file system has no unnamed files: " << files.Trace();
    EXPECT_LT(files.Position(Step::FlushFile), files.Position(Step::Link)) << files.Trace();
    ASSERT_EQ(files.created.size(), 1u);
    EXPECT_TRUE(IsNewFileName(files.created[0], kRateFileName)) << files.created[0];
    ExpectOnlyTheOldFile("17.5\r\n");
}

TEST_F(RateFileTest, ANamedNewFileIsWrittenBesideTheOldOneUnderARandomName) {
    WriteBytes(kRateFileName, "20\r\n");
    WatchedFileOperations files;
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

TEST_F(RateFileTest, ATakenNameIsDrawnAgainUpToThreeTimes) {
    for (const int taken : {1, 2, 3}) {
        WriteBytes(kRateFileName, "20\r\n");
        WatchedFileOperations files;
        files.noUnnamedFiles = true;
        files.failAt = Step::CreateNew;
        files.failure = EEXIST;
        files.failuresLeft = taken;
        const std::optional<std::string> message = SaveMessage("17.5", files);
        EXPECT_EQ(std::count(files.steps.begin(), files.steps.end(), Step::CreateNew),
                  std::min(taken + 1, 3));
        if (taken < 3) {
            EXPECT_EQ(message, std::nullopt);
            ExpectOnlyTheOldFile("17.5\r\n");
        } else {
            EXPECT_EQ(message, SaveFailure("File exists"));
            ExpectOnlyTheOldFile();
        }
    }
}

TEST_F(RateFileTest, AnotherFailureToCreateIsNotRetried) {
    WatchedFileOperations files;
    files.noUnnamedFiles = true;
    files.failAt = Step::CreateNew;
    files.failure = EACCES;
    EXPECT_EQ(SaveMessage("17.5", files), SaveFailure("Permission denied"));
    EXPECT_EQ(std::count(files.steps.begin(), files.steps.end(), Step::CreateNew), 1);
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
TEST_F(RateFileTest, TheOldFilesPermissionsCarryOverWithoutSpecialOrExecuteBits) {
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
        WatchedFileOperations files;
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

// Makes every file in the working directory but the rate file look a little over a minute old.
void AgeNewFiles() {
    for (const std::string& name : Entries(".")) {
        if (name != kRateFileName)
            fs::last_write_time(name, fs::file_time_type::clock::now() - std::chrono::seconds(61));
    }
}
#endif

TEST_F(RateFileTest, AKilledSaveLeavesNothingTheNextSaveDoesNotRemove) {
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
        SCOPED_TRACE(std::string(c.before ? "before " : "after ") +
                     kStepNames[static_cast<int>(c.step)] +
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
        WatchedFileOperations files;
        files.noUnnamedFiles = !c.unnamedFiles;
        ASSERT_EQ(SaveMessage("18.5", files), std::nullopt);
        EXPECT_EQ(Entries(".").size(), left.size());
        AgeNewFiles();
        ASSERT_EQ(SaveMessage("19.5", files), std::nullopt);
        ExpectOnlyTheOldFile("19.5\r\n");
    }
#endif
}

TEST_F(RateFileTest, OnlyTheProgramsOwnStaleNewFilesAreRemoved) {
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

// ---------------------------------------------------------------------------------------------
// Links: only the user's own are followed.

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

// The attack: in a shared sticky folder, another user plants Vat.dat as a link to a file of the
// user's that the user's program would otherwise read and replace.
TEST_F(RateFileTest, ALinkPlantedByAnotherUserIsNeitherReadNorFollowedNorReplaced) {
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
        EXPECT_EQ(SaveMessage("17.5"), SaveFailure("A symbolic link that belongs to another user"));
        EXPECT_TRUE(fs::is_symlink(kRateFileName));
        EXPECT_EQ(fs::read_symlink(kRateFileName), target);
        EXPECT_EQ(Entries("."), std::vector<std::string>{kRateFileName});
        fs::current_path(directory_.Path());
        EXPECT_EQ(ReadBytes(secret), "20\r\n");
        EXPECT_EQ(Entries("private"), std::vector<std::string>{"secret"});
    }
#endif
}

// ---------------------------------------------------------------------------------------------
// Owners: a replaced file keeps its owner and group.

TEST_F(RateFileTest, AnotherUsersFileReplacedByRootKeepsItsOwnerAndGroup) {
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

// Another user's file: the user's own may go without its group (UsersOwnFileInAForeignGroup below).
TEST_F(RateFileTest, WhereTheOwnerCannotBeKeptTheOldFileStays) {
#ifdef _WIN32
    GTEST_SKIP() << "no owners of this kind on Windows";
#else
    if (geteuid() != 0) GTEST_SKIP() << "giving the file to another user needs root";
    WriteBytes(kRateFileName, "20\r\n");
    ASSERT_EQ(chown(kRateFileName, 65534, 65534), 0);
    WatchedFileOperations files;
    files.failAt = Step::SetOwner;
    files.failure = EPERM;
    EXPECT_EQ(SaveMessage("17.5", files), SaveFailure("Operation not permitted"));
    ExpectOnlyTheOldFile();
#endif
}

// A user who may write another user's file, in a folder where the user may create files, would take
// the file over by the rename: its owner cannot be kept, so the file stays.
TEST_F(RateFileTest, AUserWhoMayWriteAnotherUsersFileDoesNotTakeItOver) {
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

TEST_F(RateFileTest, APipeASocketOrADeviceIsNoRateFileAndIsNotReplaced) {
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
        WatchedFileOperations files;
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
// The working directory

TEST_F(RateFileTest, LoadAndSaveUseTheWorkingDirectoryAndNothingElse) {
    const fs::path started = directory_.Previous() / kRateFileName;
    const bool startedHadFile = fs::exists(started);
    const std::string startedBytes = startedHadFile ? ReadBytes(started) : "";

    WriteBytes(kRateFileName, "20\r\n");
    fs::create_directory("other");
    WriteBytes("other/Vat.dat", "5\r\n");

    LoadRate(calculator_);
    EXPECT_EQ(calculator_.VatRate(), 20);
    TypeRate("17.5");
    SaveRate(calculator_);
    EXPECT_EQ(ReadBytes(directory_.Path() / kRateFileName), "17.5\r\n");
    EXPECT_EQ(ReadBytes(directory_.Path() / "other" / kRateFileName), "5\r\n");

    fs::current_path("other");
    LoadRate(calculator_);
    EXPECT_EQ(calculator_.VatRate(), 5);
    TypeRate("7.5");
    SaveRate(calculator_);
    EXPECT_EQ(ReadBytes(directory_.Path() / "other" / kRateFileName), "7.5\r\n");
    EXPECT_EQ(ReadBytes(directory_.Path() / kRateFileName), "17.5\r\n");
    EXPECT_EQ(Entries(directory_.Path() / "other"), std::vector<std::string>{kRateFileName});
    EXPECT_EQ(Entries(directory_.Path()), (std::vector<std::string>{kRateFileName, "other"}));

    EXPECT_EQ(fs::exists(started), startedHadFile);
    if (startedHadFile) {
        EXPECT_EQ(ReadBytes(started), startedBytes);
    }
}

TEST(TemporaryWorkingDirectory, RestoresTheWorkingDirectoryAndRemovesEvenReadOnlyParts) {
    const fs::path before = fs::current_path();
    fs::path inside;
    {
        TemporaryWorkingDirectory directory;
        inside = fs::current_path();
        EXPECT_EQ(inside, directory.Path());
        fs::create_directory("locked");
        WriteBytes("locked/file", "x");
        fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
        fs::permissions(inside, fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(inside));
}

// ---------------------------------------------------------------------------------------------
// Hostile files: 50 MB cost no more than their first number, counted in bytes read.

constexpr std::size_t k50MB = 50u * 1024 * 1024;

struct HostileCase {
    std::string name;
    std::function<char(std::size_t)> byteAt;
    std::size_t mostBytesRead;
};

class HostileFileTest : public RateFileTest, public testing::WithParamInterface<HostileCase> {};

TEST_P(HostileFileTest, IsReadOnlyAsFarAsItsFirstNumber) {
    testing_support::WriteGeneratedFile(kRateFileName, k50MB, GetParam().byteAt);
    WatchedFileOperations files;
    EXPECT_EQ(LoadedRate(files), kUntouched);
    EXPECT_GT(files.bytesRead, 0u);
    EXPECT_LE(files.bytesRead, GetParam().mostBytesRead);
}

// The file is read in pieces of 4 KiB.
INSTANTIATE_TEST_SUITE_P(
    FiftyMegabytes, HostileFileTest,
    testing::Values(
        // More than 5132 digits: the read stops at digit 5133, in the second piece.
        HostileCase{"digits", [](std::size_t i) { return static_cast<char>('1' + i % 9); },
                    2 * 4096},
        // Stops at the first byte that does not fit, in the first piece.
        HostileCase{"binary",
                    [](std::size_t i) {
                        return static_cast<char>(std::minstd_rand(static_cast<unsigned>(i))() |
                                                 0x80);
                    },
                    4096},
        // White space before the number counts toward the byte limit: the number at the end of
        // the file is never reached.
        HostileCase{"white_space_then_a_number",
                    [](std::size_t i) {
                        const std::string_view number = "17.5\r\n";
                        const std::size_t numberAt = k50MB - number.size();
                        return i >= numberAt ? number[i - numberAt] : i % 2 ? ' ' : '\r';
                    },
                    kRateByteLimit + 4096}),
    [](const auto& testCase) { return testCase.param.name; });

// ---------------------------------------------------------------------------------------------
// A named new file is the user's alone until it is whole.

// The new file's permission bits as each step of its writing finds them.
class ModeWatchingFileOperations : public WatchedFileOperations {
  public:
    std::vector<std::uint32_t> modesWhileWriting;
    void WriteAll(int file, std::string_view bytes) override {
        modesWhileWriting.push_back(ModeOf(file));
        WatchedFileOperations::WriteAll(file, bytes);
    }
    void FlushFile(int file) override {
        if (Position(Step::SetMode) == steps.size()) modesWhileWriting.push_back(ModeOf(file));
        WatchedFileOperations::FlushFile(file);
    }
};

TEST_F(RateFileTest, ANamedNewFileIsPrivateWhateverTheUmaskUntilItIsOnTheDisk) {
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
        ModeWatchingFileOperations files;
        EXPECT_EQ(SaveMessage("17.5", files), std::nullopt);
        EXPECT_EQ(files.modesWhileWriting, (std::vector<std::uint32_t>{0600, 0600}))
            << files.Trace();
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
        ModeWatchingFileOperations files;
        files.noUnnamedFiles = true;
        EXPECT_EQ(SaveMessage("17.5", files), std::nullopt);
        EXPECT_EQ(files.modesWhileWriting, (std::vector<std::uint32_t>{0600, 0600}))
            << files.Trace();
        struct stat status {};
        ASSERT_EQ(stat(kRateFileName, &status), 0);
        // With umask 0, the default mode of a new file is 0666.
        EXPECT_EQ(status.st_mode & 07777, 0666u);
        ExpectOnlyTheOldFile("17.5\r\n");
    }
    umask(umaskBefore);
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
TEST_F(RateFileTest, AnotherUserWatchingTheFolderCannotOpenANamedNewFile) {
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
            WatchedFileOperations files;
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

// ---------------------------------------------------------------------------------------------
// Every link on the way is the user's own, a directory's as well as the file's.

TEST_F(RateFileTest, TheUsersLinkThroughAnotherUsersFolderLinkIsNotFollowed) {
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
    EXPECT_EQ(SaveMessage("17.5"), SaveFailure("A symbolic link that belongs to another user"));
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

// ---------------------------------------------------------------------------------------------
// File systems without modes, and systems without /proc.

// A file system that refuses every mode change with `refusal` and gives every file `fixedMode`.
class NoModesFileOperations : public WatchedFileOperations {
  public:
    int refusal = ENOSYS;
    std::uint32_t fixedMode = 0644;
    void SetMode(int, std::uint32_t) override {
        steps.push_back(Step::SetMode);
        throw std::system_error(refusal, std::generic_category(), "fchmod");
    }
    std::uint32_t ModeOf(int) override { return fixedMode; }
};

TEST_F(RateFileTest, WhereModesCannotChangeTheSaveGoesOnIfTheModeIsTheOneWanted) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no permission bits of this kind";
#endif
    struct ModesCase {
        int refusal;
        std::uint32_t fixedMode;
        std::optional<std::string> reason;  // nothing: saved
    };
    for (const ModesCase& c :
         {ModesCase{ENOSYS, 0644, std::nullopt}, ModesCase{EOPNOTSUPP, 0644, std::nullopt},
          ModesCase{EPERM, 0644, std::nullopt},
          ModesCase{ENOSYS, 0755, "Function not implemented"},
          ModesCase{EPERM, 0600, "Operation not permitted"},
          // Any other refusal is a failure, whatever the mode.
          ModesCase{EIO, 0644, "Input/output error"}}) {
        SCOPED_TRACE(std::to_string(c.refusal) + " " + std::to_string(c.fixedMode));
        WriteBytes(kRateFileName, "20\r\n");
#ifndef _WIN32
        ASSERT_EQ(chmod(kRateFileName, 0644), 0);
#endif
        for (const bool unnamedFiles : {true, false}) {
            NoModesFileOperations files;
            files.refusal = c.refusal;
            files.fixedMode = c.fixedMode;
            files.noUnnamedFiles = !unnamedFiles;
            const std::optional<std::string> message = SaveMessage("17.5", files);
            if (c.reason) {
                EXPECT_EQ(message, SaveFailure(*c.reason)) << files.Trace();
                ExpectOnlyTheOldFile();
            } else {
                EXPECT_EQ(message, std::nullopt) << files.Trace();
                ExpectOnlyTheOldFile("17.5\r\n");
                WriteBytes(kRateFileName, "20\r\n");
            }
        }
    }
}

// Without /proc an unnamed file cannot be linked in (linkat through /proc/self/fd finds nothing):
// the save writes a named one instead.
class NoProcFileOperations : public WatchedFileOperations {
  public:
    void Link(int, const Directory&, const std::string&) override {
        steps.push_back(Step::Link);
        throw std::system_error(ENOENT, std::generic_category(), "linkat");
    }
};

TEST_F(RateFileTest, WithoutProcTheSaveTakesANamedNewFile) {
    for (const bool oldFile : {true, false}) {
        fs::remove(kRateFileName);
        if (oldFile) WriteBytes(kRateFileName, "20\r\n");
        NoProcFileOperations files;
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

// Once for real: bindfs, a FUSE file system, here with modes and owners that cannot change (every
// file 0644), no unnamed files and no renameat2 flags, as a vfat or network mount may have.
TEST_F(RateFileTest, AFuseFileSystemWithoutModeChangesIsSavedTo) {
#ifdef _WIN32
    GTEST_SKIP() << "no FUSE on Windows";
#else
    if (std::system("command -v bindfs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bindfs is not installed (scripts/install-deps.sh installs it)";
    fs::create_directory("disk");
    fs::create_directory("mount");
    WriteBytes("disk/Vat.dat", "20\r\n");
    ASSERT_EQ(chmod("disk/Vat.dat", 0644), 0);
    if (std::system("bindfs --chmod-deny --chown-deny -p 0644,a+D disk mount 2>bindfs.log") != 0) {
        GTEST_SKIP() << "FUSE cannot be mounted here (bindfs: " << ReadBytes("bindfs.log")
                     << "); needs /dev/fuse and root";
    }
    fs::current_path("mount");
    std::optional<double> loaded;
    std::optional<std::string> message;
    std::string trace;
    {
        WatchedFileOperations files;
        loaded = LoadedRate(files);
        message = SaveMessage("17.5", files);
        trace = files.Trace();
    }
    const std::vector<std::string> entries = Entries(".");
    fs::current_path(directory_.Path());
    ASSERT_EQ(std::system("fusermount -u mount || umount mount"), 0);
    EXPECT_EQ(loaded, 20);
    EXPECT_EQ(message, std::nullopt) << trace;
    EXPECT_EQ(entries, std::vector<std::string>{kRateFileName});
    EXPECT_EQ(ReadBytes("disk/Vat.dat"), "17.5\r\n");
    EXPECT_EQ(Entries("disk"), std::vector<std::string>{kRateFileName});
#endif
}

// ---------------------------------------------------------------------------------------------
// The name is the one looked at when the new file takes it.

#ifndef _WIN32
enum class Swap { Link, Pipe, File };

// Just before the rename, something else takes the file's name, as another user who may write the
// folder could do after the save looked. `exchange` false: as on a file system without renameat2's
// flags.
class SwappingFileOperations : public WatchedFileOperations {
  public:
    Swap swap = Swap::Link;
    bool exchange = true;
    bool swapped = false;
    void RenameNoReplace(const Directory& directory, const std::string& from,
                         const std::string& to) override {
        SwapIn();
        if (!exchange) throw std::system_error(std::make_error_code(std::errc::not_supported));
        WatchedFileOperations::RenameNoReplace(directory, from, to);
    }
    void Exchange(const Directory& directory, const std::string& from,
                  const std::string& to) override {
        SwapIn();
        if (!exchange) throw std::system_error(std::make_error_code(std::errc::not_supported));
        WatchedFileOperations::Exchange(directory, from, to);
    }

  private:
    void SwapIn() {
        if (swapped) return;
        swapped = true;
        if (swap != Swap::File) fs::remove(kRateFileName);
        switch (swap) {
            case Swap::Link:
                fs::create_symlink("victim", kRateFileName);
                break;
            case Swap::Pipe:
                if (mkfifo(kRateFileName, 0666) != 0) throw std::runtime_error("mkfifo");
                break;
            case Swap::File:
                // Written before the old file goes, so that it cannot reuse the old one's inode.
                WriteBytes("other", "5\r\n");
                fs::rename("other", kRateFileName);
                break;
        }
    }
};
#endif

TEST_F(RateFileTest, WhatTookTheNameAfterTheLookIsNotReplaced) {
#ifdef _WIN32
    GTEST_SKIP() << "no links or pipes to swap in on Windows";
#else
    for (const bool exchange : {true, false}) {
        for (const bool oldFile : {true, false}) {
            for (const Swap swap : {Swap::Link, Swap::Pipe, Swap::File}) {
                SCOPED_TRACE(std::string(exchange ? "renameat2" : "plain rename") +
                             (oldFile ? ", an old file" : ", no old file") + ", swapped in: " +
                             std::to_string(static_cast<int>(swap)));
                for (const std::string& entry : Entries(".")) fs::remove(entry);
                WriteBytes("victim", "20\r\n");
                if (oldFile) WriteBytes(kRateFileName, "20\r\n");
                SwappingFileOperations files;
                files.swap = swap;
                files.exchange = exchange;
                EXPECT_EQ(SaveMessage("17.5", files),
                          SaveFailure(
                              "the file was replaced by something else while it was being saved"))
                    << files.Trace();
                const fs::file_status status = fs::symlink_status(kRateFileName);
                switch (swap) {
                    case Swap::Link:
                        EXPECT_TRUE(fs::is_symlink(status));
                        break;
                    case Swap::Pipe:
                        EXPECT_TRUE(fs::is_fifo(status));
                        break;
                    case Swap::File:
                        EXPECT_EQ(ReadBytes(kRateFileName), "5\r\n");
                        break;
                }
                EXPECT_EQ(ReadBytes("victim"), "20\r\n");
                EXPECT_EQ(Entries("."), (std::vector<std::string>{kRateFileName, "victim"}));
            }
        }
    }
#endif
}

// A folder that only lets names be added would collect a new file at every failed save.
class AppendOnlyFileOperations : public WatchedFileOperations {
  public:
    DirectoryState StateOf(const Directory&) override {
        DirectoryState state;
        state.appendOnly = true;
        return state;
    }
};

TEST_F(RateFileTest, AnAppendOnlyFolderGetsNoNewFile) {
    WriteBytes(kRateFileName, "20\r\n");
    for (const bool unnamedFiles : {true, false}) {
        AppendOnlyFileOperations files;
        files.noUnnamedFiles = !unnamedFiles;
        EXPECT_EQ(SaveMessage("17.5", files),
                  SaveFailure(
                      "the folder is append-only, so a new file could never be removed from it"));
        EXPECT_EQ(files.Position(Step::CreateUnnamed), files.steps.size()) << files.Trace();
        EXPECT_EQ(files.Position(Step::CreateNew), files.steps.size()) << files.Trace();
        ExpectOnlyTheOldFile();
    }
}

TEST_F(RateFileTest, AnAppendOnlyFolderIsFoundForReal) {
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
    EXPECT_EQ(message,
              SaveFailure("the folder is append-only, so a new file could never be removed from it"));
    EXPECT_EQ(entries, std::vector<std::string>{kRateFileName});
    EXPECT_EQ(ReadBytes("log/Vat.dat"), "20\r\n");
#endif
}

TEST_F(RateFileTest, ARemovedWorkingFolderIsNamedAsTheReason) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not remove a process's working folder";
#else
    for (const bool unnamedFiles : {true, false}) {
        fs::create_directory("gone");
        WriteBytes("gone/Vat.dat", "20\r\n");
        fs::current_path("gone");
        fs::remove_all(directory_.Path() / "gone");
        WatchedFileOperations files;
        files.noUnnamedFiles = !unnamedFiles;
        const std::optional<std::string> message = SaveMessage("17.5", files);
        fs::current_path(directory_.Path());
        EXPECT_EQ(message, SaveFailure("the folder no longer exists")) << files.Trace();
        EXPECT_TRUE(Entries(".").empty());
    }
#endif
}

// ---------------------------------------------------------------------------------------------
// What the save does for the user's own file in a foreign group, a mode the file system does not
// keep, root's links on the way, and the failures that come after the new file has the name.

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

// Only root may give a file a group that the user is not in: the user's own file in such a group
// refuses SetOwner with EPERM, any other failure (`refusal`) is the system's.
class ForeignGroupFileOperations : public WatchedFileOperations {
  public:
    int refusal = EPERM;
    void SetOwner(int file, std::uint32_t owner, std::uint32_t group) override {
#ifndef _WIN32
        if (group != getegid()) {
            steps.push_back(Step::SetOwner);
            throw std::system_error(refusal, std::generic_category(), "fchown");
        }
#endif
        WatchedFileOperations::SetOwner(file, owner, group);
    }
};

TEST_F(RateFileTest, TheUsersOwnFileInAGroupTheUserIsNotInIsSavedWithTheUsersGroup) {
#ifdef _WIN32
    GTEST_SKIP() << "no owners of this kind on Windows";
#else
    if (geteuid() != 0) GTEST_SKIP() << "giving the file another group needs root";
    struct GroupCase {
        int refusal;
        std::optional<std::string> reason;  // nothing: saved
    };
    for (const GroupCase& c :
         {GroupCase{EPERM, std::nullopt}, GroupCase{EIO, "Input/output error"}}) {
        for (const bool unnamedFiles : {true, false}) {
            SCOPED_TRACE(std::to_string(c.refusal) + (unnamedFiles ? ", unnamed" : ", named"));
            WriteBytes(kRateFileName, "20\r\n");
            ASSERT_EQ(chown(kRateFileName, geteuid(), 65534), 0);
            ASSERT_EQ(chmod(kRateFileName, 02764), 0);
            ForeignGroupFileOperations files;
            files.refusal = c.refusal;
            files.noUnnamedFiles = !unnamedFiles;
            EXPECT_EQ(SaveMessage("17.5", files), c.reason ? SaveFailure(*c.reason) : c.reason)
                << files.Trace();
            struct stat status {};
            ASSERT_EQ(stat(kRateFileName, &status), 0);
            if (c.reason) {
                ExpectOnlyTheOldFile();
                EXPECT_EQ(status.st_gid, 65534u);
            } else {
                ExpectOnlyTheOldFile("17.5\r\n");
                EXPECT_EQ(status.st_uid, geteuid());
                EXPECT_EQ(status.st_gid, getegid());
                EXPECT_EQ(status.st_mode & 07777, 0664u);
            }
        }
    }
#endif
}

// For real, as an edit with sudo followed by chown leaves it: the user's file, group root.
TEST_F(RateFileTest, TheUsersOwnFileInGroupRootIsSavedForReal) {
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

// A file system that takes every mode change and then shows `shown` (as some FUSE ones do).
class ModeShownFileOperations : public WatchedFileOperations {
  public:
    std::uint32_t shown = 0644;
    std::uint32_t ModeOf(int) override { return shown; }
};

TEST_F(RateFileTest, ANewFileLeftWiderThanTheOldOneFailsTheSave) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows files have no permission bits of this kind";
#else
    struct ShownCase {
        mode_t old;
        std::uint32_t shown;
        bool saved;
    };
    for (const ShownCase& c :
         {ShownCase{0644, 0644, true}, ShownCase{0644, 0600, true}, ShownCase{0644, 0646, false},
          ShownCase{0600, 0644, false}, ShownCase{0644, 04644, false}, ShownCase{0640, 0660, false},
          ShownCase{0755, 0755, false}}) {
        for (const bool unnamedFiles : {true, false}) {
            SCOPED_TRACE(std::to_string(c.old) + " shown as " + std::to_string(c.shown) +
                         (unnamedFiles ? ", unnamed" : ", named"));
            WriteBytes(kRateFileName, "20\r\n");
            ASSERT_EQ(chmod(kRateFileName, c.old), 0);
            ModeShownFileOperations files;
            files.shown = c.shown;
            files.noUnnamedFiles = !unnamedFiles;
            const std::optional<std::string> message = SaveMessage("17.5", files);
            if (c.saved) {
                EXPECT_EQ(message, std::nullopt) << files.Trace();
                ExpectOnlyTheOldFile("17.5\r\n");
            } else {
                EXPECT_EQ(message,
                          SaveFailure("the file system did not keep the file's permissions"))
                    << files.Trace();
                ExpectOnlyTheOldFile();
                EXPECT_EQ(files.removed, files.created);
            }
        }
    }
#endif
}

// For real: bindfs makes every new file 0666 and takes every mode change without making it.
TEST_F(RateFileTest, AFuseFileSystemThatIgnoresModeChangesFailsTheSave) {
#ifdef _WIN32
    GTEST_SKIP() << "no FUSE on Windows";
#else
    if (std::system("command -v bindfs >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bindfs is not installed (scripts/install-deps.sh installs it)";
    fs::create_directory("disk");
    fs::create_directory("mount");
    WriteBytes("disk/Vat.dat", "20\r\n");
    ASSERT_EQ(chmod("disk/Vat.dat", 0644), 0);
    if (std::system("bindfs --chmod-ignore --create-with-perms=0666 disk mount 2>bindfs.log") !=
        0) {
        GTEST_SKIP() << "FUSE cannot be mounted here (bindfs: " << ReadBytes("bindfs.log")
                     << "); needs /dev/fuse and root";
    }
    fs::current_path("mount");
    const std::optional<std::string> message = SaveMessage("17.5");
    const std::vector<std::string> entries = Entries(".");
    fs::current_path(directory_.Path());
    ASSERT_EQ(std::system("fusermount -u mount || umount mount"), 0);
    EXPECT_EQ(message, SaveFailure("the file system did not keep the file's permissions"));
    EXPECT_EQ(entries, std::vector<std::string>{kRateFileName});
    EXPECT_EQ(ReadBytes("disk/Vat.dat"), "20\r\n");
#endif
}

// Every link shows as belonging to `linkOwner`, not to the user.
class LinkOwnerFileOperations : public WatchedFileOperations {
  public:
    std::uint32_t linkOwner = 0;
    Entry Look(const Directory& directory, const std::string& name) override {
        Entry entry = WatchedFileOperations::Look(directory, name);
        if (entry.kind == EntryKind::Link) {
            entry.ownedByUser = false;
            entry.owner = linkOwner;
        }
        return entry;
    }
};

TEST_F(RateFileLinkTest, RootsLinksOnTheWayAreFollowedAndNoOtherUsers) {
    fs::create_directory("real");
    WriteBytes("real/Vat.dat", "20\r\n");
    fs::create_symlink("real", "run");
    fs::create_symlink("run/Vat.dat", kRateFileName);
    for (const std::uint32_t owner : {0u, 1u, 65534u}) {
        SCOPED_TRACE(owner);
        LinkOwnerFileOperations files;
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
            EXPECT_EQ(message, SaveFailure("A symbolic link that belongs to another user"));
            EXPECT_EQ(ReadBytes("real/Vat.dat"), "20\r\n");
        }
        EXPECT_EQ(Entries("real"), std::vector<std::string>{kRateFileName});
    }
}

// For real, as a user: the user's own link leads through a link of root's ("dir" -> "real", as
// /var/run -> /run), which is followed; made another user's, it is not.
TEST_F(RateFileTest, RootsLinkOnTheWayIsFollowedForReal) {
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
         {OwnerCase{0, std::nullopt},
          OwnerCase{1, SaveFailure("A symbolic link that belongs to another user")}}) {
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

// What the swap took out cannot be looked at (`lookFailure`), or the old file it took out cannot be
// removed (`removeFailure`).
class AfterTheSwapFileOperations : public WatchedFileOperations {
  public:
    int lookFailure = 0;
    int removeFailure = 0;
    Entry Look(const Directory& directory, const std::string& name) override {
        if (lookFailure != 0 && Swapped() && IsNewFileName(name, kRateFileName))
            throw std::system_error(lookFailure, std::generic_category(), "look");
        return WatchedFileOperations::Look(directory, name);
    }
    void Exchange(const Directory& directory, const std::string& from,
                  const std::string& to) override {
        WatchedFileOperations::Exchange(directory, from, to);
        swapped_ = true;
    }
    std::error_code Remove(const Directory& directory, const std::string& name) noexcept override {
        if (removeFailure != 0 && Swapped()) {
            steps.push_back(Step::Remove);
            return {removeFailure, std::generic_category()};
        }
        return WatchedFileOperations::Remove(directory, name);
    }

    // The file system swapped two names.
    bool Swapped() const { return swapped_; }

  private:
    bool swapped_ = false;
};

TEST_F(RateFileTest, ACheckAfterTheSwapThatFailsSaysWhyAndSwapsBack) {
    WriteBytes(kRateFileName, "20\r\n");
    for (const bool unnamedFiles : {true, false}) {
        AfterTheSwapFileOperations files;
        files.lookFailure = EMFILE;
        files.noUnnamedFiles = !unnamedFiles;
        const std::optional<std::string> message = SaveMessage("17.5", files);
        if (!files.Swapped()) GTEST_SKIP() << "this file system cannot swap two names";
        EXPECT_EQ(message, SaveFailure("Too many open files")) << files.Trace();
        ExpectOnlyTheOldFile();
    }
}

TEST_F(RateFileTest, AnOldFileThatCouldNotBeRemovedIsReportedAndRemovedByALaterSave) {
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
        AfterTheSwapFileOperations files;
        files.removeFailure = EIO;
        const std::optional<std::string> message = SaveMessage("17.5", files);
        if (!files.Swapped()) GTEST_SKIP() << "this file system cannot swap two names";
        EXPECT_EQ(message, "The VAT rate was saved to Vat.dat, but the old file could not be "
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

// The working folder's file system unmounted lazily (umount -l) while the program runs: a save
// there would go into a file system that vanishes with the program.
class UnmountedFileOperations : public WatchedFileOperations {
  public:
    DirectoryState StateOf(const Directory&) override {
        DirectoryState state;
        state.unmounted = true;
        return state;
    }
};

TEST_F(RateFileTest, AnUnmountedFolderGetsNoNewFile) {
    WriteBytes(kRateFileName, "20\r\n");
    UnmountedFileOperations files;
    EXPECT_EQ(SaveMessage("17.5", files), SaveFailure("the folder is no longer mounted"));
    EXPECT_TRUE(files.created.empty()) << files.Trace();
    ExpectOnlyTheOldFile();
}

TEST_F(RateFileTest, AnUnmountedWorkingFolderIsFoundForReal) {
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
    std::vector<std::optional<std::string>> messages;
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

#ifdef _WIN32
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
#endif

TEST_F(RateFileTest, AFileHeldWithoutSharingForAMomentIsWaitedFor) {
#ifndef _WIN32
    GTEST_SKIP() << "a sharing violation is Windows' own";
#else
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
#endif
}


// ---------------------------------------------------------------------------------------------
// Windows: access lists, attributes and owners as Windows has them.

#ifdef _WIN32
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
class AccessWatchingFileOperations : public WatchedFileOperations {
  public:
    std::vector<std::string> allowedWhileWriting;
    DWORD otherOpenError = ERROR_SUCCESS;
    void WriteAll(int file, std::string_view bytes) override {
        allowedWhileWriting = AllowedOn(created.back());
        const HANDLE other = CreateFileW(fs::path(created.back()).c_str(), GENERIC_READ,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                         nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        otherOpenError = other == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
        if (other != INVALID_HANDLE_VALUE) CloseHandle(other);
        WatchedFileOperations::WriteAll(file, bytes);
    }
};

// A Public or shared folder lets other users open what is made in it: the new file lets nobody but
// the user in (SYSTEM aside, which may open anything anyway) until it is whole.
TEST_F(RateFileTest, WindowsTheNewFileIsTheUsersAloneWhileItIsWritten) {
    for (const bool oldFile : {true, false}) {
        SCOPED_TRACE(oldFile ? "an old file" : "no old file");
        fs::remove(kRateFileName);
        if (oldFile) WriteBytes(kRateFileName, "20\r\n");
        AccessWatchingFileOperations files;
        ASSERT_EQ(SaveMessage("17.5", files), std::nullopt) << files.Trace();
        const std::string system = "S-1-5-18";
        EXPECT_EQ(std::count(files.allowedWhileWriting.begin(), files.allowedWhileWriting.end(),
                             UserSid()),
                  1);
        for (const std::string& sid : files.allowedWhileWriting)
            EXPECT_TRUE(sid == UserSid() || sid == system) << sid << " may open the new file";
        EXPECT_EQ(files.otherOpenError, static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        ExpectOnlyTheOldFile("17.5\r\n");
    }
}

// Once it has the name, the file is open to whom the old file was, or, as the first file of its
// name, to whom any new file in the folder is.
TEST_F(RateFileTest, WindowsTheSavedFileHasTheOldFilesAccessOrTheFolders) {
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
TEST_F(RateFileTest, WindowsAHiddenFileStaysHidden) {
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

// Another file took the name between the look and the replacement: it stays, and so does what it
// holds.
class NameTakenBeforeReplaceFileOperations : public WatchedFileOperations {
  public:
    void Replace(const Directory& directory, const std::string& from, const std::string& to,
                 const Entry& old) override {
        WriteBytes("other", "5\r\n");
        fs::rename("other", kRateFileName);
        WatchedFileOperations::Replace(directory, from, to, old);
    }
};

// A file of other names as well (hard links) gives the new file nothing of its own: its access list
// stays with its other names, and the new file gets the folder's.
TEST_F(RateFileTest, WindowsAFileOfOtherNamesGivesItsAccessListToNoOne) {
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
        const DWORD set = SetNamedSecurityInfoW(
            const_cast<wchar_t*>(L"Vat.dat"), SE_FILE_OBJECT,
            DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr, acl,
            nullptr);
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

TEST_F(RateFileTest, WindowsAFileThatTookTheNameAfterTheLookIsNotReplaced) {
    WriteBytes(kRateFileName, "20\r\n");
    NameTakenBeforeReplaceFileOperations files;
    EXPECT_EQ(SaveMessage("17.5", files),
              SaveFailure("the file was replaced by something else while it was being saved"))
        << files.Trace();
    ExpectOnlyTheOldFile("5\r\n");
}

// Left-over new files: the user's own that are a minute old go; another user's stay (reported as
// the system reports its owner), and so does a younger one.
class ForeignStaleFileOperations : public WatchedFileOperations {
  public:
    std::string foreign;
    Entry Look(const Directory& directory, const std::string& name) override {
        Entry entry = WatchedFileOperations::Look(directory, name);
        if (name == foreign) {
            entry.ownedByUser = false;
            entry.owner = 7;
        }
        return entry;
    }
};

TEST_F(RateFileTest, WindowsOnlyTheUsersOwnStaleNewFilesAreRemoved) {
    const std::string stale = "Vat.dat.0123456789abcdef.tmp";
    const std::string others = "Vat.dat.fedcba9876543210.tmp";
    const std::string young = "Vat.dat.00000000000000ff.tmp";
    for (const std::string& name : {stale, others, young}) WriteBytes(name, "1\r\n");
    Age(stale, 61);
    Age(others, 61);
    ForeignStaleFileOperations files;
    files.foreign = others;
    EXPECT_EQ(SaveMessage("17.5", files), std::nullopt) << files.Trace();
    EXPECT_EQ(Entries("."), (std::vector<std::string>{kRateFileName, young, others}));
    EXPECT_EQ(files.removed, std::vector<std::string>{stale});
}

// What a look at a name gives: its kind, the user's as the owner, and which file it is.
TEST_F(RateFileTest, WindowsALookTellsTheKindTheOwnerAndTheFile) {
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
#endif

}  // namespace
}  // namespace corvalin
