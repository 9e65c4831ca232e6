// The bytes of the rate file: what ReadRate takes from them and what FormatRate (and so a save)
// writes.
#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "Calculator.h"
#include "RateFile.h"
#include "case_name.h"
#include "generated_bytes.h"
#include "shortest_rate_text.h"
#include "temporary_directory.h"

namespace corvalin {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kSmallestDenormal = std::numeric_limits<double>::denorm_min();  // 2^-1074

// python3 -c 'print(2**1024)': the first magnitude that reads as infinity.
const std::string kTwoTo1024 =
    "179769313486231590772930519078902473361797697894230657273430081157732675805500963132708477"
    "322407536021120113879871393357658789768814416622492847430639474124377767893424865485276302"
    "219601246094119453082952085005768838150682342462881473913110540827237163350510684586298239"
    "947245938479716304835356329624224137216";
// python3 -c 'print(5**1074)': 2^-1074 = 5^1074 / 10^1074, so 2^-1074 is "0." followed by 323 zeros
// and these 751 digits.
const std::string kFiveTo1074 =
    "494065645841246544176568792868221372365059802614324764425585682500675507270208751865299836"
    "361635992379796564695445717730926656710355939796398774796010781878126300713190311404527845"
    "817167848982103688718636056998730723050006387409153564984387312473397273169615140031715385"
    "398074126238565591171026658556686768187039560310624931945271591492455329305456544401127480"
    "129709999541931989409080416563324524757147869014726780159355238611550134803526493472019379"
    "026810710749170333222684475333572083243193609238289345836806010601150616980975307834227731"
    "832924790498252473077637592724787465608477820373446969953364701797267771758512566055119913"
    "150489110145103786273816725095583738973359899366480994116420570263709027924276754456522908"
    "7538682506419718265533447265625";
const std::string kTwoToMinus1074 = "0." + std::string(323, '0') + kFiveTo1074;

struct ReadCase {
    std::string bytes;
    std::optional<double> value;  // nothing: the read fails and the rate is left as it was
    // The read fails and says why: bytes that may hold a rate the reader cannot see.
    std::optional<RateTextError> unreadable = std::nullopt;
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << '"' << (c.bytes.size() > 40 ? c.bytes.substr(0, 40) + "..." : c.bytes) << '"';
}

ReadCase Reads(std::string bytes, double value) {
    return {std::move(bytes), value};
}
ReadCase Fails(std::string bytes) {
    return {std::move(bytes), std::nullopt};
}
ReadCase Unreadable(std::string bytes, RateTextError why) {
    return {std::move(bytes), std::nullopt, why};
}

// ASCII text as UTF-16 code units, without and with the byte order mark.
std::string Utf16Units(std::string_view ascii) {
    std::string bytes;
    for (const char c : ascii) bytes.append({c, '\0'});
    return bytes;
}
std::string Utf16BigEndianUnits(std::string_view ascii) {
    std::string bytes;
    for (const char c : ascii) bytes.append({'\0', c});
    return bytes;
}
std::string Utf16LittleEndian(std::string_view ascii) {
    return "\xFF\xFE" + Utf16Units(ascii);
}
std::string Utf16BigEndian(std::string_view ascii) {
    return "\xFE\xFF" + Utf16BigEndianUnits(ascii);
}
// The same as UTF-32, without the byte order mark.
std::string Utf32Units(std::string_view ascii) {
    std::string bytes;
    for (const char c : ascii) bytes.append({c, '\0', '\0', '\0'});
    return bytes;
}
std::string Utf32BigEndianUnits(std::string_view ascii) {
    std::string bytes;
    for (const char c : ascii) bytes.append({'\0', '\0', '\0', c});
    return bytes;
}

std::string Repeat(char c, std::size_t count) {
    return std::string(count, c);
}

std::vector<ReadCase> ReadCases() {
    return {
        // The numbers as written.
        Reads("17.5\r\n", 17.5),
        Reads("20\r\n", 20),
        Reads("0\r\n", 0),
        Reads("15.6\r\n", 15.6),
        Reads("12.3457\r\n", 12.3457),
        Reads("1.23457e+06\r\n", 1234570),
        Reads("1e+06\r\n", 1e6),
        Reads("1e-05\r\n", 1e-5),
        Reads("0.0001\r\n", 1e-4),
        Reads("-17.5\r\n", -17.5),
        // The reading rules and their edge cases.
        Reads("  20  junk", 20),
        Fails("abc"),
        Fails("5e"),
        Fails("5e+"),
        Fails("5e-"),
        Reads("17.5\n", 17.5),
        Reads("17.5", 17.5),
        Reads("0x10", 0),
        Reads("- 5", -5),
        Reads("+ 5", 5),
        Fails(""),
        Fails(" \t\n\v\f\r "),
        Fails("+"),
        Fails("-"),
        Fails("."),
        Fails("-."),
        Fails("+ ."),
        // Every CR is dropped, not only the one before a line feed.
        Reads("\r1\r7\r.\r5\r\r\n", 17.5),
        Reads("1\r\r\re\r2", 100),
        Reads("-\r5", -5),
        // Ctrl-Z ends the data, wherever it stands.
        Fails("\x1A"
              "17.5"),
        Fails("  \x1A 17.5"),
        Fails("-\x1A"
              "5"),
        Reads("17.5\x1A", 17.5),
        Reads("17\x1A.5", 17),
        Fails("5e\x1A"
              "1"),
        // A byte order mark at the start, as Windows editors write: a UTF-8 one is skipped, and
        // after a UTF-16 one the same rules apply to its characters; one anywhere else is three
        // bytes (or two) that do not fit.
        Reads("\xEF\xBB\xBF"
              "17.5",
              17.5),
        Reads("\xEF\xBB\xBF"
              "20\r\n",
              20),
        Reads(Utf16LittleEndian("20\r\n"), 20),
        Reads(Utf16BigEndian("20\r\n"), 20),
        Reads(Utf16LittleEndian(" \t\r\n  -17.5e1\r\n"), -175),
        Reads(Utf16BigEndian("\r\n 1\r7.5"), 17.5),
        Reads(Utf16LittleEndian("20\x1A"
                                "5"),
              20),
        Fails(Utf16LittleEndian("\x1A"
                                "20")),
        // A character outside ASCII ends the number, even where one of its bytes is a digit's.
        Reads(Utf16LittleEndian("17") + "\xAC\x20" + Utf16Units("5"), 17),
        Reads(Utf16LittleEndian("17") + "\x35\x01" + Utf16Units("5"), 17),
        Fails(Utf16BigEndian("") + "\x20\xAC" + Utf16BigEndianUnits("17")),
        Fails(Utf16LittleEndian("") + "\x35"),
        Reads(Utf16LittleEndian("17") + "\x35", 17),
        Fails("\xEF\xBB\xBF"),
        Fails("\xFF\xFE"),
        Fails("\xFE\xFF"),
        Fails("\xEF\xBB"
              "17.5"),
        Fails("\xFF"
              "17.5"),
        Fails(" \xEF\xBB\xBF"
              "17.5"),
        Reads("17\xEF\xBB\xBF"
              "5",
              17),
        // UTF-16 without a byte order mark, as some tools write it: a NUL in every other byte,
        // after the character (little-endian) or before it (big-endian).
        Reads(Utf16Units("20\r\n"), 20),
        Reads(Utf16BigEndianUnits("20\r\n"), 20),
        Reads(Utf16Units("21"), 21),
        Reads(Utf16Units(" \t\r\n-17.5e1"), -175),
        Reads(Utf16BigEndianUnits("\r\n 1\r7.5"), 17.5),
        Reads(Utf16Units("20,5\r\n"), 20.5),
        Reads(Utf16Units("17") + "\xAC\x20" + Utf16Units("5"), 17),
        Reads(Utf16Units("17") + "\x35", 17),
        Reads(std::string("7\0", 2), 7),
        Reads(std::string("\0"
                          "7",
                          2),
              7),
        // A lone NUL, or NULs alone, hold no number in any encoding.
        Fails(std::string("\0", 1)),
        Fails(std::string(4, '\0')),
        Fails(std::string("\0\0"
                          "7",
                          3)),
        // A byte order mark written twice, or UTF-32 with its mark or without (a character and
        // three NULs, three NULs and a character): there may be a rate there that the reader cannot
        // see, which must not be taken for none.
        Unreadable("\xEF\xBB\xBF\xEF\xBB\xBF"
                   "21\r\n",
                   RateTextError::DoubledMark),
        Unreadable("\xFF\xFE" + Utf16LittleEndian("21\r\n"), RateTextError::DoubledMark),
        Unreadable("\xFE\xFF" + Utf16BigEndian("21\r\n"), RateTextError::DoubledMark),
        Unreadable(std::string("\xFF\xFE\0\0", 4) + Utf32Units("21\r\n"), RateTextError::Utf32),
        Unreadable(std::string("\0\0\xFE\xFF", 4) + Utf32BigEndianUnits("21\r\n"),
                   RateTextError::Utf32),
        Unreadable(Utf32Units("21\r\n"), RateTextError::Utf32),
        Unreadable(Utf32BigEndianUnits("21\r\n"), RateTextError::Utf32),
        Unreadable(Utf32Units(" "), RateTextError::Utf32),
        Unreadable(std::string("\xFF\xFE\0\0", 4), RateTextError::Utf32),
        // White space: before the number and after its sign, not inside it.
        Reads("\t\n\v\f 7", 7),
        Reads("-\t\n\v\f 5", -5),
        Reads("5 e3", 5),
        Reads("1 2", 1),
        Reads("- .5", -0.5),
        Fails("- -5"),
        Fails("+-5"),
        Fails("--5"),
        Fails("-+5"),
        Fails("\xA0"
              "5"),
        // The shapes of a number.
        Reads("+.5e1", 5),
        Reads(".5", 0.5),
        Reads("-.5", -0.5),
        Reads("5.", 5),
        Reads("5.e1", 50),
        Fails(".e1"),
        Fails("e5"),
        Reads("5E-1", 0.5),
        Reads("5e+1", 50),
        Fails("5ex"),
        Reads("5e3x", 5000),
        Reads("1.2.3", 1.2),
        // A decimal comma, as a hand-edited file may have it, reads as the point does; one mark
        // only.
        Reads("20,5", 20.5),
        Reads("17,5\r\n", 17.5),
        Reads("-,5", -0.5),
        Reads("5,", 5),
        Reads("1,5e1", 15),
        Reads("1,2,3", 1.2),
        Reads("1.2,3", 1.2),
        Reads("1,2.3", 1.2),
        Fails(","),
        Fails("-,"),
        Fails(",e1"),
        Reads("007", 7),
        Reads("-0", -0.0),
        Reads("0e999999999999", 0),
        Reads("1e0000000000000000000000003", 1000),
        // Rounded to the nearest double, not to single precision: 15.6 stays 15.6.
        Reads("0.1", 0.1),
        Reads("12.3456789", 12.3456789),
        Reads("3.4028236e38", 3.4028236e38),
        // 2^53 + 1 lies half way between 2^53 and 2^53 + 2; the tie goes to the even 2^53.
        Reads("9007199254740993", 9007199254740992.0),
        // 2^53 + 1 and a little more is nearer 2^53 + 2: every digit counts.
        Reads("9007199254740993.000000000000000000000000000001", 9007199254740994.0),
        // The digit limit counts the mantissa's and the exponent's digits together.
        Fails(Repeat('1', 5132)),
        Fails(Repeat('1', 5133)),
        Reads("0.1" + Repeat('0', 5130), 0.1),
        Fails("0.1" + Repeat('0', 5131)),
        Reads(Repeat('0', 5131) + "7", 7),
        Fails(Repeat('0', 5132) + "7"),
        Reads("1e" + Repeat('0', 5130) + "1", 10),
        Fails("1e" + Repeat('0', 5131) + "1"),
        Fails(Repeat('1', 5131) + "e1"),
        Fails(Repeat('1', 5131) + "e12"),
        // Beyond the double range at the top: 2^1024 and above would be an infinite rate, which
        // reads as no rate, as a file with no number does ...
        Fails("1e309"),
        Fails("-1e309"),
        Fails("1e400\r\n"),
        Fails("-1e99999\r\n"),
        Fails("-2e308\r\n"),
        Fails("1e99999999999999999999"),
        Fails(kTwoTo1024),
        Fails(kTwoTo1024 + ".000001"),
        Fails("-" + kTwoTo1024),
        Fails("1e+999\r\n"),
        // ... and everything between DBL_MAX and 2^1024 gives DBL_MAX. 2^1024 - 1 (the last digit 6
        // made 5) is above DBL_MAX + half its last place, 2^1024 - 2^970, where from_chars fails.
        Reads(kTwoTo1024.substr(0, 308) + "5", DBL_MAX),
        Reads("1.7976931348623159e308", DBL_MAX),
        Reads("-1.7976931348623159e308", -DBL_MAX),
        // Below that half-way point the value rounds to DBL_MAX in any case.
        Reads("1.7976931348623158e308", DBL_MAX),
        Reads("1.7976931348623157e308", DBL_MAX),
        // A tiny denormal, rounded to the nearest multiple of 2^-1074.
        Reads("1e-320", 1e-320),
        Reads("-1e-320", -1e-320),
        Reads("5e-324", kSmallestDenormal),
        Reads(kTwoToMinus1074, kSmallestDenormal),
        Reads(kTwoToMinus1074 + "1", kSmallestDenormal),
        // Below 2^-1074 the value is 0, even where rounding to nearest would give 2^-1074 (above
        // 2^-1075 = 2.4703282292062327208...e-324): the range rule, not from_chars, decides.
        Reads(kTwoToMinus1074.substr(0, kTwoToMinus1074.size() - 1) + "4", 0),
        Reads("4.9e-324", 0),
        Reads("2.4703282292062328e-324", 0),
        Reads("-4.9e-324", -0.0),
        Reads("1e-400", 0),
        Reads("1e-99999999999999999999", 0),
        Reads("-1e-99999999999999999999", -0.0),
    };
}

std::string PrintableName(const testing::TestParamInfo<ReadCase>& testCase) {
    return testing_support::CaseName(testCase.index, testCase.param.bytes);
}

class ReadRateTest : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadRateTest, ReadsTheFirstNumberOfTheBytes) {
    const ReadCase& c = GetParam();
    std::istringstream bytes(c.bytes);
    const std::string shown = c.bytes.size() > 40 ? c.bytes.substr(0, 40) + "..." : c.bytes;
    if (c.unreadable) {
        try {
            ReadRate(bytes);
            ADD_FAILURE() << "read \"" << shown << "\" without a failure";
        } catch (const std::system_error& failure) {
            EXPECT_EQ(failure.code(), *c.unreadable);
        }
        EXPECT_TRUE(bytes.fail());
        return;
    }
    const std::optional<double> read = ReadRate(bytes);
    ASSERT_EQ(read.has_value(), c.value.has_value()) << '"' << shown << '"';
    if (!read) {
        EXPECT_TRUE(bytes.fail());
        return;
    }
    EXPECT_EQ(*read, *c.value) << '"' << shown << '"';
    EXPECT_EQ(std::signbit(*read), std::signbit(*c.value)) << '"' << shown << '"';
    EXPECT_FALSE(bytes.fail());
}

