#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <ostream>
#include <string>
#include <vector>

#include "Calculator.h"
#include "calculator_fixture.h"

namespace corvalin {
namespace {

using testing_support::CalculatorTest;
using Reports = std::vector<std::string>;

constexpr std::size_t At(Box box) {
    return static_cast<std::size_t>(box);
}

TEST_F(CalculatorTest, StartsWithThePriceZeroAndOneItem) {
    EXPECT_EQ((*this)[Box::ExVatPrice], "0");
    EXPECT_EQ((*this)[Box::Qty], "1");
    for (const Box box : {Box::SubTotal, Box::Vat, Box::TotalPrice, Box::VatRate})
        EXPECT_EQ((*this)[box], "");
    EXPECT_EQ(calculator.VatRate(), 0.0);
}

// --- a typed amount ---------------------------------------------------------------------------

struct AmountCase {
    char separator;
    const char* rate;
    const char* quantity;
    Box typedInto;  // the price box or the total box, key by key
    const char* typed;
    const char* price;  // what the boxes then show
    const char* subTotal;
    const char* vat;
    const char* total;
};

void PrintTo(const AmountCase& c, std::ostream* out) {
    *out << "rate " << c.rate << ", quantity " << c.quantity
         << (c.typedInto == Box::TotalPrice ? ", total " : ", price ") << c.typed;
}

class TypingAnAmount : public CalculatorTest, public ::testing::WithParamInterface<AmountCase> {};

// A typed price fills the subtotal, the VAT and the total; a typed total works the price back and
// refills the rest.
TEST_P(TypingAnAmount, FillsTheOtherBoxes) {
    const AmountCase& c = GetParam();
    calculator.SetDecimalSeparator(c.separator);
    SetRate(c.rate);
    TypeKeys(Box::Qty, c.quantity);
    TypeKeys(c.typedInto, c.typed);
    EXPECT_EQ(AllTexts(), (Texts{c.price, c.quantity, c.subTotal, c.vat, c.total, c.rate}));
    EXPECT_EQ(reports, Reports{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypingAnAmount,
    ::testing::Values(
        // From the price.
        AmountCase{'.', "17.5", "2", Box::ExVatPrice, "12.5", "12.5", "25", "4.375", "29.375"},
        // A rate of 0: no VAT, and the total is the subtotal.
        AmountCase{'.', "0", "1", Box::ExVatPrice, "19.99", "19.99", "19.99", "0", "19.99"},
        // A rate of one character.
        AmountCase{'.', "5", "1", Box::ExVatPrice, "100", "100", "100", "5", "105"},
        // The rate is held as a double: 15.6 is 15.6, not the single-precision 15.6000003814697.
        AmountCase{'.', "15.6", "1", Box::ExVatPrice, "100", "100", "100", "15.6", "115.6"},
        AmountCase{'.', "15.6", "3", Box::ExVatPrice, "9", "9", "27", "4.212", "31.212"},
        // Letters typed into the price vanish at once; the amounts are those of 12.
        AmountCase{'.', "17.5", "1", Box::ExVatPrice, "12x", "12", "12", "2.1", "14.1"},
        // Tiny amounts are written in exponent form, which the total's filter keeps, and the
        // typed price is not overwritten.
        AmountCase{'.', "17.5", "1", Box::ExVatPrice, "0.00001", "0.00001", "1E-5", "1.75E-6",
                   "1.175E-5"},
        // 740216852316915 * 1.0005 = 740586960743073.4575; doubles there are 1/8 apart, so the
        // total is the double 740586960743073.5, whose 16th digit rounds the shown text up.
        AmountCase{'.', "0.05", "1", Box::ExVatPrice, "740216852316915", "740216852316915",
                   "740216852316915", "370108426158.458", "740586960743074"},
        // The VAT and the total are worked from the subtotal's double, 178204.16494070080807...,
        // which shows as 178204.164940701: 0.175 of it is 31185.72886462264..., and 1.175 of it
        // 209389.8938053234...; the shown subtotal's would be ...2267 and ...3236.
        AmountCase{'.', "17.5", "11", Box::ExVatPrice, "16200.3786309728", "16200.3786309728",
                   "178204.164940701", "31185.7288646226", "209389.893805323"},
        AmountCase{',', "17,5", "2", Box::ExVatPrice, "12,5", "12,5", "25", "4,375", "29,375"},
        // From the total.
        AmountCase{'.', "17.5", "1", Box::TotalPrice, "117.5", "100", "100", "17.5", "117.5"},
        AmountCase{'.', "17.5", "1", Box::TotalPrice, "1", "0.851063829787234", "0.851063829787234",
                   "0.148936170212766", "1"},
        // 100 / 1.2 / 3 shows as ...778 but is held at its double 27.777777777777777...: times 3
        // it is the subtotal 83.333333333333333..., where the shown price's ...778 gave ...334.
        AmountCase{'.', "20", "3", Box::TotalPrice, "100", "27.7777777777778", "83.3333333333333",
                   "16.6666666666667", "100"},
        // The worked-back price keeps the exponent form the amounts are written in.
        AmountCase{'.', "17.5", "1", Box::TotalPrice, "1.175E-5", "1E-5", "1E-5", "1.75E-6",
                   "1.175E-5"},
        AmountCase{',', "17,5", "2", Box::TotalPrice, "117,5", "50", "100", "17,5", "117,5"}));

TEST_F(CalculatorTest, ANewRateTakesEffectOnTheKeyReleaseOnly) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "100");
    Edit(Box::VatRate, "20");  // a paste with the mouse: no key is released
    EXPECT_EQ(calculator.VatRate(), 20.0);
    EXPECT_EQ((*this)[Box::TotalPrice], "117.5");
    calculator.VatRateBoxKeyRelease();
    EXPECT_EQ((*this)[Box::TotalPrice], "120");
}

TEST_F(CalculatorTest, TheRateBoxKeepsOnlyWhatCanFormANumber) {
    Edit(Box::VatRate, "20 %");
    EXPECT_EQ((*this)[Box::VatRate], "20");
    EXPECT_EQ(calculator.VatRate(), 20.0);
    EXPECT_EQ(reports, Reports{});
}

// No rate, no VAT: the VAT and total of the removed rate go, the subtotal stays, and both come back
// with the next rate typed. The rate itself is kept for the file until then.
TEST_F(CalculatorTest, AnEmptiedRateBoxEmptiesTheVatAndTotalUntilARateIsTyped) {
    SetRate("20");
    TypeKeys(Box::ExVatPrice, "10");
    Clear(Box::VatRate);
    EXPECT_EQ(calculator.VatRate(), 20.0);
    calculator.VatRateBoxKeyRelease();
    EXPECT_EQ(AllTexts(), (Texts{"10", "1", "10", "", "", ""}));
    // A total typed meanwhile can't be worked back either.
    TypeKeys(Box::TotalPrice, "12");
    EXPECT_EQ(AllTexts(), (Texts{"", "1", "", "", "12", ""}));
    TypeKeys(Box::ExVatPrice, "10");
    SetRate("5");
    EXPECT_EQ(AllTexts(), (Texts{"10", "1", "10", "0.5", "10.5", "5"}));
    EXPECT_EQ(reports, Reports{});
}

TEST_F(CalculatorTest, ChoosingAQuantityFromTheListRecalculatesOnce) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "10");
    std::fill(std::begin(writes), std::end(writes), 0);
    calculator.ResetDeepestNesting();
    calculator.ChooseQtyItem("5");
    EXPECT_EQ(calculator.DeepestNesting(), 2);  // the quantity's handler, then the total's
    EXPECT_EQ((*this)[Box::SubTotal], "50");
    EXPECT_EQ((*this)[Box::TotalPrice], "58.75");
    EXPECT_EQ(writes[At(Box::SubTotal)], 1u);
    EXPECT_EQ(writes[At(Box::TotalPrice)], 1u);
    EXPECT_EQ(writes[At(Box::ExVatPrice)], 0u);
}

