#pragma once

#include <gtest/gtest.h>

#include <array>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "Calculator.h"

namespace corvalin::testing_support {

// A calculator as the window holds it right after start, with every report recorded. Like the
// window, the fixture shows each box's text as the calculator announces its writes; every report
// checks that what is shown is what the boxes hold, since a report is modal and the window stays
// on screen behind it.
class CalculatorTest : public ::testing::Test {
  protected:
    using Texts = std::array<std::string, kBoxCount>;

    CalculatorTest() {
        calculator.SetBoxWritten([this](Box box, const std::string& text) {
            ++writes[static_cast<std::size_t>(box)];
            shown[static_cast<std::size_t>(box)] = text;
        });
    }

    // The user's edit of a box to this whole text.
    void Edit(Box box, std::string text) {
        shown[static_cast<std::size_t>(box)] = text;
        calculator.UserEdit(box, std::move(text));
    }

    // Sets the rate the way a person does: selects the box's text, types, releases the key.
    void SetRate(std::string_view rate) {
        TypeKeys(Box::VatRate, rate);
        reports.clear();
        textsAtReport.clear();
    }

    // Selects the box's whole text and types over it, one key at a time; each key is one edit of
    // the text as the box then holds it. Key releases in the rate box recalculate, as they do on
    // screen.
    void TypeKeys(Box box, std::string_view keys) {
        bool first = true;
        for (const char key : keys) {
            std::string edited = first ? std::string() : calculator.Text(box);
            edited += key;
            first = false;
            Edit(box, edited);
            if (box == Box::VatRate) calculator.VatRateBoxKeyRelease();
        }
    }

    // Clears the box as a person does with the whole text selected and Delete.
    void Clear(Box box) { Edit(box, ""); }

    const std::string& operator[](Box box) const { return calculator.Text(box); }

    Texts AllTexts() const {
        Texts texts;
        for (std::size_t box = 0; box < kBoxCount; ++box)
            texts[box] = calculator.Text(static_cast<Box>(box));
        return texts;
    }

    std::vector<std::string> reports;
    std::vector<Texts> textsAtReport;  // every box's text at the moment of each report
    Texts shown{"0", "1", "", "", "", ""};
    Calculator calculator{[this](const std::exception& failure) {
        reports.emplace_back(failure.what());
        textsAtReport.push_back(AllTexts());
        EXPECT_EQ(shown, AllTexts())
            << "the window lags behind the boxes while \"" << failure.what() << "\" is reported";
    }};
    std::size_t writes[kBoxCount] = {};
};

}  // namespace corvalin::testing_support
