// The calculator's decimal separator for the locale's decimal point, as Qt and Windows give it.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "DecimalSeparator.h"

namespace {

struct SeparatorCase {
    const char* name;
    std::u16string_view decimalPoint;
    char separator;
};

class Separator : public ::testing::TestWithParam<SeparatorCase> {};

TEST_P(Separator, IsTheLocalesOwnWhenItIsOneAsciiCharacter) {
    EXPECT_EQ(corvalin::DecimalSeparatorOf(GetParam().decimalPoint), GetParam().separator);
}

INSTANTIATE_TEST_SUITE_P(
    DecimalPoints, Separator,
    ::testing::Values(SeparatorCase{"a_dot", u".", '.'}, SeparatorCase{"a_comma", u",", ','},
                      // Arabic's decimal separator (U+066B) can't be typed into an 8-bit box.
                      SeparatorCase{"outside_ascii", u"\u066B", '.'},
                      SeparatorCase{"two_characters", u",,", '.'}, SeparatorCase{"none", u"", '.'}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
