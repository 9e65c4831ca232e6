// A typed total is the figure the user means: a quantity or a rate changed afterwards multiplies
// it, and changed back gives it back as typed, digit for digit.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "Calculator.h"
#include "Extended.h"
#include "NumberToText.h"
#include "TextToNumber.h"
#include "calculator_fixture.h"

namespace corvalin {
namespace {

using testing_support::CalculatorTest;
using Reports = std::vector<std::string>;

// After a total is typed, the steps a user takes without touching the price: "K" is a key released
// in the rate box (Tab into it is one), anything else a quantity typed over the last.
struct KeptTotalCase {
    char separator;
    const char* rate;
    const char* typedTotal;  // at a quantity of 1
    std::vector<const char*> then;
    const char* total;  // what the total box then shows
};

void PrintTo(const KeptTotalCase& c, std::ostream* out) {
    *out << "total " << c.typedTotal << " at " << c.rate << " %, then";
    for (const char* step : c.then) *out << ' ' << step;
}

class AWorkedBackTotal : public CalculatorTest,
                         public ::testing::WithParamInterface<KeptTotalCase> {};

TEST_P(AWorkedBackTotal, StaysTheMultipleOfWhatWasTyped) {
    const KeptTotalCase& c = GetParam();
    calculator.SetDecimalSeparator(c.separator);
    SetRate(c.rate);
    TypeKeys(Box::TotalPrice, c.typedTotal);
    for (const std::string step : c.then) {
        if (step == "K")
            calculator.VatRateBoxKeyRelease();
        else
            TypeKeys(Box::Qty, step);
    }
    EXPECT_EQ((*this)[Box::TotalPrice], c.total);
    EXPECT_EQ(reports, Reports{});
}

// Each of these showed a drifted total when every step read the one before from its 15 digits.
INSTANTIATE_TEST_SUITE_P(Table, AWorkedBackTotal,
                         ::testing::Values(
                             // The price "1.06666666666667" read back times 2 was 2.24000000000001.
                             KeptTotalCase{'.', "5", "1.12", {"2"}, "2.24"},
                             KeptTotalCase{'.', "7", "2682.67", {"8"}, "21461.36"},
                             KeptTotalCase{'.', "7", "2682.67", {"8", "1"}, "2682.67"},
                             // A Tab into the rate box releases a key there, which worked the
                             // figures out again from the price's text: 18.9999999999999.
                             KeptTotalCase{'.', "19", "19", {"K"}, "19"},
                             KeptTotalCase{',', "15", "91103,75", {"K"}, "91103,75"},
                             KeptTotalCase{'.', "19", "0.0000277", {"K"}, "2.77E-5"},
                             KeptTotalCase{'.', "7", "100", {"2", "1"}, "100"},
                             KeptTotalCase{'.', "21", "1234.56", {"2"}, "2469.12"}));

TEST_F(CalculatorTest, TheUsersOwnEditOfThePriceIsReadAsTyped) {
    SetRate("7");
    TypeKeys(Box::TotalPrice, "100");
    ASSERT_EQ((*this)[Box::ExVatPrice], "93.4579439252336");
    // The same text typed over the worked-back one is the user's amount now, with its 15 digits:
    // 93.4579439252336 * 1.07 shows as 99.9999999999999, where the held value gave 100.
    Edit(Box::ExVatPrice, "93.4579439252336");
    EXPECT_EQ((*this)[Box::TotalPrice], "99.9999999999999");
    TypeKeys(Box::Qty, "2");
    EXPECT_EQ((*this)[Box::SubTotal], "186.915887850467");
    EXPECT_EQ(reports, Reports{});
}

// Many totals as a shop prices them, at everyday rates: typed at a quantity of 1, each shows as the
// exact multiple at quantities 2 to 12, comes back as typed at 1, and again after the rate has
// been changed and changed back.
TEST_F(CalculatorTest, EveryTypedTotalKeepsItsAmountThroughQuantitiesAndRates) {
    const std::array<const char*, 13> rates = {"5",  "5.5",  "7",  "8.1", "10", "13.5", "16",
                                               "19", "19.6", "20", "21",  "25", "2.5"};
    constexpr int kTotalsAtEachRate = 250;
    std::uint64_t seed = 0x2545F4914F6CDD1D;
    int totals = 0;
    std::vector<std::string> drifted;
    for (const char* rate : rates) {
        for (int i = 0; i < kTotalsAtEachRate; ++i) {
            // Cents from 0.01 to 100,000.00, spread over every order of magnitude.
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            std::uint64_t limit = 10;
            for (std::uint64_t digits = (seed >> 60) % 7; digits > 0; --digits) limit *= 10;
            const std::int64_t cents = 1 + static_cast<std::int64_t>((seed >> 13) % limit);
            const std::string typed = NumberToText(static_cast<double>(cents) / 100);
            ++totals;

            SetRate(rate);
            Edit(Box::Qty, "1");
            Edit(Box::TotalPrice, typed);
            auto drift = [&](const std::string& step, const std::string& expected) {
                if ((*this)[Box::TotalPrice] != expected)
                    drifted.push_back(typed + " at " + rate + " %, " + step + ": " +
                                      (*this)[Box::TotalPrice] + " instead of " + expected);
                return (*this)[Box::TotalPrice] != expected;
            };
            bool kept = true;
            for (int quantity = 2; quantity <= 12 && kept; ++quantity) {
                Edit(Box::Qty, std::to_string(quantity));
                // cents * quantity / 100 has at most 11 digits: its nearest double shows exactly.
                kept = !drift("quantity " + std::to_string(quantity),
                              NumberToText(static_cast<double>(cents * quantity) / 100));
            }
            if (kept) {
                Edit(Box::Qty, "1");
                kept = !drift("quantity back to 1", typed);
            }
            if (kept) {
                SetRate(std::string(rate) == "20" ? "21" : "20");
                SetRate(rate);
                kept = !drift("rate changed and back", typed);
            }
        }
    }
    std::cout << totals - static_cast<int>(drifted.size()) << " of " << totals
              << " typed totals kept their amount\n";
    EXPECT_EQ(drifted, std::vector<std::string>{});
    EXPECT_EQ(reports, Reports{});
}

// A typed price and its text are the same number, and so is the subtotal of a price with cents
// times a whole quantity: the figures of a typed price are the digits they were when every step
// read the subtotal back from its box.
TEST_F(CalculatorTest, ATypedPriceGivesTheFiguresItsTextsGive) {
    using namespace extended;
    std::uint64_t seed = 0x9E3779B97F4A7C15;
    for (const char* rate : {"5", "7", "8.1", "19.6", "21", "2.5"}) {
        SetRate(rate);
        const Extended fraction = Multiply(TextToNumber(rate), kHundredth);
        for (int i = 0; i < 200; ++i) {
            seed = seed * 6364136223846793005u + 1442695040888963407u;
            const std::string price =
                NumberToText(static_cast<double>(1 + (seed >> 20) % 10'000'000) / 100);
            const std::string quantity = std::to_string(1 + (seed >> 8) % 12);
            Edit(Box::Qty, quantity);
            Edit(Box::ExVatPrice, price);
            const double shownSubTotal = TextToNumber((*this)[Box::SubTotal]);
            EXPECT_EQ((*this)[Box::Vat],
                      NumberToText(RoundToDouble(Multiply(shownSubTotal, fraction))))
                << price << " x " << quantity << " at " << rate << " %";
            EXPECT_EQ((*this)[Box::TotalPrice],
                      NumberToText(RoundToDouble(Multiply(shownSubTotal, Add(fraction, 1)))))
                << price << " x " << quantity << " at " << rate << " %";
        }
    }
    EXPECT_EQ(reports, Reports{});
}

}  // namespace
}  // namespace corvalin
