#pragma once

#include <string>

// A number to a box text, with the decimal separator of the user's locale; the rate file does not
// use it (it is always written with '.'). Its counterpart is TextToNumber.
namespace corvalin {

// Writes at most 15 significant digits: "25", "4.375", "0.333333333333333", "1.234E-5", "1E15".
std::string NumberToText(double value, char decimalSeparator = '.');

}  // namespace corvalin