INSTANTIATE_TEST_SUITE_P(Table, ReadRateTest, testing::ValuesIn(ReadCases()), PrintableName);

TEST(ReadRate, LeavesTheByteThatEndedTheNumberInTheStream) {
    std::istringstream bytes("17.5xyz");
    EXPECT_EQ(ReadRate(bytes), 17.5);
    EXPECT_TRUE(bytes.good());
    EXPECT_EQ(bytes.get(), 'x');
}

TEST(ReadRate, SetsEofOnlyAtTheEndOfTheBytes) {
    std::istringstream whole("17.5");
    EXPECT_EQ(ReadRate(whole), 17.5);
    EXPECT_TRUE(whole.eof());
    EXPECT_FALSE(whole.fail());

    // Ctrl-Z ends the data but not the stream; it stays unread.
    std::istringstream stopped(
        "17.5\x1A"
        "99");
    EXPECT_EQ(ReadRate(stopped), 17.5);
    EXPECT_FALSE(stopped.eof());
    EXPECT_EQ(stopped.peek(), 0x1A);
}

TEST(ReadRate, TakesNothingFromBytesThatHoldNoNumber) {
    std::istringstream bytes("abc");
    EXPECT_EQ(ReadRate(bytes), std::nullopt);
    EXPECT_TRUE(bytes.fail());
    bytes.clear();
    EXPECT_EQ(bytes.peek(), 'a');
}

