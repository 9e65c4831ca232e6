#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Calculator.h"
#include "calculator_fixture.h"

namespace corvalin {
namespace {

using testing_support::CalculatorTest;
using Reports = std::vector<std::string>;

TEST_F(CalculatorTest, StartsWithThePriceZeroAndOneItem) {
    EXPECT_EQ((*this)[Box::ExVatPrice], "0");
    EXPECT_EQ((*this)[Box::Qty], "1");
    for (const Box box : {Box::SubTotal, Box::Vat, Box::TotalPrice, Box::VatRate})
        EXPECT_EQ((*this)[box], "");
    EXPECT_EQ(calculator.VatRate(), 0.0);
}

TEST_F(CalculatorTest, TypingAPriceFillsSubtotalVatAndTotal) {
    SetRate("17.5");
    TypeKeys(Box::Qty, "2");
    TypeKeys(Box::ExVatPrice, "12.5");
    EXPECT_EQ((*this)[Box::SubTotal], "25");
    EXPECT_EQ((*this)[Box::Vat], "4.375");
    EXPECT_EQ((*this)[Box::TotalPrice], "29.375");
    EXPECT_EQ((*this)[Box::ExVatPrice], "12.5");
    EXPECT_EQ(reports, Reports{});
}

struct WorkBackCase {
    const char* rate;
    const char* quantity;
    const char* total;
    const char* price;
    const char* subTotal;
    const char* vat;
};

void PrintTo(const WorkBackCase& c, std::ostream* out) {
    *out << "rate " << c.rate << ", quantity " << c.quantity << ", total " << c.total;
}

class TypingATotal : public CalculatorTest, public ::testing::WithParamInterface<WorkBackCase> {};

TEST_P(TypingATotal, WorksThePriceBackAndRefillsTheRest) {
    const WorkBackCase& c = GetParam();
    SetRate(c.rate);
    TypeKeys(Box::Qty, c.quantity);
    TypeKeys(Box::TotalPrice, c.total);
    EXPECT_EQ((*this)[Box::ExVatPrice], c.price);
    EXPECT_EQ((*this)[Box::SubTotal], c.subTotal);
    EXPECT_EQ((*this)[Box::Vat], c.vat);
    EXPECT_EQ((*this)[Box::TotalPrice], c.total);
    EXPECT_EQ(reports, Reports{});
}

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, TypingATotal,
    ::testing::Values(WorkBackCase{"17.5", "1", "117.5", "100", "100", "17.5"},
                      WorkBackCase{"17.5", "1", "1", "0.851063829787234", "0.851063829787234",
                                   "0.148936170212766"},
                      // 100 / 1.2 / 3 shows as ...778; times 3 the subtotal shows ...334, and the
                      // total recomputed from it, 100.000000000000008, shows as "100" again.
                      WorkBackCase{"20", "3", "100", "27.7777777777778", "83.3333333333334",
                                   "16.6666666666667"}));

TEST_F(CalculatorTest, ATotalThatWorksBackToThePriceInPlaceChangesNothingElse) {
    TypeKeys(Box::TotalPrice, "0");
    EXPECT_EQ((*this)[Box::ExVatPrice], "0");
    EXPECT_EQ((*this)[Box::SubTotal], "");
    EXPECT_EQ((*this)[Box::Vat], "");
}

TEST_F(CalculatorTest, ARateOfZeroMakesTheTotalTheSubtotal) {
    SetRate("0");
    TypeKeys(Box::ExVatPrice, "19.99");
    EXPECT_EQ((*this)[Box::Vat], "0");
    EXPECT_EQ((*this)[Box::TotalPrice], "19.99");
}

// The rate is held as a double: 15.6 is 15.6 and not the single-precision 15.6000003814697.
TEST_F(CalculatorTest, ARateLike15Point6GivesExactAmounts) {
    SetRate("15.6");
    TypeKeys(Box::ExVatPrice, "100");
    EXPECT_EQ((*this)[Box::Vat], "15.6");
    EXPECT_EQ((*this)[Box::TotalPrice], "115.6");

    TypeKeys(Box::Qty, "3");
    TypeKeys(Box::ExVatPrice, "9");
    EXPECT_EQ((*this)[Box::SubTotal], "27");
    EXPECT_EQ((*this)[Box::Vat], "4.212");
    EXPECT_EQ((*this)[Box::TotalPrice], "31.212");
    EXPECT_EQ((*this)[Box::ExVatPrice], "9");
}

TEST_F(CalculatorTest, LettersTypedIntoThePriceVanish) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "12x");
    EXPECT_EQ((*this)[Box::ExVatPrice], "12");
    EXPECT_EQ((*this)[Box::SubTotal], "12");
    EXPECT_EQ((*this)[Box::TotalPrice], "14.1");
}

