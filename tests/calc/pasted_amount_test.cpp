#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "Errors.h"
#include "PastedAmount.h"
#include "Quendallib.h"
#include "TextToNumber.h"
#include "case_name.h"

namespace corvalin {
namespace {

// UTF-8, as the windows hand texts to the core.
#define NBSP "\xC2\xA0"       // U+00A0 no-break space
#define NNBSP "\xE2\x80\xAF"  // U+202F narrow no-break space
#define EURO "\xE2\x82\xAC"   // U+20AC
#define MINUS "\xE2\x88\x92"  // U+2212 minus sign
#define RSQUO "\xE2\x80\x99"  // U+2019, the typeset apostrophe

// `read` is the amount the box receives; nullptr where the text is refused.
struct PasteCase {
    std::string pasted;
    char separator;
    const char* read;
};

void PrintTo(const PasteCase& c, std::ostream* out) {
    *out << '"' << c.pasted << "\" with '" << c.separator << '\'';
}

class ReadingAPastedAmount : public testing::TestWithParam<PasteCase> {};

TEST_P(ReadingAPastedAmount, GivesTheAmountMeantOrRefusesIt) {
    const PasteCase& c = GetParam();
    if (c.read == nullptr) {
        try {
            const std::string read = ReadPastedAmount(c.pasted, c.separator);
            ADD_FAILURE() << "read as \"" << read << '"';
        } catch (const EConvertError& failure) {
            EXPECT_EQ(std::string(failure.what()),
                      "'" + c.pasted + "' is not a valid floating point value");
        }
        return;
    }
    const std::string read = ReadPastedAmount(c.pasted, c.separator);
    EXPECT_EQ(read, c.read);
    // What is read passes the entry filter unchanged, converts, and reads as itself again.
    EXPECT_EQ(FilterNumericInput(read, c.separator), read);
    EXPECT_NO_THROW(TextToNumber(read, c.separator));
    EXPECT_EQ(ReadPastedAmount(read, c.separator), read);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ReadingAPastedAmount,
    testing::Values(
        // The amounts that changed value in silence.
        PasteCase{EURO " 99,90", '.', "99.90"}, PasteCase{"1.234,56", '.', "1234.56"},
        PasteCase{"7,7", '.', "7.7"}, PasteCase{"1,234.56", ',', "1234,56"},
        PasteCase{EURO " 99,90", ',', "99,90"}, PasteCase{"1.234,56", ',', "1234,56"},
        PasteCase{"7,7", ',', "7,7"}, PasteCase{"1,234.56", '.', "1234.56"},
        // A single mark followed by three digits groups them only where the locale uses the
        // other mark.
        PasteCase{"1,234", '.', "1234"}, PasteCase{"1,234", ',', "1,234"},
        PasteCase{"1.234", '.', "1.234"}, PasteCase{"1.234", ',', "1234"},
        PasteCase{"0,125", '.', "0.125"},  // no first group starts with 0: a fraction
        PasteCase{"1234,567", '.', nullptr}, PasteCase{"1234,567", ',', "1234,567"},
        PasteCase{"12,3456", '.', "12.3456"},
        // Apostrophes, spaces of every kind and repeated marks group digits.
        PasteCase{"1'234.50", '.', "1234.50"}, PasteCase{"1'234.50", ',', "1234,50"},
        PasteCase{"1" RSQUO "234" RSQUO "567", '.', "1234567"},
        PasteCase{"1 234,56", '.', "1234.56"}, PasteCase{"1" NBSP "234,56", '.', "1234.56"},
        PasteCase{"1" NNBSP "234" NNBSP "567,8 " EURO, ',', "1234567,8"},
        PasteCase{"1.234.567", '.', "1234567"}, PasteCase{"1,234,567", ',', "1234567"},
        PasteCase{"1.234.567,89", '.', "1234567.89"}, PasteCase{"1,234,567.89", ',', "1234567,89"},
        // Signs, currencies, words and a trailing percent around the number.
        PasteCase{"-1.234,5 EUR", '.', "-1234.5"}, PasteCase{"-1.234,5 EUR", ',', "-1234,5"},
        PasteCase{"12 %", '.', "12"}, PasteCase{"7,7%", '.', "7.7"},
        PasteCase{"$1,299.00", '.', "1299.00"}, PasteCase{"-$5.25", '.', "-5.25"},
        PasteCase{MINUS "3,5", ',', "-3,5"}, PasteCase{"+42", '.', "42"},
        PasteCase{"Total: 19.99", '.', nullptr},  // a colon is neither letter nor sign
        PasteCase{"CHF 1'250.-", '.', nullptr},   // nor is a trailing dash
        PasteCase{"Preis " NBSP "12,50" NBSP EURO, '.', "12.50"},
        PasteCase{"\t99.5\r\n", '.', "99.5"},  // a spreadsheet cell
        PasteCase{".5", ',', ",5"}, PasteCase{"-,25", '.', "-.25"},
        // The program's own figures paste back as they are.
        PasteCase{"1.234E-5", '.', "1.234E-5"}, PasteCase{"1,5E15", ',', "1,5E15"},
        PasteCase{"-1.23456789012346E15", '.', "-1.23456789012346E15"},
        PasteCase{"83.3333333333334", '.', "83.3333333333334"},
        // What can't be read as one amount.
        PasteCase{"", '.', nullptr}, PasteCase{"EUR", '.', nullptr}, PasteCase{"-", '.', nullptr},
        PasteCase{"12 34", '.', nullptr},    // two numbers
        PasteCase{"12\t345", '.', nullptr},  // two cells
        PasteCase{"3 x 4.50", '.', nullptr}, PasteCase{"12abc34", '.', nullptr},
        PasteCase{"1-2", '.', nullptr}, PasteCase{"5-", '.', nullptr},
        PasteCase{"--5", '.', nullptr}, PasteCase{"5 %%", '.', nullptr},
        PasteCase{"%5", '.', nullptr}, PasteCase{"1..5", '.', nullptr},
        PasteCase{"1.,5", '.', nullptr}, PasteCase{"5.", '.', nullptr},
        PasteCase{"Fr.5", '.', nullptr}, PasteCase{"1.2.3", '.', nullptr},
        PasteCase{"1,23,456.00", '.', nullptr},  // groups are of three digits
        PasteCase{"1,234.567,8", '.', nullptr},  // a decimal mark twice
        PasteCase{"1.234,567.8", ',', nullptr}, PasteCase{"1,5.234", '.', nullptr},
        PasteCase{"1 234.567.890", '.', nullptr},                    // groups marked two ways
        PasteCase{"1,5 234", '.', nullptr},                          // a group after the fraction
        PasteCase{".5.5", '.', nullptr}, PasteCase{"1E", '.', "1"},  // a letter after it
        PasteCase{"1 E5", '.', nullptr}, PasteCase{"1E5.5", '.', nullptr},
        PasteCase{"\xC2\xBD", '.', nullptr}, PasteCase{"1\xC2\xBD", '.', nullptr},  // U+00BD
        PasteCase{"\xD9\xA3", '.', nullptr}, PasteCase{"12\xFF", '.', nullptr},     // U+0663
        PasteCase{"1E9049", '.', nullptr},  // an exponent read no further than 500
        PasteCase{"1234567890123456789012345678901", '.', nullptr}),  // the filter would cut it
    [](const auto& testCase) {
        return testing_support::CaseName(testCase.index, testCase.param.pasted);
    });

}  // namespace
}  // namespace corvalin
