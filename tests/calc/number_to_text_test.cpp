#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>

#include "NumberText.h"
#include "case_name.h"

namespace corvalin {
namespace {

struct WriteCase {
    double value;
    std::string text;
    char separator = '.';
};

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
        WriteCase{100000000000000, "100000000000000"},
        WriteCase{999999999999999, "999999999999999"},
        // E = -3 is the last fixed form below one, E = -4 the first scientific one.
        WriteCase{0.000123, "0.000123"}, WriteCase{0.0000123, "1.23E-5"},
        WriteCase{0.00009999999999999999, "0.0001"},  // rounds up across the boundary
        WriteCase{-4.375, "-4.375"}, WriteCase{-1e-300, "-1E-300"}, WriteCase{-1.5e300, "-1.5E300"},
        WriteCase{0.0, "0"}, WriteCase{-0.0, "0"},
        WriteCase{kInf, "INF"}, WriteCase{-kInf, "-INF"},
        WriteCase{std::numeric_limits<double>::quiet_NaN(), "NAN"},
        WriteCase{std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324"},
        WriteCase{std::numeric_limits<double>::max(), "1.79769313486232E308"},
        WriteCase{29.375, "29,375", ','}, WriteCase{0.0001, "0,0001", ','},
        WriteCase{1.234e-5, "1,234E-5", ','},
        WriteCase{27.77777777777778, "27.7777777777778"},
        WriteCase{83.3333333333334, "83.3333333333334"},
        // 0.1 + 0.2 = 0.30000000000000004: its 16th digit is 0, so it shows as 0.3.
        WriteCase{0.1 + 0.2, "0.3"}),
    [](const auto& info) { return testing_support::CaseName(info.index, info.param.text); });

// The first rounding, to 18 digits, is ties-to-even on the double's exact value; the second looks
// at the 16th digit of that result only. A double whose expansion is ...4999999 past digit 15
// would round down if rounded once, but reaches the 16th digit as 5 after the first rounding.
TEST(NumberToTextRounding, RoundsTwiceAsTheDisplayDoes) {
    // 0.1234567890123455 is stored as 0.12345678901234549...; at 18 digits it reads
    // 0.123456789012345494 (16th digit 4): shown rounded down.
    EXPECT_EQ(NumberToText(0.1234567890123455), "0.123456789012345");
    // 2^-1 + 2^-53 = 0.50000000000000011102230246251565...; 18 digits 0.500000000000000111.
    EXPECT_EQ(NumberToText(std::bit_cast<double>(std::uint64_t{0x3FE0000000000001})), "0.5");
    // 1 + 5*2^-52 = 1.00000000000000111022302462515654...: shortest text has 16 digits.
    EXPECT_EQ(NumberToText(1.0000000000000011), "1");
}

}  // namespace
}  // namespace corvalin
