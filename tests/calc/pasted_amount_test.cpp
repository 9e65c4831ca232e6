#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "ConversionFailure.h"
#include "Errors.h"
#include "PastedAmount.h"
#include "Quendallib.h"
#include "TextToNumber.h"
#include "case_name.h"
#include "written_amounts.h"

namespace corvalin {
namespace {

// UTF-8, as the windows hand texts to the core.
#define NBSP "\xC2\xA0"          // U+00A0 no-break space
#define NNBSP "\xE2\x80\xAF"     // U+202F narrow no-break space
#define EURO "\xE2\x82\xAC"      // U+20AC
#define MINUS "\xE2\x88\x92"     // U+2212 minus sign
#define RSQUO "\xE2\x80\x99"     // U+2019, the typeset apostrophe
#define POUND "\xC2\xA3"         // U+00A3
#define CENT "\xC2\xA2"          // U+00A2
#define ELLIPSIS "\xE2\x80\xA6"  // U+2026
// A quote that holds any character beyond ASCII stands between these two, so that its own
// direction can't turn the sentence around it.
#define FSI "\xE2\x81\xA8"  // U+2068 first strong isolate
#define PDI "\xE2\x81\xA9"  // U+2069 pop directional isolate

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
            EXPECT_EQ(std::string(failure.what()), NotAFloatingPointValue(c.pasted));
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
        PasteCase{"CHF 1'250.-", '.', nullptr},  // nor is a trailing dash
        PasteCase{"Preis " NBSP "12,50" NBSP EURO, '.', "12.50"},
        PasteCase{"\t99.5\r\n", '.', "99.5"},  // a spreadsheet cell
        PasteCase{".5", ',', ",5"}, PasteCase{"-,25", '.', "-.25"},
        // The program's own figures paste back as they are.
        PasteCase{"1.234E-5", '.', "1.234E-5"}, PasteCase{"1,5E15", ',', "1,5E15"},
        PasteCase{"-1.23456789012346E15", '.', "-1.23456789012346E15"},
        PasteCase{"83.3333333333334", '.', "83.3333333333334"},
        // Nobody groups the digits before an exponent: a mark there, either of the two, is the
        // decimal mark, even when three digits follow it.
        PasteCase{"1.234E5", ',', "1,234E5"}, PasteCase{"1.234E5", '.', "1.234E5"},
        PasteCase{"2.500E3", ',', "2,500E3"}, PasteCase{"1,234E-3", '.', "1.234E-3"},
        PasteCase{"1,234E-3", ',', "1,234E-3"}, PasteCase{"-7,125e+02 EUR", '.', "-7.125E02"},
        PasteCase{"1234.567E3", ',', "1234,567E3"}, PasteCase{"1234,567E3", '.', "1234.567E3"},
        PasteCase{"1,234.5E3", '.', nullptr}, PasteCase{"1.234,5E3", ',', nullptr},
        PasteCase{"1 234E3", '.', nullptr}, PasteCase{"1'234E3", ',', nullptr},
        PasteCase{"1.234.567E3", ',', nullptr}, PasteCase{"1,234,567e3", '.', nullptr},
        // What can't be read as one amount.
        PasteCase{"", '.', nullptr}, PasteCase{"EUR", '.', nullptr}, PasteCase{"-", '.', nullptr},
        PasteCase{"12 34", '.', nullptr},    // two numbers
        PasteCase{"12\t345", '.', nullptr},  // two cells
        PasteCase{"3 x 4.50", '.', nullptr}, PasteCase{"12abc34", '.', nullptr},
        PasteCase{"1-2", '.', nullptr}, PasteCase{"5-", '.', nullptr},
        PasteCase{"--5", '.', nullptr}, PasteCase{"5 %%", '.', nullptr},
        PasteCase{"%5", '.', nullptr}, PasteCase{"1..5", '.', nullptr},
        PasteCase{"1.,5", '.', nullptr}, PasteCase{"Fr.5", '.', nullptr},
        PasteCase{"1.2.3", '.', nullptr},
        PasteCase{"1,23,456.00", '.', nullptr},  // groups are of three digits
        PasteCase{"1,234.567,8", '.', nullptr},  // a decimal mark twice
        PasteCase{"1.234,567.8", ',', nullptr}, PasteCase{"1,5.234", '.', nullptr},
        PasteCase{"1 234.567.890", '.', nullptr},  // groups marked two ways
        PasteCase{"1,5 234", '.', nullptr},        // a group after the fraction
        PasteCase{".5.5", '.', nullptr}, PasteCase{"1 E5", '.', nullptr},
        PasteCase{"1E5.5", '.', nullptr}, PasteCase{"\xC2\xBD", '.', nullptr},
        PasteCase{"1\xC2\xBD", '.', nullptr},                                    // U+00BD
        PasteCase{"\xD9\xA3", '.', nullptr}, PasteCase{"12\xFF", '.', nullptr},  // U+0663
        PasteCase{"1E9049", '.', nullptr},  // an exponent read no further than 500
        PasteCase{"1234567890123456789012345678901", '.', nullptr},  // the filter would cut it
        // A hyphen within a word is no sign; a sign stands right before the number, with only
        // spaces and currency signs between, and is not joined to a word.
        PasteCase{"Sub-total 99.90", '.', "99.90"}, PasteCase{"Sub-total 99.90", ',', "99,90"},
        PasteCase{"T-Shirt 19,99 " EURO, ',', "19,99"},
        PasteCase{"T-Shirt 19,99 " EURO, '.', "19.99"},
        PasteCase{"Netto-Betrag 1.234,56 " EURO, '.', "1234.56"},
        PasteCase{"Netto-Betrag 1.234,56 " EURO, ',', "1234,56"},
        PasteCase{"MwSt-Satz 19 %", '.', "19"}, PasteCase{"Sub-total -5", '.', "-5"},
        PasteCase{"19,99 " EURO " Netto-Betrag", ',', "19,99"}, PasteCase{"- 5", '.', "-5"},
        PasteCase{"-" EURO "5", '.', "-5"}, PasteCase{EURO " -5", ',', "-5"},
        PasteCase{MINUS "5", '.', "-5"}, PasteCase{"EUR-5", '.', nullptr},
        PasteCase{"Sub- 5", '.', nullptr}, PasteCase{"- Total 5", '.', nullptr},
        PasteCase{"-\t5", '.', nullptr},
        // A dash with a space on both sides is no sign: after a word it sets an item apart from
        // its price; after anything else it is refused. At the start it is the amount's sign.
        PasteCase{"Coffee - 3.50", '.', "3.50"}, PasteCase{"Coffee - 3.50", ',', "3,50"},
        PasteCase{"Coffee - 3,50 " EURO, ',', "3,50"}, PasteCase{"Sub-total - 99.90", '.', "99.90"},
        PasteCase{"Coffee - -3.50", '.', "-3.50"}, PasteCase{"Coffee -3.50", '.', "-3.50"},
        PasteCase{"Coffee - " EURO "3.50", '.', "3.50"}, PasteCase{" - 5", '.', "-5"},
        PasteCase{"Total: - 5", '.', nullptr}, PasteCase{EURO " - 5", '.', nullptr},
        PasteCase{"Coffee + 3.50", '.', nullptr}, PasteCase{"Coffee " MINUS " 3.50", '.', nullptr},
        PasteCase{"Coffee - - 3.50", '.', nullptr},
        // A label: words ending in ':' or " :" before the amount.
        PasteCase{"Total: 99.90", '.', "99.90"}, PasteCase{"Total: 99.90", ',', "99,90"},
        PasteCase{"Total: 19.99", '.', "19.99"}, PasteCase{"Price: $5", '.', "5"},
        PasteCase{"Price: $5", ',', "5"}, PasteCase{"Total:5", '.', "5"},
        PasteCase{"TOTAL:-5", ',', "-5"}, PasteCase{"Total: -" EURO "5", '.', "-5"},
        PasteCase{"Unit price: " EURO " 1.234,56 per piece", '.', "1234.56"},
        PasteCase{"Unit price: " EURO " 1.234,56 per piece", ',', "1234,56"},
        PasteCase{"Preis: 1.234,56 " EURO " inkl. MwSt.", '.', "1234.56"},
        PasteCase{"Preis: 1.234,56 " EURO " inkl. MwSt.", ',', "1234,56"},
        PasteCase{"Prix : 1 234,56 " EURO " TTC", '.', "1234.56"},
        PasteCase{"Prix : 1 234,56 " EURO " TTC", ',', "1234,56"},
        PasteCase{"Prix" NNBSP ": 1" NNBSP "234,56" NBSP EURO " TTC", ',', "1234,56"},
        PasteCase{"Prix \xC3\xA0 l'unit\xC3\xA9 : 5 " EURO, '.', "5"},
        PasteCase{"\xD0\x98\xD1\x82\xD0\xBE\xD0\xB3\xD0\xBE: 1 234,5", '.', "1234.5"},
        PasteCase{": 5", '.', nullptr}, PasteCase{EURO ": 5", '.', nullptr},
        PasteCase{"Total:: 5", '.', nullptr}, PasteCase{"Total; 5", '.', nullptr},
        PasteCase{"Item 3: 5", '.', nullptr}, PasteCase{"-Total: 5", '.', nullptr},
        PasteCase{"Total -: 5", '.', nullptr}, PasteCase{"l' 5", '.', nullptr},
        PasteCase{"EUR - 5", ',', nullptr}, PasteCase{"Summe USD - 5", '.', nullptr},
        // One mark after the amount ends it in a sentence; a sentence may go on after it.
        PasteCase{"1234.56,", '.', "1234.56"}, PasteCase{"1234.56,", ',', "1234,56"},
        PasteCase{"1234.56;", '.', "1234.56"}, PasteCase{"1234.56;", ',', "1234,56"},
        PasteCase{"1234.56.", '.', "1234.56"}, PasteCase{"1234.56.", ',', "1234,56"},
        PasteCase{"Total: 99.90.", ',', "99,90"}, PasteCase{"5.", '.', "5"},
        PasteCase{"12,50 " EURO ".", ',', "12,50"}, PasteCase{"12,50 EUR, netto", '.', "12.50"},
        PasteCase{"5 Fr., bar", '.', "5"}, PasteCase{"5 Fr..", '.', nullptr},
        PasteCase{"Now only $1,234.56, while stocks last.", '.', "1234.56"},
        PasteCase{"Now only $1,234.56, while stocks last.", ',', "1234,56"},
        PasteCase{"1234.56,,", '.', nullptr}, PasteCase{"1234.56.x", '.', nullptr},
        PasteCase{"5!", '.', nullptr}, PasteCase{"5?", '.', nullptr}, PasteCase{"5:", '.', nullptr},
        PasteCase{"5,-", ',', nullptr}, PasteCase{"5 " EURO "!!", '.', nullptr},
        // Right after the amount only a word that leaves it as it is: a currency's code, name or
        // abbreviation, a tax, price or per-unit word; any other word there, in any script, is
        // refused, for it may scale the amount or count a smaller unit.
        PasteCase{"5 z\xC5\x82", '.', "5"}, PasteCase{"5 Z\xC5\x81", ',', "5"},
        PasteCase{"12,50 z\xC5\x82otych", ',', "12,50"},
        PasteCase{"5 ST\xC3\x9C"
                  "CK",
                  '.', "5"},
        PasteCase{"5 pcs", '.', "5"}, PasteCase{"5 each", ',', "5"},
        PasteCase{POUND "5 ex VAT", '.', "5"}, PasteCase{"5 " EURO " zzgl. Versand", ',', "5"},
        PasteCase{"19 Prozent", ',', "19"}, PasteCase{"5 EUR per piece", '.', "5"},
        PasteCase{"12,50 " EURO " TTC", ',', "12,50"}, PasteCase{"5 d\xC3\xB3lares", '.', "5"},
        PasteCase{"5 CHF netto", '.', "5"}, PasteCase{"12.50 USD, incl. VAT", '.', "12.50"},
        PasteCase{"12,50 IVA incluido", ',', "12,50"}, PasteCase{"12,50 excl. btw", ',', "12,50"},
        PasteCase{"12,50 z\xC5\x82 brutto za szt.", ',', "12,50"},
        PasteCase{"5 hundred", '.', nullptr}, PasteCase{"5 hundred", ',', nullptr},
        PasteCase{"2 Hundert", '.', nullptr}, PasteCase{"2 Hundert", ',', nullptr},
        PasteCase{"5 dozen", '.', nullptr}, PasteCase{"5 dozen", ',', nullptr},
        PasteCase{"1.5 grand", '.', nullptr}, PasteCase{"1.5 grand", ',', nullptr},
        PasteCase{"1,5 mil euros", '.', nullptr}, PasteCase{"1,5 mil euros", ',', nullptr},
        PasteCase{"1,5 mila euro", '.', nullptr}, PasteCase{"1,5 mila euro", ',', nullptr},
        PasteCase{"1,5 tys. z\xC5\x82", '.', nullptr},
        PasteCase{"1,5 tys. z\xC5\x82", ',', nullptr}, PasteCase{"1,5 Md " EURO, '.', nullptr},
        PasteCase{"1,5 Md " EURO, ',', nullptr},
        PasteCase{"1,5 \xD0\xBC\xD0\xBB\xD0\xBD", '.', nullptr},  // млн
        PasteCase{"1,5 \xD0\xBC\xD0\xBB\xD0\xBD", ',', nullptr},
        PasteCase{"5 \xE4\xB8\x87", '.', nullptr}, PasteCase{"5 \xE4\xB8\x87", ',', nullptr},  // 万
        PasteCase{"50 \xC3\xB8re", '.', nullptr}, PasteCase{"50 \xC3\xB8re", ',', nullptr},
        PasteCase{"50 groszy", '.', nullptr}, PasteCase{"50 groszy", ',', nullptr},
        PasteCase{"5 \xE5\x86\x86", '.', nullptr},  // 円: a currency, but no listed one
        PasteCase{"Now only $1,234.56 while stocks last.", '.', nullptr},
        PasteCase{"99.90\nThank you", '.', nullptr}, PasteCase{"3 kg", ',', nullptr},
        PasteCase{"1,5 " EURO " Mio", ',', nullptr}, PasteCase{"5 USD million", '.', nullptr},
        PasteCase{"5 " EURO " hundert", '.', nullptr}, PasteCase{"5 EUR-Mio", '.', nullptr},
        PasteCase{"5 CHF Mia.", '.', nullptr}, PasteCase{"5 USD cents", '.', nullptr},
        PasteCase{"5 " EURO " per cent", '.', "5"}, PasteCase{"5 l'unit\xC3\xA9", '.', nullptr},
        // Words and abbreviations that leave the amount as it is.
        PasteCase{EURO " 1 234,56", '.', "1234.56"}, PasteCase{EURO " 1 234,56", ',', "1234,56"},
        PasteCase{"$1,234.56", ',', "1234,56"}, PasteCase{"1'234.56", ',', "1234,56"},
        PasteCase{"Preis 12,50 " EURO " inkl. MwSt", '.', "12.50"},
        PasteCase{"Preis 12,50 " EURO " inkl. MwSt", ',', "12,50"},
        PasteCase{"USD 12.50", ',', "12,50"}, PasteCase{"12,50 CHF", '.', "12.50"},
        PasteCase{"Fr. 5", '.', "5"}, PasteCase{"US$5", '.', "5"}, PasteCase{"5" EURO, '.', "5"},
        // A letter touching the number, a magnitude or a smaller unit after it, or a digit,
        // fraction or mark that is no ASCII digit would change the amount.
        PasteCase{"$1.2M", '.', nullptr}, PasteCase{"$1,2M", ',', nullptr},
        PasteCase{"1.5k", '.', nullptr}, PasteCase{"1,5k", ',', nullptr},
        PasteCase{"500K EUR", '.', nullptr}, PasteCase{POUND "3bn", '.', nullptr},
        PasteCase{"1,5 Mio EUR", '.', nullptr}, PasteCase{"1,5 Mio EUR", ',', nullptr},
        PasteCase{"1,5 Mrd. " EURO, ',', nullptr}, PasteCase{"12 lakh", '.', nullptr},
        PasteCase{"5 EUR Mio", '.', nullptr}, PasteCase{"2 crore rupees", '.', nullptr},
        PasteCase{"99" CENT, '.', nullptr}, PasteCase{CENT " 99", '.', nullptr},
        PasteCase{"50 ct", '.', nullptr}, PasteCase{"50 Cents", ',', nullptr},
        PasteCase{"50p", '.', nullptr}, PasteCase{"USD5", '.', nullptr},
        PasteCase{"1\xE0\xA7\xAB", '.', nullptr},             // U+09EB Bengali five
        PasteCase{"1\xE0\xB9\x95", '.', nullptr},             // U+0E55 Thai five
        PasteCase{"1\xF0\x9D\x9F\x93", '.', nullptr},         // U+1D7D3 mathematical bold five
        PasteCase{"\xEF\xBC\x91\xEF\xBC\x92", '.', nullptr},  // fullwidth 12
        PasteCase{"12 \xE0\xA7\xAB", '.', nullptr},           // another script's digit apart
        PasteCase{"10\xE2\x81\xB4", '.', nullptr},            // U+2074 superscript four
        PasteCase{"10\xC2\xB2", '.', nullptr},                // U+00B2 superscript two
        PasteCase{"2\xE2\x85\x93", '.', nullptr},             // U+2153 one third
        PasteCase{"5\xCC\x81", '.', nullptr},                 // U+0301 combining acute
        PasteCase{"5\xE2\x83\xA3", '.', nullptr},             // U+20E3 combining keycap
        PasteCase{"5\xEF\xB8\xA0", '.', nullptr},             // U+FE20 combining ligature
        PasteCase{"1E", '.', nullptr},  // an 'E' no exponent follows is a letter touching it
        // Every numeric character but ASCII's digits is refused wherever it stands, apart from
        // the number or touching it: circled, parenthesised, Roman, other scripts'.
        PasteCase{"5 \xE2\x91\xA4", '.', nullptr},  // U+2464 circled five
        PasteCase{"5 \xE2\x91\xA4", ',', nullptr},
        PasteCase{"\xE2\x91\xA0 5", '.', nullptr},  // U+2460 circled one
        PasteCase{"\xE2\x91\xA0 5", ',', nullptr},
        PasteCase{"5\xE2\x91\xA0", '.', nullptr},        // touching it
        PasteCase{"\xE2\x91\xB4 12,50", ',', nullptr},   // U+2474 parenthesised one
        PasteCase{"12 \xE2\x9D\xB6", '.', nullptr},      // U+2776 dingbat negative circled one
        PasteCase{"Art. \xE2\x85\xA0 5", '.', nullptr},  // U+2160 Roman numeral one
        PasteCase{"\xE3\x88\xA0 5", '.', nullptr},       // U+3220 parenthesised ideograph one
        PasteCase{"5 \xF0\x9D\x8B\x80", '.', nullptr},   // U+1D2C0 Kaktovik numeral zero
        PasteCase{"\xF0\x9F\x84\x81 5", '.', nullptr}),  // U+1F101 digit zero comma
    [](const auto& testCase) {
        return testing_support::CaseName(testCase.index, testCase.param.pasted);
    });

