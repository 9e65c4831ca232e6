// Loading and saving "Vat.dat" in the working directory, with real files in a temporary directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "Calculator.h"
#include "Errors.h"
#include "NumberText.h"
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

class RateFileTest : public testing::Test {
  protected:
    // Types into the rate box as the user would: filtered, then taken as the rate.
    void TypeRate(std::string text) { calculator_.UserEdit(Box::VatRate, std::move(text)); }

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
    calculator_.SetVatRate(kUntouched);
    LoadRate(calculator_);
    EXPECT_EQ(calculator_.VatRate(), GetParam().rate.value_or(kUntouched));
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
                             std::nullopt},
                    LoadCase{"abc", std::nullopt}, LoadCase{"5e", std::nullopt},
                    LoadCase{"", std::nullopt}, LoadCase{" \r\n\t", std::nullopt},
                    LoadCase{std::string("0\0"
                                         "5",
                                         3),
                             0},
                    LoadCase{"1e400\r\n", std::numeric_limits<double>::infinity()}),
    [](const auto& testCase) {
        return testing_support::CaseName(testCase.index, testCase.param.bytes);
    });

TEST_F(RateFileTest, NoFileLeavesTheRateAsItWasAndCreatesNone) {
    calculator_.SetVatRate(kUntouched);
    LoadRate(calculator_);
    EXPECT_EQ(calculator_.VatRate(), kUntouched);
    EXPECT_TRUE(Entries(directory_.Path()).empty());
}

TEST_F(RateFileTest, ADirectoryNamedLikeTheFileIsNotRead) {
    fs::create_directory(kRateFileName);
    calculator_.SetVatRate(kUntouched);
    LoadRate(calculator_);
    EXPECT_EQ(calculator_.VatRate(), kUntouched);
}

// Mend 1: the rate is a double, so what the file says is what the box shows.
TEST_F(RateFileTest, AFileHolding15Point6ShowsThatInTheRateBox) {
    WriteBytes(kRateFileName, "15.6\r\n");
    LoadRate(calculator_);
    EXPECT_EQ(NumberToText(calculator_.VatRate()), "15.6");
}

// ---------------------------------------------------------------------------------------------
// Saving

struct SaveCase {
    std::string typed;
    std::string bytes;
};

void PrintTo(const SaveCase& c, std::ostream* out) {
    *out << '"' << c.typed << '"';
}

class SaveRateTest : public RateFileTest, public testing::WithParamInterface<SaveCase> {};

