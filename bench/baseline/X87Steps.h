#pragma once

#include <string_view>

// The core's arithmetic as it was before it had its own: x87 long double steps with the faults
// read from the status flags, and the number reader built on them. Kept only so that the
// benchmark can set the core's figures beside it; nothing in the program uses it.
namespace corvalin::baseline {

inline constexpr long double kHundredth = 0.01L;

long double Multiply(long double a, long double b);
long double Divide(long double a, long double b);
long double Add(long double a, long double b);
double RoundToDouble(long double value);

double TextToNumber(std::string_view text, char decimalSeparator = '.');

}  // namespace corvalin::baseline
