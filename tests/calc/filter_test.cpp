#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Quendallib.h"
#include "case_name.h"

namespace corvalin {
namespace {

struct FilterCase {
    std::string typed;
    char separator;
    std::string kept;
};

void PrintTo(const FilterCase& c, std::ostream* out) {
    *out << '"' << c.typed << "\" with '" << c.separator << '\'';
}

class FilterNumericInputTest : public testing::TestWithParam<FilterCase> {};

TEST_P(FilterNumericInputTest, KeepsOnlyWhatCanFormANumber) {
    const FilterCase& c = GetParam();
    const std::string filtered = FilterNumericInput(c.typed, c.separator);
    EXPECT_EQ(filtered, c.kept) << "typed: \"" << c.typed << "\"";
    EXPECT_EQ(FilterNumericInput(filtered, c.separator), filtered) << "not a fixed point";
}

const std::string k40Digits = "1234567890123456789012345678901234567890";

INSTANTIATE_TEST_SUITE_P(
    Table, FilterNumericInputTest,
    testing::Values(
        FilterCase{"", '.', ""}, FilterCase{"12a3", '.', "123"}, FilterCase{"1,5", '.', "15"},
        FilterCase{"--5", '.', "-5"}, FilterCase{"5-", '.', "5"}, FilterCase{"+.5", '.', "+.5"},
        FilterCase{"-", '.', "-"}, FilterCase{" 7", '.', "7"},
        FilterCase{" -7", '.', "7"},  // the sign stands at the second position
        FilterCase{"1.2.3", '.', "1.23"}, FilterCase{"..5", '.', ".5"},
        FilterCase{"\t12\x80\xff", '.', "12"}, FilterCase{k40Digits, '.', k40Digits.substr(0, 30)},
        FilterCase{std::string(30, 'x') + "123", '.', ""},  // digits past the window are never seen
        // With ',' as the separator the same rule holds with the characters swapped.
        FilterCase{"1,5", ',', "1,5"}, FilterCase{"1.5", ',', "15"},
        FilterCase{"29,375", ',', "29,375"}, FilterCase{"1,2,3", ',', "1,23"},
        // The exponent form that the amounts are written in survives.
        FilterCase{"1e5", '.', "1e5"}, FilterCase{"1.175E-5", '.', "1.175E-5"},
        FilterCase{"-1.23456789012346E15", '.', "-1.23456789012346E15"},
        FilterCase{"1,175E-5", ',', "1,175E-5"}, FilterCase{"1e+5", '.', "1e+5"},
        FilterCase{"e5", '.', "5"},  // no digit before the marker
        FilterCase{".e5", '.', ".5"},
        FilterCase{"1xe5", '.', "15"},     // the marker's neighbour in the typed text is 'x'
        FilterCase{"1e5e3", '.', "1e53"},  // one marker only
        FilterCase{"1ee5", '.', "1e5"},
        FilterCase{"1e+-5", '.', "1e+5"},  // one sign after the marker
        FilterCase{"1-e5", '.', "15"},
        FilterCase{"1e.5", '.', "1e5"},  // no separator in the exponent
        FilterCase{"1e5.2.3", '.', "1e523"}, FilterCase{"1.2e3.4", '.', "1.2e34"}),
    [](const auto& testCase) {
        return testing_support::CaseName(testCase.index, testCase.param.typed);
    });

TEST(TextLengthTest, CountsCharacters) {
    EXPECT_EQ(TextLength(""), 0u);
    EXPECT_EQ(TextLength("0"), 1u);
    EXPECT_EQ(TextLength("   "), 3u);
}

}  // namespace
}  // namespace corvalin