TEST_P(SaveRateTest, WritesTheTypedRateByteForByte) {
    TypeRate(GetParam().typed);
    SaveRate(calculator_);
    EXPECT_EQ(ReadBytes(kRateFileName), GetParam().bytes);
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
    EXPECT_TRUE(reports_.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SaveRateTest,
    testing::Values(SaveCase{"0", "0\r\n"}, SaveCase{"17.5", "17.5\r\n"}, SaveCase{"20", "20\r\n"},
                    SaveCase{"15.6", "15.6\r\n"}, SaveCase{"12.345678", "12.3457\r\n"},
                    SaveCase{"1234567", "1.23457e+06\r\n"}, SaveCase{"999999.5", "1e+06\r\n"},
                    SaveCase{"0.00001", "1e-05\r\n"}, SaveCase{"0.0001", "0.0001\r\n"},
                    SaveCase{"-5", "-5\r\n"}, SaveCase{"-17.5", "-17.5\r\n"},
                    SaveCase{".", "0\r\n"}, SaveCase{"1e308", "1e+308\r\n"}),
    [](const auto& testCase) {
        return testing_support::CaseName(testCase.index, testCase.param.typed);
    });

TEST_F(RateFileTest, SavesTheRateAndACrLfAndNothingElse) {
    TypeRate("17.5");
    SaveRate(calculator_);
    EXPECT_EQ(ReadBytes(kRateFileName), std::string("\x31\x37\x2E\x35\x0D\x0A"));
    TypeRate("0");
    SaveRate(calculator_);
    EXPECT_EQ(ReadBytes(kRateFileName), std::string("\x30\x0D\x0A"));
}

TEST_F(RateFileTest, TheFirstRunWithNoFileSavesZero) {
    LoadRate(calculator_);
    calculator_.Assign(Box::VatRate, NumberToText(calculator_.VatRate()));  // what the window does
    EXPECT_EQ(calculator_.Text(Box::VatRate), "0");
    SaveRate(calculator_);
    EXPECT_EQ(ReadBytes(kRateFileName), "0\r\n");
}

TEST_F(RateFileTest, ASaveAfterAFailedReadWritesTheFileAfresh) {
    for (const std::string bytes : {"abc", "", "5e",
                                    "\x1A"
                                    "17.5"}) {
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

// Mend 1: 12.3456789 is saved as 12.3457 and comes back as that double, shown "12.3457".
TEST_F(RateFileTest, ARateComesBackAfterARestartRoundedToSixDigits) {
    TypeRate("12.3456789");
    SaveRate(calculator_);
    Calculator restarted([](const std::exception&) {});
    LoadRate(restarted);
    EXPECT_EQ(restarted.VatRate(), 12.3457);
    EXPECT_EQ(NumberToText(restarted.VatRate()), "12.3457");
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
                EXPECT_EQ(ReadBytes(kRateFileName), "20\r\n");
                EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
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
    EXPECT_EQ(ReadBytes(kRateFileName), "20\r\n");
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
}

// ---------------------------------------------------------------------------------------------
// Saves that cannot write: nothing written, nothing reported, the old bytes kept, nothing left.

// The permission bits decide, so this holds for root as well.
TEST_F(RateFileTest, AReadOnlyFileKeepsItsContent) {
    WriteBytes(kRateFileName, "20\r\n");
    fs::permissions(kRateFileName,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    TypeRate("17.5");
    EXPECT_NO_THROW(SaveRate(calculator_));
    EXPECT_EQ(ReadBytes(kRateFileName), "20\r\n");
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
    EXPECT_EQ(fs::status(kRateFileName).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

// A user's read-only directory. Root may write into any directory, so under root (as in CI) this
// test cannot make one and skips; the two tests after it show the same without that need.
TEST_F(RateFileTest, AReadOnlyDirectoryKeepsTheOldFile) {
    WriteBytes(kRateFileName, "20\r\n");
    fs::permissions(directory_.Path(), fs::perms::owner_read | fs::perms::owner_exec);
    if (std::FILE* probe = std::fopen("probe", "wbx")) {
        std::fclose(probe);
        fs::remove("probe");
        GTEST_SKIP()
            << "this user may write into a read-only directory (root); see the next two tests";
    }
    TypeRate("17.5");
    EXPECT_NO_THROW(SaveRate(calculator_));
    EXPECT_EQ(ReadBytes(kRateFileName), "20\r\n");
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
}

// /proc/self is a directory in which not even root can create a file.
TEST_F(RateFileTest, ADirectoryNobodyCanWriteGetsNothing) {
    const fs::path unwritable = "/proc/self";
    if (!fs::is_directory(unwritable)) GTEST_SKIP() << "no /proc on this system";
    fs::current_path(unwritable);
    calculator_.SetVatRate(kUntouched);
    LoadRate(calculator_);
    EXPECT_EQ(calculator_.VatRate(), kUntouched);
    TypeRate("17.5");
    EXPECT_NO_THROW(SaveRate(calculator_));
    EXPECT_FALSE(fs::exists(kRateFileName));
    EXPECT_TRUE(reports_.empty());
}

TEST_F(RateFileTest, ADirectoryNamedLikeTheFileIsNotReplaced) {
    fs::create_directory(kRateFileName);
    WriteBytes(fs::path(kRateFileName) / "inside", "x");
    TypeRate("17.5");
    EXPECT_NO_THROW(SaveRate(calculator_));
    EXPECT_TRUE(fs::is_directory(kRateFileName));
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
}

// The real file operations with one step made to fail the way the system fails it.
enum class Failure { CreateNew, WriteAll, FullDevice, Close, Rename };

class FaultyFileOperations : public FileOperations {
  public:
    explicit FaultyFileOperations(std::optional<Failure> failure, int creationsRefused = 0)
        : failure_(failure), creationsRefused_(creationsRefused) {}

    std::FILE* CreateNew(const fs::path& file) override {
        attempted.push_back(file);
        if (failure_ == Failure::CreateNew || creationsRefused_-- > 0) return nullptr;
        std::FILE* stream = FileOperations::CreateNew(file);
        if (stream == nullptr) return nullptr;
        created.push_back(file);
        if (failure_ == Failure::FullDevice) {
            // The new file is there, as on a full disk, and its bytes go to a device that is
            // always full: the flush fails with "no space left on device".
            std::fclose(stream);
            stream = std::fopen("/dev/full", "wb");
        }
        return stream;
    }
    bool WriteAll(std::FILE* stream, std::string_view bytes) override {
        return failure_ != Failure::WriteAll && FileOperations::WriteAll(stream, bytes);
    }
    bool Close(std::FILE* stream) override {
        return FileOperations::Close(stream) && failure_ != Failure::Close;
    }
    bool Rename(const fs::path& from, const fs::path& to) override {
        return failure_ != Failure::Rename && FileOperations::Rename(from, to);
    }
    void Remove(const fs::path& file) noexcept override {
        removed.push_back(file);
        FileOperations::Remove(file);
    }

    std::vector<fs::path> attempted;  // every name tried
    std::vector<fs::path> created;    // the names created
    std::vector<fs::path> removed;

  private:
    std::optional<Failure> failure_;
    int creationsRefused_;
};

struct FailureCase {
    Failure failure;
    bool hadFile;
};

std::string FailureCaseName(const testing::TestParamInfo<FailureCase>& testCase) {
    static const char* const names[] = {"directory_refuses_a_new_file", "write_fails",
                                        "disk_is_full", "close_fails", "rename_fails"};
    return std::string(names[static_cast<int>(testCase.param.failure)]) +
           (testCase.param.hadFile ? "_over_an_old_file" : "_with_no_file");
}

void PrintTo(const FailureCase& c, std::ostream* out) {
    *out << FailureCaseName({c, 0});
}

class FailedSaveTest : public RateFileTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(FailedSaveTest, KeepsTheOldBytesAndLeavesNoNewFile) {
    const FailureCase& c = GetParam();
    if (c.failure == Failure::FullDevice && !fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full here";
    if (c.hadFile) WriteBytes(kRateFileName, "20\r\n");
    TypeRate("17.5");
    FaultyFileOperations files(c.failure);
    EXPECT_NO_THROW(SaveRate(calculator_, files));
    EXPECT_EQ(files.removed, files.created);
    if (c.hadFile) {
        EXPECT_EQ(ReadBytes(kRateFileName), "20\r\n");
        EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
    } else {
        EXPECT_TRUE(Entries(directory_.Path()).empty());
    }
    EXPECT_TRUE(reports_.empty());
    EXPECT_EQ(calculator_.VatRate(), 17.5);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FailedSaveTest,
    testing::Values(FailureCase{Failure::CreateNew, true}, FailureCase{Failure::CreateNew, false},
                    FailureCase{Failure::WriteAll, true}, FailureCase{Failure::WriteAll, false},
                    FailureCase{Failure::FullDevice, true}, FailureCase{Failure::FullDevice, false},
                    FailureCase{Failure::Close, true}, FailureCase{Failure::Close, false},
                    FailureCase{Failure::Rename, true}, FailureCase{Failure::Rename, false}),
    FailureCaseName);

// ---------------------------------------------------------------------------------------------
// How the replacement is made

// "Vat.dat.<16 lower-case hex digits>.tmp"
bool IsNewFileName(std::string_view name) {
    const std::string_view prefix = "Vat.dat.", suffix = ".tmp";
    if (name.size() != prefix.size() + 16 + suffix.size()) return false;
    if (!name.starts_with(prefix) || !name.ends_with(suffix)) return false;
    const std::string_view hex = name.substr(prefix.size(), 16);
    return hex.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

TEST_F(RateFileTest, TheNewFileIsWrittenBesideTheOldOneUnderARandomName) {
    WriteBytes(kRateFileName, "20\r\n");
    TypeRate("17.5");
    FaultyFileOperations files(std::nullopt);
    SaveRate(calculator_, files);
    TypeRate("18.5");
    SaveRate(calculator_, files);
    ASSERT_EQ(files.created.size(), 2u);
    for (const fs::path& created : files.created) {
        EXPECT_TRUE(created.parent_path().empty()) << created;  // relative to the working directory
        EXPECT_TRUE(IsNewFileName(created.filename().string())) << created;
    }
    EXPECT_NE(files.created[0], files.created[1]);
    EXPECT_TRUE(files.removed.empty());
    EXPECT_EQ(ReadBytes(kRateFileName), "18.5\r\n");
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
}

TEST_F(RateFileTest, ATakenNameIsRetriedUnderAnother) {
    TypeRate("17.5");
    FaultyFileOperations files(std::nullopt, 2);
    SaveRate(calculator_, files);
    ASSERT_EQ(files.attempted.size(), 3u);
    EXPECT_NE(files.attempted[0], files.attempted[1]);
    EXPECT_NE(files.attempted[1], files.attempted[2]);
    EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
}

TEST_F(RateFileTest, ThreeTakenNamesGiveUp) {
    WriteBytes(kRateFileName, "20\r\n");
    TypeRate("17.5");
    FaultyFileOperations files(std::nullopt, 3);
    SaveRate(calculator_, files);
    EXPECT_EQ(files.attempted.size(), 3u);
    EXPECT_EQ(ReadBytes(kRateFileName), "20\r\n");
    EXPECT_EQ(Entries(directory_.Path()), std::vector<std::string>{kRateFileName});
}

TEST(FileOperations, CreatesOnlyANewFile) {
    TemporaryWorkingDirectory directory;
    WriteBytes("taken", "old");
    FileOperations files;
    EXPECT_EQ(files.CreateNew("taken"), nullptr);
    EXPECT_EQ(ReadBytes("taken"), "old");
    std::FILE* fresh = files.CreateNew("fresh");
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(files.WriteAll(fresh, "new"));
    EXPECT_TRUE(files.Close(fresh));
    EXPECT_EQ(ReadBytes("fresh"), "new");
}

TEST(FileOperations, MayOverwriteOnlyAFileWithAWriteBit) {
    TemporaryWorkingDirectory directory;
    WriteBytes("file", "old");
    FileOperations files;
    EXPECT_TRUE(files.MayOverwrite("file", fs::perms::owner_read | fs::perms::owner_write));
    EXPECT_FALSE(files.MayOverwrite("file", fs::perms::owner_read | fs::perms::group_read));
    EXPECT_EQ(ReadBytes("file"), "old");
}

TEST_F(RateFileTest, TheOldFilesPermissionsCarryOver) {
    WriteBytes(kRateFileName, "20\r\n");
    const fs::perms privateFile = fs::perms::owner_read | fs::perms::owner_write;
    fs::permissions(kRateFileName, privateFile);
    if ((fs::status(kRateFileName).permissions() & fs::perms::all) != privateFile)
        GTEST_SKIP() << "this system keeps no owner, group and other permissions (Windows)";
    TypeRate("17.5");
    SaveRate(calculator_);
    EXPECT_EQ(ReadBytes(kRateFileName), "17.5\r\n");
    EXPECT_EQ(fs::status(kRateFileName).permissions() & fs::perms::all, privateFile);
}

// As an in-place write would, the save writes through a link: the link stays and its target
// changes.
TEST_F(RateFileTest, ALinkedFileIsWrittenThroughTheLink) {
    fs::create_directory("settings");
    WriteBytes("settings/rate.dat", "20\r\n");
    std::error_code linkError;
    fs::create_symlink("settings/rate.dat", kRateFileName, linkError);
    if (linkError) GTEST_SKIP() << "no symbolic links here: " << linkError.message();
    LoadRate(calculator_);
    EXPECT_EQ(calculator_.VatRate(), 20);
    TypeRate("17.5");
    SaveRate(calculator_);
    EXPECT_TRUE(fs::is_symlink(kRateFileName));
    EXPECT_EQ(ReadBytes("settings/rate.dat"), "17.5\r\n");
    EXPECT_EQ(Entries(directory_.Path()), (std::vector<std::string>{kRateFileName, "settings"}));
    EXPECT_EQ(Entries("settings"), std::vector<std::string>{"rate.dat"});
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

TEST(TemporaryWorkingDirectory, RestoresTheWorkingDirectory) {
    const fs::path before = fs::current_path();
    fs::path inside;
    {
        TemporaryWorkingDirectory directory;
        inside = fs::current_path();
        EXPECT_EQ(inside, directory.Path());
        fs::permissions(inside, fs::perms::owner_read | fs::perms::owner_exec);
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_FALSE(fs::exists(inside));
}

// ---------------------------------------------------------------------------------------------
// Hostile files: 50 MB cost no more than their first number.

constexpr std::size_t k50MB = 50u * 1024 * 1024;

// Linux keeps the peak resident memory of a process (VmHWM) and resets it on request.
void ResetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

std::optional<long> PeakMemoryKb() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return std::nullopt;
}

struct LoadCost {
    double seconds;
    std::optional<long> peakGrowthKb;
};

LoadCost TimeLoad(Calculator& calculator) {
    ResetPeakMemory();
    const std::optional<long> before = PeakMemoryKb();
    const auto start = std::chrono::steady_clock::now();
    LoadRate(calculator);
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    const std::optional<long> after = PeakMemoryKb();
    LoadCost cost{elapsed.count(), std::nullopt};
    if (before && after) cost.peakGrowthKb = *after - *before;
    std::cout << "loaded in " << cost.seconds * 1000 << " ms; peak memory grew by "
              << (cost.peakGrowthKb ? std::to_string(*cost.peakGrowthKb) + " kB" : "(unknown)")
              << '\n';
    return cost;
}

// Generous bounds: the loads below take well under a millisecond; a load that read the whole file
// into memory would grow the peak by 50 MB.
constexpr double kBoundedSeconds = 2;
constexpr long kBoundedGrowthKb = 8 * 1024;

TEST_F(RateFileTest, FiftyMegabytesOfDigitsLoadInBoundedTimeAndMemory) {
    testing_support::WriteGeneratedFile(
        kRateFileName, k50MB, [](std::size_t i) { return static_cast<char>('1' + i % 9); });
    calculator_.SetVatRate(kUntouched);
    const LoadCost cost = TimeLoad(calculator_);
    EXPECT_EQ(calculator_.VatRate(), kUntouched);  // more than 5132 digits
    EXPECT_LT(cost.seconds, kBoundedSeconds);
    if (cost.peakGrowthKb) {
        EXPECT_LT(*cost.peakGrowthKb, kBoundedGrowthKb);
    }
}

TEST_F(RateFileTest, FiftyMegabytesOfBinaryLoadInBoundedTimeAndMemory) {
    std::mt19937_64 random(20240601);
    testing_support::WriteGeneratedFile(
        kRateFileName, k50MB, [&](std::size_t) { return static_cast<char>(random() & 0xFF); });
    calculator_.SetVatRate(kUntouched);
    const LoadCost cost = TimeLoad(calculator_);
    EXPECT_LT(cost.seconds, kBoundedSeconds);
    if (cost.peakGrowthKb) {
        EXPECT_LT(*cost.peakGrowthKb, kBoundedGrowthKb);
    }
}

// The one file that is read to its end: white space (or CRs) before the number may go on for as
// long as the file does. It is read in the stream's small buffer, in time that grows with its size.
TEST_F(RateFileTest, FiftyMegabytesOfWhiteSpaceAreReadThroughInBoundedMemory) {
    const std::string_view number = "17.5\r\n";
    const std::size_t numberAt = k50MB - number.size();
    testing_support::WriteGeneratedFile(kRateFileName, k50MB, [&](std::size_t i) {
        return i >= numberAt ? number[i - numberAt] : i % 2 ? ' ' : '\r';
    });
    const LoadCost cost = TimeLoad(calculator_);
    EXPECT_EQ(calculator_.VatRate(), 17.5);
    EXPECT_LT(cost.seconds, 5 * kBoundedSeconds);
    if (cost.peakGrowthKb) {
        EXPECT_LT(*cost.peakGrowthKb, kBoundedGrowthKb);
    }
}

}  // namespace
}  // namespace corvalin