TEST_F(CalculatorTest, AnEmptiedPriceOrQuantityLeavesTheAmountsAlone) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "100");
    Clear(Box::ExVatPrice);
    TypeKeys(Box::Qty, "2");
    calculator.VatRateBoxKeyRelease();
    Clear(Box::Qty);
    TypeKeys(Box::TotalPrice, "50");
    EXPECT_EQ((*this)[Box::SubTotal], "100");
    EXPECT_EQ((*this)[Box::Vat], "17.5");
    EXPECT_EQ((*this)[Box::ExVatPrice], "");
    EXPECT_EQ(reports, Reports{});
}

TEST_F(CalculatorTest, ANewRateTakesEffectOnTheKeyReleaseOnly) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "100");
    calculator.UserEdit(Box::VatRate, "20");  // a paste with the mouse: no key is released
    EXPECT_EQ(calculator.VatRate(), 20.0);
    EXPECT_EQ((*this)[Box::TotalPrice], "117.5");
    calculator.VatRateBoxKeyRelease();
    EXPECT_EQ((*this)[Box::TotalPrice], "120");
}

TEST_F(CalculatorTest, AnEmptiedRateBoxKeepsTheLastRate) {
    SetRate("20");
    TypeKeys(Box::ExVatPrice, "10");
    Clear(Box::VatRate);
    EXPECT_EQ(calculator.VatRate(), 20.0);
    calculator.VatRateBoxKeyRelease();
    EXPECT_EQ((*this)[Box::TotalPrice], "12");
}

TEST_F(CalculatorTest, ChoosingAQuantityFromTheListRecalculatesOnce) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "10");
    std::fill(std::begin(writes), std::end(writes), 0);
    calculator.ChooseQtyItem("5");
    EXPECT_EQ((*this)[Box::SubTotal], "50");
    EXPECT_EQ((*this)[Box::TotalPrice], "58.75");
    EXPECT_EQ(writes[static_cast<std::size_t>(Box::SubTotal)], 1u);
    EXPECT_EQ(writes[static_cast<std::size_t>(Box::TotalPrice)], 1u);
    EXPECT_EQ(writes[static_cast<std::size_t>(Box::ExVatPrice)], 0u);
}

// The amounts are written in exponent form when they are very small; that form survives the total
// box's filter and the price is not overwritten.
TEST_F(CalculatorTest, TinyAmountsKeepTheirExponentForm) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "0.00001");
    EXPECT_EQ((*this)[Box::TotalPrice], "1.175E-5");
    EXPECT_EQ((*this)[Box::ExVatPrice], "0.00001");
    TypeKeys(Box::TotalPrice, "1.175E-5");
    EXPECT_EQ((*this)[Box::ExVatPrice], "1E-5");  // the worked-back price, in the same form
}

