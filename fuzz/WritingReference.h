#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>

#include "BigNatural.h"

// The text an amount must show, worked out on its own from the double's exact value with exact
// decimal arithmetic: a reference for NumberToText that shares none of its code.
namespace corvalin::fuzz {

// Rounds a run of significant digits to `count` of them, giving up the rest; `roundUp` decides
// from the first digit given up and whether any non-zero digit follows it. Returns true when the
// rounding carried into a new leading digit.
template <class RoundUp>
bool RoundDigits(std::string& digits, std::size_t count, RoundUp roundUp) {
    if (digits.size() <= count) return false;
    const char first = digits[count];
    const bool restNonZero = digits.find_first_not_of('0', count + 1) != std::string::npos;
    const bool up = roundUp(digits[count - 1], first, restNonZero);
    digits.resize(count);
    if (!up) return false;
    std::size_t k = count;
    while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
    if (k > 0) {
        ++digits[k - 1];
        return false;
    }
    digits.insert(digits.begin(), '1');
    digits.pop_back();
    return true;
}

inline std::string ExpectedText(double value, char separator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";

    // value = mantissa * 2^exponent exactly
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<long>((bits >> 52) & 0x7FF);
    std::uint64_t mantissa = bits & ((std::uint64_t{1} << 52) - 1);
    long exponent = -1074;
    if (biased != 0) {
        mantissa |= std::uint64_t{1} << 52;
        exponent = biased - 1075;
    }
    // The exact decimal digits and the E with which they read 0.d1d2... x 10^E: a negative power
    // of two is 5^n / 10^n.
    BigNatural exact(mantissa);
    long decimalShift = 0;
    if (exponent >= 0) {
        exact = exact.Shifted(static_cast<std::size_t>(exponent));
    } else {
        for (long i = 0; i < -exponent; ++i) exact.MultiplySmall(5);
        decimalShift = exponent;
    }
    std::string digits = exact.Decimal();
    long e = static_cast<long>(digits.size()) + decimalShift;

    // First to 18 digits, ties to even; then to 15, a 16th digit of 5 or more rounding up.
    if (RoundDigits(digits, 18, [](char last, char first, bool rest) {
            return first > '5' || (first == '5' && (rest || (last - '0') % 2 == 1));
        }))
        ++e;
    if (RoundDigits(digits, 15, [](char, char first, bool) { return first >= '5'; })) ++e;
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string text = value < 0 ? "-" : "";
    if (e > 15 || e < -3) {
        text += digits[0];
        if (digits.size() > 1) text += separator + digits.substr(1);
        text += 'E';
        text += std::to_string(e - 1);  // "-" exactly when negative, no leading zeros
    } else if (e >= 1) {
        const auto whole = static_cast<std::size_t>(e);
        while (digits.size() < whole) digits += '0';
        text += digits.substr(0, whole);
        if (digits.size() > whole) text += separator + digits.substr(whole);
    } else {
        text += '0';
        text += separator;
        text += std::string(static_cast<std::size_t>(-e), '0') + digits;
    }
    return text;
}

}  // namespace corvalin::fuzz