// Amounts written from known values in the ways people and programs write them (see
// written_amounts.h), thousands of them for each decimal separator, read back as those values.
TEST(AmountsAsWritten, ReadBackAsTheValuesTheyWereWrittenFrom) {
    constexpr std::size_t kEachSeparator = 4000;
    std::mt19937_64 engine(20250611);
    auto pick = [&engine](std::size_t n) { return static_cast<unsigned>(engine() % n); };
    std::size_t misread = 0;
    std::size_t refused = 0;
    std::vector<std::string> examples;
    for (const char separator : {'.', ','}) {
        for (std::size_t written = 0; written < kEachSeparator;) {
            const auto amount = testing_support::WriteAnAmount(pick, separator);
            if (!amount) continue;
            ++written;
            const std::string shown = "\"" + amount->text + "\" with '" + separator + "'";
            try {
                const std::string read = ReadPastedAmount(amount->text, separator);
                const auto value = testing_support::ValueOfBoxText(read, separator);
                if (!value || *value != amount->value) {
                    ++misread;
                    if (examples.size() < 30) {
                        examples.push_back(shown + " read as \"" + read + "\", written from " +
                                           testing_support::Show(amount->value));
                    }
                }
            } catch (const EConvertError&) {
                ++refused;
                if (examples.size() < 30) examples.push_back(shown + " refused");
            }
        }
    }
    std::string summary = std::to_string(2 * kEachSeparator) + " amounts, " +
                          std::to_string(misread) + " misread, " + std::to_string(refused) +
                          " refused";
    for (const std::string& example : examples) summary += "\n  " + example;
    EXPECT_EQ(misread + refused, 0u) << summary;
}