TEST(ReadRate, ReadsNothingFromAFailedStream) {
    std::istringstream bytes("17.5");
    bytes.setstate(std::ios::failbit);
    EXPECT_EQ(ReadRate(bytes), std::nullopt);
    bytes.clear();
    EXPECT_EQ(bytes.peek(), '1');
}

using testing_support::EarlierReadersTake;
using testing_support::GeneratedBytes;
using testing_support::NearestDouble;
using testing_support::ShortestText;

constexpr std::uint64_t k50MB = 50ull * 1024 * 1024;
constexpr std::uint64_t k1GiB = 1ull << 30;

// A hostile stream: what the read gives, and how many bytes it may take to decide, counted as the
// bytes the stream hands out in its pieces of 4 KiB.
struct LongCase {
    std::string name;
    std::uint64_t size;
    std::function<char(std::uint64_t)> byteAt;
    std::optional<double> value;
    std::uint64_t mostHandedOut;
};

void PrintTo(const LongCase& c, std::ostream* out) {
    *out << c.name;
}

// Blanks, then `number` at `at`, then blanks to the end.
std::function<char(std::uint64_t)> NumberAmidBlanks(std::string number, std::uint64_t at) {
    return [number = std::move(number), at](std::uint64_t i) {
        return i >= at && i - at < number.size() ? number[i - at] : ' ';
    };
}

