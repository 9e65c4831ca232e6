// Loading "Vat.dat": the bytes it may hold, a file that is there but cannot be read, and hostile
// files that must cost no more than their first number.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "NumberToText.h"
#include "case_name.h"
#include "fake_file_operations.h"
#include "generated_bytes.h"
#include "rate_file_fixture.h"

namespace corvalin {
namespace {

using namespace testing_support;

using RateFileLoad = RateFileTest;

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
    [](const auto& testCase) { return CaseName(testCase.index, testCase.param.bytes); });

TEST_F(RateFileLoad, NoFileLeavesTheRateAsItWasAndCreatesNone) {
    EXPECT_EQ(LoadedRate(), kUntouched);
    EXPECT_TRUE(Entries(directory_.Path()).empty());
}

TEST_F(RateFileLoad, ADirectoryNamedLikeTheFileIsNotRead) {
    fs::create_directory(kRateFileName);
    EXPECT_EQ(LoadedRate(), kUntouched);
}

// A file that is there but can't be read is not "no rate": its rate is unknown, and the load says
// why, so the program can keep the file rather than replace it with a rate nobody chose.
struct UnreadableCase {
    const char* name;
    Step step;
    // The step fails with this error; nothing: as the step is called, the file is taken away for
    // real, and the open finds no file (ENOENT).
    std::optional<int> error;
};

class UnreadableFileTest : public RateFileTest,
                           public testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableFileTest, IsReportedWithItsReasonAndLeavesTheRateAndTheFile) {
    const UnreadableCase& c = GetParam();
    WriteBytes(kRateFileName, "17.5\r\n");
    FakeFileOperations files;
    if (c.error) {
        files.failAt = c.step;
        files.failure = *c.error;
    } else {
        files.intrusion = Intrusion{c.step, Intruder::Nothing};
    }
    calculator_.SetVatRate(kUntouched);
    const std::optional<EInOutError> failure = LoadRate(calculator_, files);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(std::string(failure->what()),
              "The VAT rate could not be read from Vat.dat: " +
                  std::generic_category().message(c.error.value_or(ENOENT)) + ".");
    EXPECT_EQ(calculator_.VatRate(), kUntouched);
    if (c.error) {
        ExpectOnlyTheOldFile("17.5\r\n");
    } else {
        EXPECT_TRUE(Entries(directory_.Path()).empty());
        // A name that is not there at the look is no file, as before.
        EXPECT_FALSE(LoadRate(calculator_, files).has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, UnreadableFileTest,
    testing::Values(UnreadableCase{"ReadError", Step::Read, EIO},
                    UnreadableCase{"NoReadPermission", Step::OpenRegular, EACCES},
                    UnreadableCase{"HeldByAnotherProgram", Step::OpenRegular, EBUSY},
                    // The look found the file, and by the open it was gone: removed, or replaced
                    // in a way that left the name empty for that moment. What the file holds now
                    // is unknown, not nothing.
                    UnreadableCase{"GoneAfterTheLook", Step::OpenRegular, ENOENT},
                    // The same, for real.
                    UnreadableCase{"RemovedBetweenTheLookAndTheOpen", Step::OpenRegular,
                                   std::nullopt}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Bytes that may hold a rate that the reader cannot see (UTF-32, a byte order mark twice) are no
// file without a rate: they are reported, the rate is left alone, and the file is kept.
TEST_F(RateFileLoad, AFileInAnEncodingThatIsNotReadIsReportedAndKept) {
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
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        WriteBytes(kRateFileName, c.bytes);
        calculator_.SetVatRate(kUntouched);
        const std::optional<EInOutError> failure = LoadRate(calculator_, files_);
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(std::string(failure->what()), c.report);
        EXPECT_EQ(calculator_.VatRate(), kUntouched);
        ExpectOnlyTheOldFile(c.bytes);
    }
}

TEST_F(RateFileLoad, OnlyAFileThatIsThereCanBeUnreadable) {
    // No file, or one that holds no number: the rate is not known to be anything, and a rate the
    // user sets writes the file afresh.
    EXPECT_FALSE(LoadRate(calculator_, files_).has_value());
    WriteBytes(kRateFileName, "abc");
    EXPECT_FALSE(LoadRate(calculator_, files_).has_value());
    fs::remove(kRateFileName);
    fs::create_directory(kRateFileName);
    const std::optional<EInOutError> directory = LoadRate(calculator_, files_);
    ASSERT_TRUE(directory.has_value());
    EXPECT_STREQ(directory->what(), "The VAT rate could not be read from Vat.dat: Is a directory.");
}

// Mend 1: the rate is a double, so what the file says is what the box shows.
TEST_F(RateFileLoad, AFileHolding15Point6ShowsThatInTheRateBox) {
    WriteBytes(kRateFileName, "15.6\r\n");
    LoadRate(calculator_, files_);
    EXPECT_EQ(NumberToText(calculator_.VatRate()), "15.6");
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
    WriteGeneratedFile(kRateFileName, k50MB, GetParam().byteAt);
    FakeFileOperations files;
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

}  // namespace
}  // namespace corvalin