// The flags of the floating-point unit are shared with all other code in the process.
TEST_F(CalculatorTest, AFaultFlagLeftUpByOtherCodeFailsNoCalculation) {
    SetRate("17.5");
    for (const int flag : {FE_INVALID, FE_DIVBYZERO, FE_OVERFLOW}) {
        std::feraiseexcept(flag);
        TypeKeys(Box::ExVatPrice, "12.5");
        EXPECT_EQ((*this)[Box::TotalPrice], "14.6875");
        Clear(Box::TotalPrice);
        std::feraiseexcept(flag);
        TypeKeys(Box::TotalPrice, "117.5");
        EXPECT_EQ((*this)[Box::ExVatPrice], "100");
    }
    EXPECT_EQ(reports, Reports{});
}

TEST_F(CalculatorTest, ATotalThatWorksBackToThePriceInPlaceChangesNothingElse) {
    calculator.Assign(Box::VatRate, "0");  // as a first start shows it
    TypeKeys(Box::TotalPrice, "0");
    EXPECT_EQ((*this)[Box::ExVatPrice], "0");
    EXPECT_EQ((*this)[Box::SubTotal], "");
    EXPECT_EQ((*this)[Box::Vat], "");
}

// --- no figure of earlier inputs -------------------------------------------------------------