// The same after a byte order mark: the UTF-8 one, or the UTF-16 one with `number` at the code
// unit `at`.
std::function<char(std::uint64_t)> AfterUtf8Mark(std::function<char(std::uint64_t)> byteAt) {
    return [byteAt = std::move(byteAt)](std::uint64_t i) {
        return i < 3 ? "\xEF\xBB\xBF"[i] : byteAt(i);
    };
}
std::function<char(std::uint64_t)> Utf16AmidBlanks(std::string number, std::uint64_t at) {
    return [number = std::move(number), at](std::uint64_t i) {
        if (i < 2) return "\xFF\xFE"[i];
        const std::uint64_t unit = (i - 2) / 2;
        if ((i - 2) % 2 == 1) return '\0';
        return unit >= at && unit - at < number.size() ? number[unit - at] : ' ';
    };
}

std::vector<LongCase> LongCases() {
    constexpr std::uint64_t piece = GeneratedBytes::kPiece;
    constexpr std::uint64_t limit = kRateByteLimit;
    std::mt19937_64 random(20240601);
    auto noise = std::make_shared<std::vector<char>>(1 << 16);
    for (char& c : *noise) c = static_cast<char>(random() & 0xFF);
    return {
        // The digit limit stops the read at digit 5133, inside the second piece.
        {"digits", k50MB, [](std::uint64_t i) { return static_cast<char>('1' + i % 9); },
         std::nullopt, 2 * piece},
        {"exponent_digits", k50MB,
         [](std::uint64_t i) { return i == 0   ? '1'
                                      : i == 1 ? 'e'
                                               : '0'; }, std::nullopt,
         2 * piece},
        // The first byte that does not fit.
        {"binary", k50MB, [noise](std::uint64_t i) { return (*noise)[i % noise->size()]; },
         std::nullopt, 2 * piece},
        // White space and CRs count toward the byte limit, wherever they stand.
        {"blanks", k1GiB, [](std::uint64_t) { return ' '; }, std::nullopt, limit + piece},
        {"carriage_returns", k1GiB, [](std::uint64_t) { return '\r'; }, std::nullopt,
         limit + piece},
        {"sign_then_blanks", k1GiB, [](std::uint64_t i) { return i == 0 ? '-' : '\t'; },
         std::nullopt, limit + piece},
        {"blanks_then_a_number", k1GiB, NumberAmidBlanks("17.5", k1GiB - 4), std::nullopt,
         limit + piece},
        // The edge: the blank that ends the number is the limit's last byte, or the one after it.
        {"a_number_decided_at_the_limit", k50MB, NumberAmidBlanks("17.5", limit - 5), 17.5,
         limit + piece},
        {"a_number_decided_after_the_limit", k50MB, NumberAmidBlanks("17.5", limit - 4),
         std::nullopt, limit + piece},
        // A byte order mark's bytes count too, and so do both bytes of every UTF-16 character.
        {"a_number_after_a_UTF8_mark_decided_at_the_limit", k50MB,
         AfterUtf8Mark(NumberAmidBlanks("17.5", limit - 5)), 17.5, limit + piece},
        {"a_number_after_a_UTF8_mark_decided_after_the_limit", k50MB,
         AfterUtf8Mark(NumberAmidBlanks("17.5", limit - 4)), std::nullopt, limit + piece},
        {"UTF16_blanks", k1GiB, Utf16AmidBlanks("", 0), std::nullopt, limit + piece},
        {"a_UTF16_number_decided_at_the_limit", k50MB, Utf16AmidBlanks("17.5", (limit - 4) / 2 - 4),
         17.5, limit + piece},
        {"a_UTF16_number_decided_after_the_limit", k50MB,
         Utf16AmidBlanks("17.5", (limit - 4) / 2 - 3), std::nullopt, limit + piece},
        // A file that ends right after the limit's last byte is decided at its end.
        {"a_number_ending_the_data_at_the_limit", limit, NumberAmidBlanks("17.5", limit - 4), 17.5,
         limit},
        // CRs inside a number count too: 5000 digits (beyond the range, so no rate) in 10000 bytes.
        {"CRs_inside_a_number", k50MB,
         [](std::uint64_t i) { return i < 10000 ? (i % 2 ? '\r' : '7') : ' '; }, std::nullopt,
         3 * piece},
    };
}

