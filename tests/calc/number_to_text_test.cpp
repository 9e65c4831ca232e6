#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>

#include "NumberToText.h"
#include "case_name.h"

namespace corvalin {
namespace {

struct WriteCase {
    double value;
    std::string text;
    char separator = '.';
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.text;
}

class NumberToTextTest : public testing::TestWithParam<WriteCase> {};

TEST_P(NumberToTextTest, WritesFifteenSignificantDigits) {
    const WriteCase& c = GetParam();
    EXPECT_EQ(NumberToText(c.value, c.separator), c.text) << std::hexfloat << c.value;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Table, NumberToTextTest,
    testing::Values(
        WriteCase{25, "25"}, WriteCase{4.375, "4.375"}, WriteCase{117.5, "117.5"},
        WriteCase{1.0 / 3, "0.333333333333333"}, WriteCase{2.0 / 3, "0.666666666666667"},
        WriteCase{0.0001, "0.0001"}, WriteCase{0.00001234, "1.234E-5"}, WriteCase{1e15, "1E15"},
        WriteCase{123456789012345, "123456789012345"},
        WriteCase{1234567890123456, "1.23456789012346E15"},
        WriteCase{999999999999999.5, "1E15"},  // the 16th digit 5 carries through fifteen 9s
        // 2 - 2^-52 = 1.99999999999999977795...: the carry stops at the first digit, a 1.
        WriteCase{1.9999999999999998, "2"}, WriteCase{100000000000000, "100000000000000"},
        WriteCase{999999999999999, "999999999999999"},
        // E = -3 is the last fixed form below one, E = -4 the first scientific one.
        WriteCase{0.000123, "0.000123"}, WriteCase{0.0000123, "1.23E-5"},
        WriteCase{0.00009999999999999999, "0.0001"},  // rounds up across the boundary
        WriteCase{-4.375, "-4.375"}, WriteCase{-1e-300, "-1E-300"}, WriteCase{-1.5e300, "-1.5E300"},
        WriteCase{0.0, "0"}, WriteCase{-0.0, "0"}, WriteCase{kInf, "INF"}, WriteCase{-kInf, "-INF"},
        WriteCase{std::numeric_limits<double>::quiet_NaN(), "NAN"},
        WriteCase{std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        WriteCase{std::numeric_limits<double>::max(), "1.79769313486232E308"},
        WriteCase{29.375, "29,375", ','}, WriteCase{0.0001, "0,0001", ','},
        WriteCase{1.234e-5, "1,234E-5", ','}, WriteCase{27.77777777777778, "27.7777777777778"},
        WriteCase{83.3333333333334, "83.3333333333334"},
        // 0.1 + 0.2 = 0.30000000000000004: its 16th digit is 0, so it shows as 0.3.
        WriteCase{0.1 + 0.2, "0.3"}),
    [](const auto& testCase) {
        return testing_support::CaseName(testCase.index, testCase.param.text);
    });

// The first rounding, to 18 digits, is ties-to-even on the double's exact value; the second looks
// at the 16th digit of that result only.
TEST(NumberToTextRounding, RoundsTwiceAsTheDisplayDoes) {
    // Stored as 2.421072493769444999855977...: 18 digits give 2.42107249376944500, whose 16th
    // digit 5 rounds up, where one rounding of the exact value would have rounded down.
    EXPECT_EQ(NumberToText(2.421072493769445), "2.42107249376945");
    // Stored as 0.12345678901234549695...: 18 digits 0.123456789012345497, 16th digit 4.
    EXPECT_EQ(NumberToText(0.1234567890123455), "0.123456789012345");
    // 2^-1 + 2^-53 = 0.500000000000000111022...: the digits past the 15th vanish.
    EXPECT_EQ(NumberToText(std::bit_cast<double>(std::uint64_t{0x3FE0000000000001})), "0.5");
    EXPECT_EQ(NumberToText(-std::bit_cast<double>(std::uint64_t{0x3FE0000000000001})), "-0.5");
}

}  // namespace
}  // namespace corvalin