TEST_F(CalculatorTest, ACommaSeparatorReadsAndWritesCommas) {
    calculator.SetDecimalSeparator(',');
    SetRate("17,5");
    TypeKeys(Box::Qty, "2");
    TypeKeys(Box::ExVatPrice, "12,5");
    EXPECT_EQ((*this)[Box::SubTotal], "25");
    EXPECT_EQ((*this)[Box::Vat], "4,375");
    EXPECT_EQ((*this)[Box::TotalPrice], "29,375");
    TypeKeys(Box::TotalPrice, "117,5");
    EXPECT_EQ((*this)[Box::ExVatPrice], "50");
    EXPECT_EQ(reports, Reports{});
}

// --- failures -------------------------------------------------------------------------------

TEST_F(CalculatorTest, ALetterAfterALoneMinusIsReportedTwice) {
    TypeKeys(Box::ExVatPrice, "-");
    EXPECT_EQ(reports, Reports{"'-' is not a valid floating point value"});
    reports.clear();
    calculator.UserEdit(Box::ExVatPrice, "-a");
    // The filter's write of "-" fails inside the write, then the edit's own run fails on "-".
    EXPECT_EQ(reports, (Reports{"'-' is not a valid floating point value",
                                "'-' is not a valid floating point value"}));
    EXPECT_EQ((*this)[Box::ExVatPrice], "-");
}

TEST_F(CalculatorTest, AQuantityThatIsNoNumberIsReportedAndChangesNothing) {
    SetRate("17.5");
    TypeKeys(Box::ExVatPrice, "10");
    calculator.UserEdit(Box::Qty, "abc");
    EXPECT_EQ(reports, Reports{"'abc' is not a valid floating point value"});
    EXPECT_EQ((*this)[Box::SubTotal], "10");
    EXPECT_EQ((*this)[Box::TotalPrice], "11.75");
}

TEST_F(CalculatorTest, AQuantityBeyondTheDoubleRangeOverflows) {
    calculator.UserEdit(Box::Qty, "1e400");
    EXPECT_EQ(reports, Reports{"Floating point overflow"});
    EXPECT_EQ((*this)[Box::SubTotal], "");
}

TEST_F(CalculatorTest, AnAmountBeyondTheDoubleRangeOverflowsBeforeItIsShown) {
    TypeKeys(Box::Qty, "1e300");
    TypeKeys(Box::ExVatPrice, "1e300");
    EXPECT_EQ(reports.back(), "Floating point overflow");
    // "1e30" was the first key whose product left the double range; "1e3" was the last that fit.
    EXPECT_EQ((*this)[Box::SubTotal], "1E303");
}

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

TEST_P(TypingATotalThatCannotBeWorkedBack, ReportsTheDivisionAndKeepsThePrice) {
    const DivisionCase& c = GetParam();
    SetRate(c.rate);
    TypeKeys(Box::ExVatPrice, "10");
    TypeKeys(Box::Qty, c.quantity);
    const std::string price = (*this)[Box::ExVatPrice];
    reports.clear();
    calculator.UserEdit(Box::TotalPrice, c.total);
    EXPECT_EQ(reports, Reports{c.report});
    EXPECT_EQ((*this)[Box::ExVatPrice], price);
    EXPECT_EQ((*this)[Box::TotalPrice], c.total);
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
    EXPECT_EQ((*this)[Box::TotalPrice], "0");
    EXPECT_EQ((*this)[Box::ExVatPrice], "10");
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

// A price typed at one rate stays what it was typed; the subtotal, VAT and total follow it exactly.
TEST_F(CalculatorTest, AHugePriceIsNotDriftedByTheChain) {
    SetRate("0.05");
    TypeKeys(Box::ExVatPrice, "740216852316915");
    EXPECT_EQ((*this)[Box::ExVatPrice], "740216852316915");
    EXPECT_EQ((*this)[Box::SubTotal], "740216852316915");
    // 740216852316915 * 1.0005 = 740586960743073.4575; doubles there are 1/8 apart, so the total
    // is the double 740586960743073.5, whose 16th digit rounds the shown text up.
    EXPECT_EQ((*this)[Box::TotalPrice], "740586960743074");
}

}  // namespace
}  // namespace corvalin