class LongStreamTest : public testing::TestWithParam<LongCase> {};

TEST_P(LongStreamTest, IsDecidedWithinTheByteLimit) {
    const LongCase& c = GetParam();
    GeneratedBytes bytes(c.size, c.byteAt);
    std::istream in(&bytes);
    EXPECT_EQ(ReadRate(in), c.value);
    EXPECT_LE(bytes.HandedOut(), c.mostHandedOut);
}

INSTANTIATE_TEST_SUITE_P(Table, LongStreamTest, testing::ValuesIn(LongCases()),
                         [](const auto& testCase) { return testCase.param.name; });

// ---------------------------------------------------------------------------------------------

// A rate and its bytes in the file; with the text that, typed into the rate box, gives that rate,
// the save of that text writes those bytes into Vat.dat.
struct FormatCase {
    double rate;
    std::string bytes;
    std::string typed = {};
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.rate;
}

std::vector<FormatCase> FormatCases() {
    return {
        // As typed: every digit that the rate's double needs, and no more.
        {0, "0\r\n", "0"},
        {17.5, "17.5\r\n", "17.5"},
        {20, "20\r\n", "20"},
        {15.6, "15.6\r\n", "15.6"},
        {12.345678, "12.345678\r\n", "12.345678"},
        {12.3456789, "12.3456789\r\n", "12.3456789"},
        {20.1234567, "20.1234567\r\n", "20.1234567"},
        {999999.5, "999999.5\r\n", "999999.5"},
        {0.0001, "0.0001\r\n", "0.0001"},
        {-17.5, "-17.5\r\n", "-17.5"},
        {-5, "-5\r\n", "-5"},
        // printf's "%g" form, as the earlier versions wrote: exponent form from 10^6 on and below
        // 10^-4, its exponent with a sign and at least two digits.
        {1234567, "1.234567e+06\r\n", "1234567"},
        {1e6, "1e+06\r\n", "1000000"},
        {0.00001, "1e-05\r\n", "0.00001"},
        {0.000123456789, "0.000123456789\r\n", "0.000123456789"},
        {1e308, "1e+308\r\n", "1e308"},
        // A lone point is 0 in the rate box.
        {0, "0\r\n", "."},
        // The text of the double, not of what was typed: 0.1 + 0.2 is not 0.3.
        {0.1 + 0.2, "0.30000000000000004\r\n"},
        // The single-precision 15.6 of the first version is another rate than 15.6.
        {static_cast<double>(15.6f), "15.600000381469727\r\n"},
        {123456.5, "123456.5\r\n"},
        {999999, "999999\r\n"},
        {-0.0, "-0\r\n"},
        {1e100, "1e+100\r\n"},
        {1e-300, "1e-300\r\n"},
        {DBL_MAX, "1.7976931348623157e+308\r\n"},
        {-DBL_MAX, "-1.7976931348623157e+308\r\n"},
        {kSmallestDenormal, "5e-324\r\n"},
        {-1.0 / 3, "-0.3333333333333333\r\n"},
        // Beyond the range, so that an infinity never reads back as a number (see RateText.h).
        {kInf, "1e+999\r\n"},
        {-kInf, "-1e+999\r\n"},
        {std::numeric_limits<double>::quiet_NaN(), "0\r\n"},
    };
}

