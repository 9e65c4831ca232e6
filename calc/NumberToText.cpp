// A number to a box text: rounded to 15 significant digits (half up, after an exact expansion where
// the shortest text has more), trailing zeros dropped, in plain or exponent form as the magnitude
// asks, with the user's decimal separator.
#include "NumberToText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace corvalin {
namespace {

constexpr int kShownDigits = 15;
// The first rounding keeps this many digits, ties to even; the second rounds half up to 15.
constexpr int kFirstRoundingDigits = 18;

// The significant digits of a finite non-zero magnitude rounded to 15 digits, trailing zeros
// dropped, and the exponent E with which it reads 0.d1d2... x 10^E.
struct Digits {
    char digits[kFirstRoundingDigits + 1];
    int count;
    int exponent;
};

Digits RoundToShownDigits(double magnitude) {
    // The shortest text that reads back as this double: with at most 15 digits it is already the
    // double's 15-digit rounding (a normal double lies within 0.11 units of the 16th digit of
    // that text, so both roundings land on it), which spares the exact conversion for most amounts.
    char buffer[40];
    const char* end =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
    Digits out{};
    auto collect = [&](const char* first, const char* last) {
        out.count = 0;
        for (const char* p = first; p != last && *p != 'e'; ++p)
            if (*p != '.') out.digits[out.count++] = *p;
        const char* e = first;
        while (*e != 'e') ++e;
        int exponent10 = 0;
        std::from_chars(e + (e[1] == '+' ? 2 : 1), last, exponent10);
        out.exponent = exponent10 + 1;
    };
    collect(buffer, end);
    // Below the normal range a double has fewer than 53 bits and the shortcut does not hold.
    if (out.count > kShownDigits || magnitude < std::numeric_limits<double>::min()) {
        // Exact decimal expansion rounded to 18 digits (ties to even), then half up on digit 16.
        end = std::to_chars(buffer, buffer + sizeof buffer, magnitude,
                            std::chars_format::scientific, kFirstRoundingDigits - 1)
                  .ptr;
        collect(buffer, end);
        const bool up = out.digits[kShownDigits] >= '5';
        out.count = kShownDigits;
        if (up) {
            int k = kShownDigits - 1;
            while (k >= 0 && out.digits[k] == '9') out.digits[k--] = '0';
            if (k >= 0) {
                ++out.digits[k];
            } else {
                out.digits[0] = '1';
                out.count = 1;
                ++out.exponent;
            }
        }
    }
    while (out.count > 1 && out.digits[out.count - 1] == '0') --out.count;
    return out;
}

}  // namespace

std::string NumberToText(double value, char decimalSeparator) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";

    const Digits d = RoundToShownDigits(std::fabs(value));
    const std::string_view digits(d.digits, static_cast<std::size_t>(d.count));
    const int e = d.exponent;

    std::string text;
    text.reserve(24);
    if (value < 0) text += '-';
    if (e > kShownDigits || e < -3) {
        text += digits[0];
        if (digits.size() > 1) {
            text += decimalSeparator;
            text.append(digits.substr(1));
        }
        text += 'E';
        if (e - 1 < 0) text += '-';
        char exponent[8];
        text.append(exponent,
                    std::to_chars(exponent, exponent + sizeof exponent, std::abs(e - 1)).ptr);
    } else if (e >= 1) {
        const auto whole = static_cast<std::size_t>(e);
        text.append(digits.substr(0, std::min(whole, digits.size())));
        if (digits.size() < whole) text.append(whole - digits.size(), '0');
        if (digits.size() > whole) {
            text += decimalSeparator;
            text.append(digits.substr(whole));
        }
    } else {
        text += '0';
        text += decimalSeparator;
        text.append(static_cast<std::size_t>(-e), '0');
        text.append(digits);
    }
    return text;
}

}  // namespace corvalin
