// The binding of the boxes to the calculator, through controls that only show text.
#include <gtest/gtest.h>

#include <array>
#include <exception>
#include <string>
#include <vector>

#include "BoxBinding.h"
#include "Calculator.h"

namespace {

using corvalin::Box;
using corvalin::BoxBinding;
using corvalin::BoxView;
using corvalin::Calculator;
using corvalin::kBoxCount;

// A control as a windowing system makes one: showing a text notifies a change, as a Win32 edit
// control's EN_CHANGE does, and the wrapper passes it on to the binding.
class FakeControl : public BoxView {
  public:
    std::string Text() const override { return text; }
    void ShowText(const std::string& shown) override {
        ++shows;
        text = shown;
        if (binding != nullptr) binding->UserEdit(box, text);
    }

    // The user's edit, as the control reports it.
    void Type(const std::string& typed) {
        text = typed;
        binding->UserEdit(box, typed);
    }

    BoxBinding* binding = nullptr;
    Box box = Box::ExVatPrice;
    std::string text;
    int shows = 0;
};

class BoxBindingTest : public ::testing::Test {
  protected:
    BoxBindingTest() {
        for (std::size_t i = 0; i < kBoxCount; ++i) {
            controls[i].box = static_cast<Box>(i);
            controls[i].binding = &binding;
            binding.Attach(static_cast<Box>(i), controls[i]);
        }
    }

    FakeControl& operator[](Box box) { return controls[static_cast<std::size_t>(box)]; }

    std::vector<std::string> reports;
    corvalin::Report report = [this](const std::exception& e) { reports.emplace_back(e.what()); };
    Calculator calculator{report};
    BoxBinding binding{calculator, report};
    std::array<FakeControl, kBoxCount> controls;
};

TEST_F(BoxBindingTest, EachControlShowsItsBoxFromTheStart) {
    EXPECT_EQ((*this)[Box::ExVatPrice].text, "0");
    EXPECT_EQ((*this)[Box::Qty].text, "1");
    EXPECT_EQ((*this)[Box::VatRate].text, "");
    EXPECT_EQ((*this)[Box::ExVatPrice].shows, 1);
    // A control that shows its box's text already is not written.
    EXPECT_EQ((*this)[Box::VatRate].shows, 0);
}

TEST_F(BoxBindingTest, AnEditRunsTheCalculatorAndItsWritesAreShownOnceEachWithoutReenteringIt) {
    (*this)[Box::VatRate].Type("20");
    binding.KeyReleasedInRateBox('0', false);
    calculator.ResetDeepestNesting();
    const int totalShownBefore = (*this)[Box::TotalPrice].shows;
    (*this)[Box::ExVatPrice].Type("100");

    EXPECT_EQ(calculator.Text(Box::ExVatPrice), "100");
    EXPECT_EQ((*this)[Box::SubTotal].text, "100");
    EXPECT_EQ((*this)[Box::Vat].text, "20");
    EXPECT_EQ((*this)[Box::TotalPrice].text, "120");
    EXPECT_EQ((*this)[Box::TotalPrice].shows, totalShownBefore + 1);
    // The total's write ran its handler once, inside the write: the control's own notification of
    // the write did not run it a second time.
    EXPECT_LE(calculator.DeepestNesting(), 2);
    EXPECT_TRUE(reports.empty());
}

TEST_F(BoxBindingTest, AControlsNotificationOfTheBindingsOwnWriteIsNoUserEdit) {
    // Written, the total runs its handler as a write, which works nothing back; taken for the
    // user's edit of the total, it would work the price back from a total of 0 at a rate of -100%
    // and fail.
    (*this)[Box::ExVatPrice].Type("100");
    EXPECT_EQ((*this)[Box::TotalPrice].text, "100");
    (*this)[Box::VatRate].Type("-100");
    binding.KeyReleasedInRateBox('0', false);
    EXPECT_EQ((*this)[Box::TotalPrice].text, "0");
    EXPECT_EQ((*this)[Box::ExVatPrice].text, "100");
    EXPECT_EQ(reports, std::vector<std::string>{});
}

TEST_F(BoxBindingTest, AFilteredEditIsShownBackInTheEditedControl) {
    (*this)[Box::ExVatPrice].Type("1x2");
    EXPECT_EQ((*this)[Box::ExVatPrice].text, "12");
    EXPECT_EQ(calculator.Text(Box::ExVatPrice), "12");
}

TEST_F(BoxBindingTest, AFailingEditIsReportedAndNothingEscapes) {
    (*this)[Box::ExVatPrice].Type("-");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], "'-' is not a valid floating point value");
}

TEST_F(BoxBindingTest, AChoiceFromTheQuantityListRecalculates) {
    (*this)[Box::ExVatPrice].Type("3");
    binding.ChooseQtyItem("5");
    EXPECT_EQ((*this)[Box::SubTotal].text, "15");
    EXPECT_EQ(calculator.Text(Box::Qty), "5");
}

TEST_F(BoxBindingTest, ARateTakesEffectOnTheReleaseOfAKeyThatWasNotPressedUnderAReport) {
    (*this)[Box::ExVatPrice].Type("100");
    (*this)[Box::VatRate].Type("10");
    EXPECT_EQ((*this)[Box::Vat].text, "0");

    // The Enter that closed a report lets go in the rate box: nothing happens.
    binding.KeyPressed(0x0d, false, true);
    binding.KeyReleasedInRateBox(0x0d, false);
    EXPECT_EQ((*this)[Box::Vat].text, "0");
    // An auto-repeat release does not count either.
    binding.KeyReleasedInRateBox('0', true);
    EXPECT_EQ((*this)[Box::Vat].text, "0");

    binding.KeyPressed('0', false, false);
    binding.KeyReleasedInRateBox('0', false);
    EXPECT_EQ((*this)[Box::Vat].text, "10");
}

}  // namespace