std::string FormatCaseName(const testing::TestParamInfo<FormatCase>& testCase) {
    return testing_support::CaseName(testCase.index, testCase.param.bytes);
}

class FormatRateTest : public testing::TestWithParam<FormatCase> {};

TEST_P(FormatRateTest, WritesTheShortestTextThatReadsBackAndCrLf) {
    EXPECT_EQ(FormatRate(GetParam().rate), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(Table, FormatRateTest, testing::ValuesIn(FormatCases()), FormatCaseName);

std::vector<FormatCase> TypedFormatCases() {
    std::vector<FormatCase> typed;
    for (const FormatCase& c : FormatCases()) {
        if (!c.typed.empty()) typed.push_back(c);
    }
    return typed;
}

class SavedRateTest : public testing::TestWithParam<FormatCase> {};

TEST_P(SavedRateTest, ARateTypedInTheBoxIsSavedAsTheseBytesAlone) {
    const testing_support::TemporaryWorkingDirectory directory;
    Calculator calculator([](const std::exception& failure) { ADD_FAILURE() << failure.what(); });
    calculator.UserEdit(Box::VatRate, GetParam().typed);
    FileOperations files;
    SaveRate(calculator, files);
    EXPECT_EQ(testing_support::ReadBytes(kRateFileName), GetParam().bytes);
    EXPECT_EQ(testing_support::Entries(directory.Path()), std::vector<std::string>{kRateFileName});
}

INSTANTIATE_TEST_SUITE_P(Table, SavedRateTest, testing::ValuesIn(TypedFormatCases()),
                         FormatCaseName);

TEST(FormatRate, EveryFiniteResultReadsBackAndAnInfinityAsNoRate) {
    for (const double rate : {0.0, -0.0, 17.5, std::numeric_limits<double>::quiet_NaN(), DBL_MAX,
                              -DBL_MAX, kSmallestDenormal}) {
        std::istringstream bytes(FormatRate(rate));
        const std::optional<double> read = ReadRate(bytes);
        ASSERT_TRUE(read.has_value()) << rate;
        EXPECT_TRUE(std::isfinite(*read)) << rate;
    }
    for (const double rate : {kInf, -kInf}) {
        std::istringstream bytes(FormatRate(rate));
        EXPECT_EQ(ReadRate(bytes), std::nullopt) << rate;
        EXPECT_TRUE(bytes.fail()) << rate;
    }
}


// A sweep of doubles of every magnitude, and of rates as people type them: the bytes are the
// shortest text of the rate in the earlier versions' form, then CR LF, and they read back as
// exactly that double.
TEST(FormatRate, WritesTheShortestTextThatReadsBackAsTheSameDouble) {
    const auto check = [](double rate) {
        const std::string bytes = FormatRate(rate);
        ASSERT_EQ(bytes, ShortestText(rate) + "\r\n") << std::hexfloat << rate;
        const std::string number = bytes.substr(0, bytes.size() - 2);
        ASSERT_TRUE(EarlierReadersTake(number)) << number;
        std::istringstream in(bytes);
        const std::optional<double> read = ReadRate(in);
        ASSERT_TRUE(read.has_value()) << number;
        ASSERT_EQ(std::memcmp(&*read, &rate, sizeof rate), 0) << number;
    };
    check(0.0);
    check(-0.0);
    // Powers of two, whose doubles below lie closer than those above: the nearest text of the
    // fewest digits may be one that printf does not round to.
    for (int power = -1074; power < 1024; ++power) {
        check(std::ldexp(1.0, power));
        check(-std::ldexp(1.0, power));
        check(std::nextafter(std::ldexp(1.0, power), 0.0));
    }
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> rates(-1000, 1000);
    std::uniform_int_distribution<int> typed(0, 10'000'000);
    for (int i = 0; i < 200000; ++i) {
        double rate = 0;
        if (i % 3 == 0) {
            const std::uint64_t bits = random();
            std::memcpy(&rate, &bits, sizeof rate);
            if (!std::isfinite(rate)) continue;
        } else if (i % 3 == 1) {
            rate = rates(random);
        } else {
            // Up to seven decimals, as 20.1234567 has.
            rate = NearestDouble(std::to_string(typed(random)) + "e-" + std::to_string(i % 8));
        }
        check(rate);
    }
}

// A rate typed with up to six digits before the point and seven after it is saved with the digits
// typed (less trailing zeros), so a restart shows them again, wherever the box took the typed
// text for its nearest double. The box's conversion rounds as the x87 did, and gives the double
// next to that for about one such text in 20000 (26.400366 is 26.400365999999998): then the file
// holds that double's own digits, which read back as it, as the property above checks.
TEST(FormatRate, ARateTypedIsSavedWithTheDigitsTyped) {
    std::mt19937_64 random(2024);
    Calculator calculator([](const std::exception& failure) { ADD_FAILURE() << failure.what(); });
    int nearest = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string typed = std::to_string(random() % 1'000'000);
        std::string fraction = std::to_string(random() % 10'000'000 + 10'000'000).substr(1);
        fraction.resize(random() % 8);
        while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
        if (!fraction.empty()) typed += "." + fraction;
        calculator.UserEdit(Box::VatRate, typed);
        const double rate = calculator.VatRate();
        // Below 10^-4 the text takes the exponent form, which nobody types.
        if (rate != 0 && rate < 1e-4) continue;
        if (rate != NearestDouble(typed)) continue;
        ++nearest;
        ASSERT_EQ(FormatRate(rate), typed + "\r\n");
    }
    EXPECT_GT(nearest, 19000);
}

bool HasDecimalComma() {
    return std::strcmp(std::localeconv()->decimal_point, ",") == 0;
}

// Puts a locale with a decimal comma in effect: an installed one, or else de_DE compiled for this
// test with localedef into `directory` (glibc looks there first when LOCPATH names it).
bool UseCommaLocale(const std::filesystem::path& directory) {
    for (const char* name : {"de_DE.UTF-8", "fr_FR.UTF-8", "nl_NL.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name) != nullptr && HasDecimalComma()) return true;
    }
#ifdef _WIN32
    static_cast<void>(directory);  // no localedef there
    return false;
#else
    const std::string compile =
        "localedef -i de_DE -f UTF-8 '" + (directory / "de_DE.utf8").string() + "' >/dev/null 2>&1";
    if (std::system(compile.c_str()) != 0) return false;
#ifdef _WIN32
    _putenv_s("LOCPATH", directory.string().c_str());
#else
    setenv("LOCPATH", directory.c_str(), 1);
#endif
    return std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr && HasDecimalComma();
#endif
}

// The Qt program calls setlocale(LC_ALL, "") at start-up; the file keeps '.', and reads '.' and ','
// alike, anyway.
TEST(RateText, IgnoresTheCLocale) {
    const testing_support::TemporaryWorkingDirectory directory;
    if (!UseCommaLocale(directory.Path())) {
        std::setlocale(LC_ALL, "C");
        GTEST_SKIP() << "no locale with a decimal comma, and localedef could not make one";
    }
    char printed[40];
    std::snprintf(printed, sizeof printed, "%g", 17.5);
    EXPECT_STREQ(printed, "17,5");
    EXPECT_EQ(std::strtod("17,5", nullptr), 17.5);  // what a locale-bound reader would take

    EXPECT_EQ(FormatRate(17.5), "17.5\r\n");
    EXPECT_EQ(FormatRate(1234567), "1.234567e+06\r\n");
    EXPECT_EQ(FormatRate(20.1234567), "20.1234567\r\n");
    std::istringstream point("17.5\r\n");
    EXPECT_EQ(ReadRate(point), 17.5);
    // Both marks read, the comma as the point, whatever the C library's locale says.
    std::istringstream comma("17,5\r\n");
    EXPECT_EQ(ReadRate(comma), 17.5);
    std::istringstream grouped("1.234,5\r\n");
    EXPECT_EQ(ReadRate(grouped), 1.234);
    std::setlocale(LC_ALL, "C");
}

}  // namespace
}  // namespace corvalin