TEST_F(CalculatorTest, AnEmptiedPriceEmptiesTheFigures) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "100");
    Clear(Box::ExVatPrice);
    EXPECT_EQ(AllTexts(), (Texts{"", "1", "", "", "", "17.5"}));
    // The quantity and a key release find no price either.
    TypeKeys(Box::Qty, "2");
    calculator.VatRateBoxKeyRelease();
    EXPECT_EQ(AllTexts(), (Texts{"", "2", "", "", "", "17.5"}));
    EXPECT_EQ(reports, Reports{});
}

TEST_F(CalculatorTest, AnEmptiedQuantityEmptiesTheFigures) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "100");
    Clear(Box::Qty);
    EXPECT_EQ(AllTexts(), (Texts{"100", "", "", "", "", "17.5"}));
    EXPECT_EQ(reports, Reports{});
}

TEST_F(CalculatorTest, AnEmptiedTotalReportsNothingAndEmptiesThePriceSide) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "100");
    std::fill(std::begin(writes), std::end(writes), 0);
    Clear(Box::TotalPrice);
    EXPECT_EQ(AllTexts(), (Texts{"", "1", "", "", "", "17.5"}));
    EXPECT_EQ(writes[At(Box::TotalPrice)], 0u);
    EXPECT_EQ(reports, Reports{});
}

TEST_F(CalculatorTest, ATotalTypedWithoutAQuantityEmptiesThePriceSideButNotTheTotal) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "100");
    Clear(Box::Qty);
    TypeKeys(Box::TotalPrice, "50");
    EXPECT_EQ(AllTexts(), (Texts{"", "", "", "", "50", "17.5"}));
    EXPECT_EQ(reports, Reports{});
}

// The quantity is filtered as the other boxes are: what is typed into it never opens a report
// while it could still become a number.
TEST_F(CalculatorTest, LettersTypedIntoTheQuantityAreDroppedWithoutAReport) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "10");
    Edit(Box::Qty, "2x");
    EXPECT_EQ(AllTexts(), (Texts{"10", "2", "20", "3.5", "23.5", "17.5"}));
    Edit(Box::Qty, "abc");
    EXPECT_EQ(AllTexts(), (Texts{"10", "", "", "", "", "17.5"}));
    Edit(Box::Qty, "-a");  // a sign waiting for its digits
    EXPECT_EQ(AllTexts(), (Texts{"10", "-", "", "", "", "17.5"}));
    EXPECT_EQ(reports, Reports{});
}

TEST_F(CalculatorTest, AQuantityThatOverflowsTheSubtotalLeavesNoFigureOfTheOldQuantity) {
    SetRate("20");
    Edit(Box::ExVatPrice, "1e308");
    EXPECT_EQ(AllTexts(), (Texts{"1e308", "1", "1E308", "2E307", "1.2E308", "20"}));
    Edit(Box::Qty, "10");
    EXPECT_EQ(reports, Reports{"Floating point overflow"});
    const Texts emptied{"1e308", "10", "", "", "", "20"};
    EXPECT_EQ(AllTexts(), emptied);
    EXPECT_EQ(textsAtReport, std::vector<Texts>{emptied});
}

