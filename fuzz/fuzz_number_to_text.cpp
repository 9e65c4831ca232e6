// NumberToText over every double bit pattern, with each of the two decimal separators.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "Errors.h"
#include "FuzzCheck.h"
#include "NumberText.h"

namespace {

using corvalin::NumberToText;
using corvalin::TextToNumber;
using corvalin::fuzz::Broken;
using corvalin::fuzz::Require;

constexpr std::size_t kShownDigits = 15;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// A shown amount as significant digits (no leading or trailing zeros) and the exponent E with
// which it reads 0.d1d2... x 10^E.
struct Shown {
    std::string digits;
    int exponent = 0;
    bool scientific = false;
};

std::string WithoutTrailingZeros(std::string digits) {
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    return digits;
}

// Reads a text NumberToText wrote for a finite non-zero magnitude, checking its form on the way.
Shown ReadShown(std::string_view text, char separator) {
    Shown shown;
    const std::size_t marker = text.find('E');
    shown.scientific = marker != std::string_view::npos;
    const std::string_view mantissa = text.substr(0, marker);
    int digitsBeforeSeparator = 0;
    bool separatorMet = false;
    for (const char c : mantissa) {
        if (c == separator) {
            Require(!separatorMet, "one separator at most", text);
            separatorMet = true;
        } else {
            Require(IsDigit(c), "a mantissa of digits and one separator", text);
            if (!separatorMet) ++digitsBeforeSeparator;
            if (c != '0' || !shown.digits.empty()) {
                shown.digits += c;
            } else if (separatorMet) {
                --shown.exponent;  // a zero between the separator and the first significant digit
            }
        }
    }
    Require(!shown.digits.empty(), "a non-zero value shows a non-zero digit", text);
    if (shown.scientific) {
        Require(digitsBeforeSeparator == 1 && mantissa[0] != '0', "one leading digit before the E",
                text);
        int power = 0;
        const std::string_view exponent = text.substr(marker + 1);
        const auto [end, error] =
            std::from_chars(exponent.data(), exponent.data() + exponent.size(), power);
        Require(error == std::errc() && end == exponent.data() + exponent.size() &&
                    exponent[0] != '+' && (exponent[0] != '0' || exponent.size() == 1) &&
                    exponent != "-0",
                "an exponent of digits, '-' only when negative, no leading zeros", text);
        shown.exponent = power + 1;
    } else if (mantissa[0] != '0') {
        shown.exponent = digitsBeforeSeparator;
    } else {
        Require(digitsBeforeSeparator == 1, "a fraction below one starts with a single zero", text);
    }
    Require(shown.digits.size() <= kShownDigits, "at most 15 significant digits", text);
    shown.digits = WithoutTrailingZeros(shown.digits);
    return shown;
}

// The rounding the text must show, worked from the exact 18-digit rounding (ties to even) that
// to_chars gives: then half up at the 16th digit, trailing zeros dropped.
Shown ExpectedShown(double magnitude) {
    char buffer[40];
    const char* end =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 17)
            .ptr;
    const std::string_view full(buffer, static_cast<std::size_t>(end - buffer));
    Shown shown;
    std::string digits;
    for (const char c : full.substr(0, full.find('e')))
        if (c != '.') digits += c;
    int power = 0;
    const std::string_view exponent = full.substr(full.find('e') + 1);
    std::from_chars(exponent.data() + (exponent[0] == '+' ? 1 : 0),
                    exponent.data() + exponent.size(), power);
    shown.exponent = power + 1;
    const bool up = digits[kShownDigits] >= '5';
    digits.resize(kShownDigits);
    if (up) {
        std::size_t k = kShownDigits;
        while (k > 0 && digits[k - 1] == '9') digits[--k] = '0';
        if (k == 0) {
            digits = "1";
            ++shown.exponent;
        } else {
            ++digits[k - 1];
        }
    }
    shown.digits = WithoutTrailingZeros(digits);
    return shown;
}

// The largest double is 1.7976931348623157E308; its 15-digit text, 1.79769313486232E308, lies
// beyond the point from which a value rounds to infinity (2^1024 - 2^970), so that text, and only
// that one, reads back as an overflow.
bool IsTextOfTheTopAmounts(std::string_view text, char separator) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return text == std::string("1") + separator + "79769313486232E308";
}

void CheckText(double value, char separator) {
    const std::string text = NumberToText(value, separator);
    if (std::isnan(value)) return Require(text == "NAN", "a not-a-number shows NAN", text);
    if (std::isinf(value))
        return Require(text == (value < 0 ? "-INF" : "INF"), "an infinity shows INF", text);
    if (value == 0) return Require(text == "0", "both zeros show 0", text);

    const bool negative = text[0] == '-';
    Require(negative == std::signbit(value), "a '-' exactly for a negative value", text);
    const Shown shown = ReadShown(std::string_view(text).substr(negative ? 1 : 0), separator);
    const Shown expected = ExpectedShown(std::fabs(value));
    Require(shown.digits == expected.digits && shown.exponent == expected.exponent,
            "the digits of the 18-digit rounding rounded again to 15", text);
    Require(shown.scientific == (shown.exponent > 15 || shown.exponent < -3),
            "the E form exactly outside 0.0001 to 15 whole digits", text);

    try {
        const std::string again = NumberToText(TextToNumber(text, separator), separator);
        Require(again == text, "a text read back and written again is the same text",
                text + " -> " + again);
    } catch (const corvalin::EOverflow&) {
        Require(IsTextOfTheTopAmounts(text, separator),
                "only the top amounts' text reads as an overflow", text);
    } catch (const std::exception& failure) {
        Broken("a written text reads back", text + ": " + failure.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    double value = 0;
    if (size < sizeof value) return 0;
    std::memcpy(&value, data, sizeof value);
    CheckText(value, '.');
    CheckText(value, ',');
    return 0;
}
