#pragma once

#include <gtest/gtest.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "Calculator.h"

namespace corvalin::testing_support {

// A calculator as the window holds it right after start, with every report recorded.
class CalculatorTest : public ::testing::Test {
  protected:
    CalculatorTest() {
        calculator.SetBoxWritten(
            [this](Box box, const std::string&) { ++writes[static_cast<std::size_t>(box)]; });
    }

    // Sets the rate the way a person does: selects the box's text, types, releases the key.
    void SetRate(std::string_view rate) {
        TypeKeys(Box::VatRate, rate);
        reports.clear();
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
            calculator.UserEdit(box, edited);
            if (box == Box::VatRate) calculator.VatRateBoxKeyRelease();
        }
    }

    // Clears the box as a person does with the whole text selected and Delete.
    void Clear(Box box) { calculator.UserEdit(box, ""); }

    const std::string& operator[](Box box) const { return calculator.Text(box); }

    std::vector<std::string> reports;
    Calculator calculator{
        [this](const std::exception& failure) { reports.emplace_back(failure.what()); }};
    std::size_t writes[kBoxCount] = {};
};

}  // namespace corvalin::testing_support