TEST_F(CalculatorTest, AQuantityBeyondTheDoubleRangeOverflows) {
    TypeKeys(Box::ExVatPrice, "5");
    Edit(Box::Qty, "1e400");
    EXPECT_EQ(reports, Reports{"Floating point overflow"});
    EXPECT_EQ(AllTexts(), (Texts{"5", "1e400", "", "", "", ""}));
}

// The largest double as a subtotal: its VAT is a fifth of it, and its total overflows, leaving the
// total box empty beside the report. (Its text, 1.79769313486232E308, would not even read back:
// it lies beyond the point from which a value rounds to infinity; the VAT is worked from the
// subtotal's value.)
TEST_F(CalculatorTest, ATotalBeyondTheDoubleRangeIsReportedAndLeftEmpty) {
    SetRate("20");
    TypeKeys(Box::ExVatPrice, "5");
    Edit(Box::ExVatPrice, "1.7976931348623157e308");
    EXPECT_EQ(reports, Reports{"Floating point overflow"});
    const Texts emptied{"1.7976931348623157e308", "1", "1.79769313486232E308",
                        "3.59538626972463E307",   "",  "20"};
    EXPECT_EQ(AllTexts(), emptied);
    EXPECT_EQ(textsAtReport, std::vector<Texts>{emptied});
}

TEST_F(CalculatorTest, APriceTypedBeyondTheDoubleRangeLeavesNoFigureOfItsFirstKeys) {
    TypeKeys(Box::Qty, "1e300");
    TypeKeys(Box::ExVatPrice, "1e300");
    // "1e3" was the last key whose product fitted; "1e30" and "1e300" overflow.
    EXPECT_EQ(reports, (Reports{"Floating point overflow", "Floating point overflow"}));
    EXPECT_EQ(AllTexts(), (Texts{"1e300", "1e300", "", "", "", ""}));
}

// --- a lone sign --------------------------------------------------------------------------

// A box holding only a sign holds no number yet: it is skipped as an empty box is, without a
// report, and the figures it can't produce are emptied; the next key completes the number.
struct LoneSignCase {
    Box box;
    const char* keys;  // typed over the box's text after a price of 100 at a rate of 20
    std::array<std::string, kBoxCount> afterSign;
    std::array<std::string, kBoxCount> afterNumber;
};

void PrintTo(const LoneSignCase& c, std::ostream* out) {
    *out << "box " << At(c.box) << ", typed " << c.keys;
}

class TypingASign : public CalculatorTest, public ::testing::WithParamInterface<LoneSignCase> {};

TEST_P(TypingASign, WaitsForTheNumberWithoutAReport) {
    const LoneSignCase& c = GetParam();
    SetRate("20");
    TypeKeys(Box::ExVatPrice, "100");
    const std::string keys = c.keys;
    TypeKeys(c.box, keys.substr(0, 1));
    EXPECT_EQ(AllTexts(), c.afterSign);
    EXPECT_EQ(calculator.VatRate(), 20.0);
    TypeKeys(c.box, keys);
    EXPECT_EQ(AllTexts(), c.afterNumber);
    EXPECT_EQ(reports, Reports{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypingASign,
    ::testing::Values(
        LoneSignCase{Box::ExVatPrice,
                     "-5",
                     {"-", "1", "", "", "", "20"},
                     {"-5", "1", "-5", "-1", "-6", "20"}},
        LoneSignCase{
            Box::ExVatPrice, "+5", {"+", "1", "", "", "", "20"}, {"+5", "1", "5", "1", "6", "20"}},
        // The total being typed keeps its sign; the price side it can't work back is emptied.
        LoneSignCase{Box::TotalPrice,
                     "-6",
                     {"", "1", "", "", "-", "20"},
                     {"-5", "1", "-5", "-1", "-6", "20"}},
        LoneSignCase{Box::Qty,
                     "-2",
                     {"100", "-", "", "", "", "20"},
                     {"100", "-2", "-200", "-40", "-240", "20"}},
        LoneSignCase{Box::Qty,
                     "+2",
                     {"100", "+", "", "", "", "20"},
                     {"100", "+2", "200", "40", "240", "20"}},
        // No rate yet: no VAT; the key release recalculates with the rate typed.
        LoneSignCase{Box::VatRate,
                     "-5",
                     {"100", "1", "100", "", "", "-"},
                     {"100", "1", "100", "-5", "95", "-5"}}));

TEST_F(CalculatorTest, ALetterAfterALoneMinusIsDroppedWithoutAReport) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "3");
    Edit(Box::ExVatPrice, "-a");
    EXPECT_EQ(AllTexts(), (Texts{"-", "1", "", "", "", "17.5"}));
    EXPECT_EQ(reports, Reports{});
}

