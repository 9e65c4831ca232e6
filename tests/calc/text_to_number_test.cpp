#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "ConversionFailure.h"
#include "Errors.h"
#include "TextToNumber.h"
#include "case_name.h"

namespace corvalin {
namespace {

enum class Outcome { Value, ConvertError, Overflow };

struct ReadCase {
    std::string text;
    char separator;
    Outcome outcome;
    double value = 0;
};

ReadCase Reads(std::string text, double value, char separator = '.') {
    return {std::move(text), separator, Outcome::Value, value};
}
ReadCase Rejects(std::string text, char separator = '.') {
    return {std::move(text), separator, Outcome::ConvertError};
}
ReadCase Overflows(std::string text) {
    return {std::move(text), '.', Outcome::Overflow};
}

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << '"' << c.text.substr(0, 40) << (c.text.size() > 40 ? "...\"" : "\"");
}

// A mantissa of many digits: `head` followed by `zeros` zeros, then the exponent part.
std::string Long(std::string head, std::size_t zeros, std::string exponent) {
    return head + std::string(zeros, '0') + exponent;
}

class TextToNumberTest : public testing::TestWithParam<ReadCase> {};

TEST_P(TextToNumberTest, ReadsTheAcceptedFormOnly) {
    const ReadCase& c = GetParam();
    switch (c.outcome) {
        case Outcome::Value: {
            const double read = TextToNumber(c.text, c.separator);
            EXPECT_EQ(read, c.value) << '"' << c.text << '"';
            EXPECT_EQ(std::signbit(read), std::signbit(c.value)) << '"' << c.text << '"';
            break;
        }
        case Outcome::ConvertError:
            try {
                TextToNumber(c.text, c.separator);
                ADD_FAILURE() << '"' << c.text << "\" was accepted";
            } catch (const EConvertError& e) {
                // Printable ASCII is quoted as it is; a tab shows as its picture, as every
                // control does in a refusal's quote.
                const bool printable = std::all_of(c.text.begin(), c.text.end(),
                                                   [](char k) { return k >= ' ' && k <= '~'; });
                EXPECT_EQ(std::string(e.what()),
                          printable ? "'" + c.text + "' is not a valid floating point value"
                                    : NotAFloatingPointValue(c.text));
            }
            break;
        case Outcome::Overflow:
            try {
                TextToNumber(c.text, c.separator);
                ADD_FAILURE() << '"' << c.text << "\" was accepted";
            } catch (const EOverflow& e) {
                EXPECT_STREQ(e.what(), "Floating point overflow");
            }
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextToNumberTest,
    testing::Values(
        Reads("25", 25), Reads("12.5", 12.5), Reads("  7  ", 7), Reads("+3", 3),
        Reads("-4.25", -4.25), Reads(".", 0), Reads("-.", -0.0), Reads(".5", 0.5), Reads("5.", 5),
        Reads("007", 7), Reads("1e", 1), Reads("1e+", 1), Reads("1E3", 1000),
        Reads("2.5e-3", 0.0025),
        Reads("1e0000000000003", 1000),  // leading zeros never reach the exponent's read limit
        Reads("0.123456789012345678901234567890", 0.12345678901234568),
        Reads("123456789012345678901234567890", 1.2345678901234568e29),
        Reads("1.7976931348623157e308", 1.7976931348623157e308), Reads("1e-320", 1e-320),
        Reads("1e-400", 0), Reads("-1e-499", -0.0), Reads("1,5", 1.5, ','),
        Reads(" -,25 ", -0.25, ','),
        // The exponent is read while its value is below 500, so "1e4999" reads 4999 and is
        // beyond the extended range, while in "1e5000" the last digit is left over.
        Overflows("1e400"), Overflows("1e499"), Overflows("1e4400"), Overflows("1e4932"),
        Overflows("-2e308"), Rejects("2e4932"), Rejects("1e4999"), Rejects("1e5000"),
        // Below the extended range a value is 0, however far below, up to where the exponent's
        // last digit is left over.
        Reads("1e-4990", 0), Reads("1e-4999", 0), Reads("-1e-4999", -0.0), Rejects("1e-5000"),
        Rejects("-1e-5000"), Rejects("1e-49999"),
        // Powers of ten beyond 10^4608 and beyond the tables' last power, 10^5119: a mantissa of
        // thousands of digits, scaled down by the fraction's digits and the exponent together.
        Reads(Long("1", 4300, "e-4400"), 1e-100),       // 10^-4400, below the 10^4608 step
        Reads(Long("1", 4900, "e-4999"), 1e-99),        // 10^-4999: the 10^4608 step
        Reads(Long("1.", 4929, "e-100"), 1e-100),       // 10^-5029
        Reads(Long("1.", 4900, "e-219"), 1e-219),       // 10^-5119, the last one tabulated
        Reads(Long("1.", 4900, "e-220"), 1e-220),       // 10^-5120, one beyond
        Reads(Long("1.23", 4900, "e-300"), 1.23e-300),  // 10^-5202
        Reads(Long("4.9406564584124654", 4900, "e-324"), 4.9406564584124654e-324),
        Reads(Long("1.", 4929, "e-4999"), 0), Rejects(""), Rejects(" "), Rejects("+"), Rejects("-"),
        Rejects("- 5"), Rejects("\t5"), Rejects("5\t"), Rejects("1 2"), Rejects("5 e3"),
        Rejects("1e5x"), Rejects("abc"), Rejects("e5"), Rejects("1.2.3"), Rejects("0x10"),
        Rejects("--5"), Rejects("+-5"), Rejects("1,5"), Rejects("1.5", ',')),
    [](const auto& testCase) {
        return testing_support::CaseName(testCase.index, testCase.param.text);
    });

// The text ends where its view ends, whatever the characters behind it.
TEST(TextToNumberView, ReadsOnlyTheCharactersItIsGiven) {
    const std::string_view line = "1e5 2x";
    EXPECT_EQ(TextToNumber(line.substr(0, 1)), 1);
    EXPECT_EQ(TextToNumber(line.substr(0, 3)), 1e5);
    EXPECT_EQ(TextToNumber(line.substr(4, 1)), 2);
    EXPECT_THROW(TextToNumber(line.substr(3, 1)), EConvertError);
    EXPECT_THROW(TextToNumber(std::string_view("-.5").substr(0, 1)), EConvertError);
}

}  // namespace
}  // namespace corvalin
