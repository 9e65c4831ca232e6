#pragma once

#include <string>
#include <string_view>

// The conversions between box texts and numbers. Both take the decimal separator of the user's
// locale; the rate file does not use them (it is always written with '.').
namespace corvalin {

// Reads [spaces][+|-]digits[sep digits][(E|e)[+|-]digits][spaces]. The digits are gathered and
// scaled in extended precision, then rounded to double.
// Throws EConvertError("'<text>' is not a valid floating point value") for any other text or a
// value beyond the extended range, and EOverflow for a value beyond the double range.
double TextToNumber(std::string_view text, char decimalSeparator = '.');

// Writes at most 15 significant digits: "25", "4.375", "0.333333333333333", "1.234E-5", "1E15".
std::string NumberToText(double value, char decimalSeparator = '.');

}  // namespace corvalin