// --- failures -------------------------------------------------------------------------------

struct DivisionCase {
    const char* rate;
    const char* quantity;
    const char* total;
    const char* report;
};

void PrintTo(const DivisionCase& c, std::ostream* out) {
    *out << "rate " << c.rate << ", quantity " << c.quantity << ", total " << c.total;
}

class TypingATotalThatCannotBeWorkedBack : public CalculatorTest,
                                           public ::testing::WithParamInterface<DivisionCase> {};

TEST_P(TypingATotalThatCannotBeWorkedBack, ReportsTheDivisionWithThePriceSideEmptied) {
    const DivisionCase& c = GetParam();
    SetRate(c.rate);
    TypeKeys(Box::ExVatPrice, "10");
    TypeKeys(Box::Qty, c.quantity);
    reports.clear();
    Edit(Box::TotalPrice, c.total);
    EXPECT_EQ(reports, Reports{c.report});
    const Texts emptied{"", c.quantity, "", "", c.total, c.rate};
    EXPECT_EQ(AllTexts(), emptied);
    EXPECT_EQ(textsAtReport, std::vector<Texts>{emptied});
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypingATotalThatCannotBeWorkedBack,
    ::testing::Values(DivisionCase{"17.5", "0", "5", "Floating point division by zero"},
                      DivisionCase{"17.5", "0", "0", "Invalid floating point operation"},
                      DivisionCase{"-100", "1", "5", "Floating point division by zero"},
                      DivisionCase{"-100", "1", "0", "Invalid floating point operation"}));

TEST_F(CalculatorTest, AQuantityOfZeroGivesATotalOfZeroWithoutAReport) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "10");
    TypeKeys(Box::Qty, "0");
    EXPECT_EQ(AllTexts(), (Texts{"10", "0", "0", "0", "0", "17.5"}));
    EXPECT_EQ(reports, Reports{});
}

// --- typing key by key ---------------------------------------------------------------------

struct KeyByKeyCase {
    const char* rate;
    const char* quantity;
    const char* typed;
};

void PrintTo(const KeyByKeyCase& c, std::ostream* out) {
    *out << "rate " << c.rate << ", quantity " << c.quantity << ", typed " << c.typed;
}

class TypingKeyByKey : public CalculatorTest, public ::testing::WithParamInterface<KeyByKeyCase> {};

// Whatever the rate and quantity, an amount typed into the price or the total ends exactly as
// typed, and every keystroke settles within three nested handlers.
TEST_P(TypingKeyByKey, LeavesTheTypedAmountAsTyped) {
    const KeyByKeyCase& c = GetParam();
    SetRate(c.rate);
    TypeKeys(Box::Qty, c.quantity);
    for (const Box box : {Box::ExVatPrice, Box::TotalPrice}) {
        calculator.ResetDeepestNesting();
        TypeKeys(box, c.typed);
        EXPECT_EQ((*this)[box], c.typed) << (box == Box::ExVatPrice ? "price" : "total");
        EXPECT_LE(calculator.DeepestNesting(), 3);
    }
    EXPECT_EQ(reports, Reports{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, TypingKeyByKey,
    ::testing::Values(KeyByKeyCase{"17", "3", "68255.5"}, KeyByKeyCase{"8.1", "5", "29122.3"},
                      KeyByKeyCase{"7.7", "7", "1234.56"},
                      KeyByKeyCase{"0.05", "1", "740216852316915"},
                      KeyByKeyCase{"15.6", "3", "9.99"}, KeyByKeyCase{"20", "3", "100.01"},
                      KeyByKeyCase{"21", "12", "0.07"}, KeyByKeyCase{"5.5", "9", "99999.99"},
                      KeyByKeyCase{"19", "2.5", "1000000"}, KeyByKeyCase{"17.5", "1", "0.00001"}));

}  // namespace
}  // namespace corvalin
