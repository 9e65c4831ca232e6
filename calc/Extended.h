#pragma once

#include <cfloat>

// Every amount is worked in x87 extended precision (64-bit mantissa) and only then rounded to
// double, step by step; another long double would silently give other last digits.
static_assert(LDBL_MANT_DIG == 64 && LDBL_MAX_EXP == 16384,
              "Corvalin's arithmetic needs the x87 80-bit long double (x86-64 with GCC or Clang)");

namespace corvalin::extended {

// The extended value nearest to one hundredth (the decimal literal is rounded to long double by
// the compiler; (long double)0.01 would widen the double instead and be further off).
inline constexpr long double kHundredth = 0.01L;

// Single arithmetic steps, each rounded to extended precision. Faults are detected by testing the
// status flags after the step, with traps left masked, and thrown before the result is handed on:
// EInvalidOp (0/0), EZeroDivide (x/0), EOverflow. Denormals, underflow and inexact results pass.
long double Multiply(long double a, long double b);
long double Divide(long double a, long double b);
long double Add(long double a, long double b);

// Rounds to double; EOverflow when the value lies beyond the double range.
double RoundToDouble(long double value);

}  // namespace corvalin::extended
