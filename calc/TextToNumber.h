#pragma once

#include <string_view>

// A box text to a number, with the decimal separator of the user's locale; the rate file does not
// use it (it is always written with '.'). Its counterpart is NumberToText.
namespace corvalin {

// Reads [spaces][+|-]digits[sep digits][(E|e)[+|-]digits][spaces]. The digits are gathered and
// scaled in extended precision, then rounded to double.
// Throws EConvertError("'<text>' is not a valid floating point value", the text quoted as
// NotAFloatingPointValue quotes it) for any other text or a value beyond the extended range, and
// EOverflow for a value beyond the double range.
double TextToNumber(std::string_view text, char decimalSeparator = '.');

}  // namespace corvalin