// A refused paste of megabytes is quoted by its start only, so the report stays small enough to
// show at once.
TEST(ARefusedHugePaste, IsReportedWithAShortQuote) {
    const std::size_t tenMegabytes = std::size_t{10} << 20;
    std::string ones;
    while (ones.size() < tenMegabytes) ones += "1 ";
    std::string wordsAndDigits;
    while (wordsAndDigits.size() < tenMegabytes) wordsAndDigits += "Item" EURO "12 ";
    std::string words;
    while (words.size() < tenMegabytes) words += "Total ";
    for (const std::string* pasted : {&ones, &wordsAndDigits, &words}) {
        try {
            ReadPastedAmount(*pasted, '.');
            ADD_FAILURE() << "a paste of " << pasted->size() << " bytes was read";
        } catch (const EConvertError& failure) {
            const std::string message = failure.what();
            EXPECT_LT(message.size(), 200u);
            // The quote stands between the isolate's marks where it holds a euro sign.
            const bool isolated = message.find(FSI) != std::string::npos;
            const std::size_t start = isolated ? 1 + std::string_view(FSI).size() : 1;
            const std::string quoted = pasted->substr(0, message.find(ELLIPSIS) - start);
            std::string expected = isolated ? "'" FSI : "'";
            expected.append(quoted).append(isolated ? ELLIPSIS PDI : ELLIPSIS);
            EXPECT_EQ(message, expected + "' is not a valid floating point value");
            EXPECT_EQ(isolated, quoted.find(EURO) != std::string::npos);
        }
    }
}

struct QuoteCase {
    const char* name;
    std::string text;
    std::string quoted;  // what the message holds between its quotes
};

void PrintTo(const QuoteCase& c, std::ostream* out) {
    *out << c.name;
}

class TheRefusalOfAText : public testing::TestWithParam<QuoteCase> {};

TEST_P(TheRefusalOfAText, QuotesItsFirstSixtyCharactersAndMarksTheCut) {
    const QuoteCase& c = GetParam();
    const std::string expected = "'" + c.quoted + "' is not a valid floating point value";
    EXPECT_EQ(NotAFloatingPointValue(c.text), expected);
    // Both readers of numbers report a text they refuse in the same words.
    try {
        TextToNumber(c.text + "x");
        ADD_FAILURE() << "converted";
    } catch (const EConvertError& failure) {
        EXPECT_EQ(std::string(failure.what()), NotAFloatingPointValue(c.text + "x"));
    }
    try {
        ReadPastedAmount(c.text + "?", '.');
        ADD_FAILURE() << "read";
    } catch (const EConvertError& failure) {
        EXPECT_EQ(std::string(failure.what()), NotAFloatingPointValue(c.text + "?"));
    }
}

std::string Times(std::size_t count, std::string_view piece) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += piece;
    return text;
}

INSTANTIATE_TEST_SUITE_P(
    Table, TheRefusalOfAText,
    testing::Values(
        QuoteCase{"empty", "", ""}, QuoteCase{"sixty_ascii_whole", Times(60, "a"), Times(60, "a")},
        QuoteCase{"sixty_one_ascii_cut", Times(61, "a"), Times(60, "a") + ELLIPSIS},
        QuoteCase{"sixty_euro_signs_whole", Times(60, EURO), FSI + Times(60, EURO) + PDI},
        QuoteCase{"sixty_one_euro_signs_cut", Times(61, EURO),
                  FSI + Times(60, EURO) + ELLIPSIS PDI},
        // The sixtieth character is multi-byte: it is kept whole, and the cut falls after it.
        QuoteCase{"cut_after_a_whole_four_byte_character",
                  Times(59, "a") + "\xF0\x9D\x9F\x93" + "bc",
                  FSI + Times(59, "a") + "\xF0\x9D\x9F\x93" + ELLIPSIS PDI},
        // A byte that starts no valid sequence counts as one character.
        QuoteCase{"stray_bytes", Times(70, "\xFF"), FSI + Times(60, "\xFF") + ELLIPSIS PDI},
        QuoteCase{"broken_sequence_at_the_cut", Times(59, "a") + "\xE2\x82" + "b",
                  FSI + Times(59, "a") + "\xE2" + ELLIPSIS PDI},
        // What would act on the report instead of showing in it shows as a mark: ASCII's
        // controls as their pictures (U+2400 on), the rest as their code points.
        QuoteCase{"escape_sequence_and_bell", "\x1B[2J\a12 34",
                  "\xE2\x90\x9B[2J\xE2\x90\x87"
                  "12 34"},
        QuoteCase{"line_breaks_and_a_tab", "12\r\n34\t5",
                  "12\xE2\x90\x8D\xE2\x90\x8A"
                  "34\xE2\x90\x89"
                  "5"},
        QuoteCase{"nul_and_delete",
                  std::string("1\0"
                              "2\x7F",
                              4),
                  "1\xE2\x90\x80"
                  "2\xE2\x90\xA1"},
        QuoteCase{"right_to_left_override",
                  "\xE2\x80\xAE"
                  "12 34 EUR",
                  FSI "<U+202E>12 34 EUR" PDI},
        QuoteCase{"isolates_marks_and_embeddings",
                  "\xE2\x81\xA7"
                  "a\xE2\x81\xA9\xE2\x80\x8F\xE2\x80\xAB"
                  "b\xD8\x9C",
                  FSI "<U+2067>a<U+2069><U+200F><U+202B>b<U+061C>" PDI},
        QuoteCase{"line_and_paragraph_separators_and_next_line",
                  "1\xE2\x80\xA8"
                  "2\xE2\x80\xA9"
                  "3\xC2\x85"
                  "4",
                  FSI "1<U+2028>2<U+2029>3<U+0085>4" PDI},
        QuoteCase{"invisible_format_characters",
                  "1\xE2\x80\x8B"
                  "2\xEF\xBB\xBF\xF3\xA0\x80\x81",
                  FSI "1<U+200B>2<U+FEFF><U+E0001>" PDI},
        QuoteCase{"right_to_left_text", "\xD9\x85\xD8\xAC\xD9\x85\xD9\x88\xD8\xB9 12 34",
                  FSI "\xD9\x85\xD8\xAC\xD9\x85\xD9\x88\xD8\xB9 12 34" PDI},
        // The sixty characters are the text's, however long their marks.
        QuoteCase{"sixty_one_escapes_cut", Times(61, "\x1B"), Times(60, "\xE2\x90\x9B") + ELLIPSIS},
        QuoteCase{"sixty_one_overrides_cut", Times(61, "\xE2\x80\xAE"),
                  FSI + Times(60, "<U+202E>") + ELLIPSIS PDI}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// Whatever a refused text holds, its report is one line that reads left to right as written: no
// control, direction or format character and no line break is left in it but the isolate around
// a quote beyond ASCII.
TEST(TheRefusalOfAText, LeavesNoCharacterThatActsOnTheReport) {
    std::vector<char32_t> acting;
    for (char32_t c = 0; c < 0x20; ++c) acting.push_back(c);
    for (char32_t c = 0x7F; c < 0xA0; ++c) acting.push_back(c);
    for (const char32_t c : {0xADu,   0x61Cu,  0x180Eu, 0x200Bu, 0x200Cu, 0x200Du, 0x200Eu,
                             0x200Fu, 0x2028u, 0x2029u, 0x202Au, 0x202Bu, 0x202Cu, 0x202Du,
                             0x202Eu, 0x2060u, 0x2066u, 0x2067u, 0x2068u, 0x2069u, 0xFEFFu}) {
        acting.push_back(c);
    }
    auto encoded = [](char32_t c) {
        std::string text;
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        }
        return text;
    };
    for (const char32_t c : acting) {
        const std::string character = encoded(c);
        const std::string message = NotAFloatingPointValue("12" + character + "34 " EURO);
        const std::string start = "'" FSI;
        const std::size_t end = message.find(PDI "' is not a valid floating point value");
        ASSERT_EQ(message.substr(0, start.size()), start) << message;
        ASSERT_NE(end, std::string::npos) << message;
        const std::string inner = message.substr(start.size(), end - start.size());
        for (const char32_t other : acting) {
            EXPECT_EQ(inner.find(encoded(other)), std::string::npos)
                << std::hex << "U+" << static_cast<unsigned>(c) << " left U+"
                << static_cast<unsigned>(other) << " in " << message;
        }
    }
}

}  // namespace
}  // namespace corvalin
