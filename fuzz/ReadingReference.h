#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "BigNatural.h"

// What reading a box text must give, worked out on its own from the accepted form and the rules
// of the reading, with exact arithmetic: a reference for TextToNumber that shares none of its code.
namespace corvalin::fuzz {

// A text in the accepted form: its sign, every digit of its mantissa in order, and the power of
// ten that scales them (the exponent less the count of digits after the separator).
struct AcceptedText {
    bool negative = false;
    std::string digits;
    long power = 0;
};

// [spaces][+|-]digits[separator digits][(E|e)[+|-]digits][spaces], with at least a digit or the
// separator after the sign; the exponent's digits are read while its value is below 500, and a
// digit left over after that is not in the form.
inline std::optional<AcceptedText> Recognise(std::string_view text, char separator) {
    AcceptedText accepted;
    std::size_t i = 0;
    auto digitAt = [&](std::size_t k) {
        return k < text.size() && text[k] >= '0' && text[k] <= '9';
    };
    while (i < text.size() && text[i] == ' ') ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) accepted.negative = text[i++] == '-';
    bool mantissaSeen = false;
    while (digitAt(i)) {
        accepted.digits += text[i++];
        mantissaSeen = true;
    }
    if (i < text.size() && text[i] == separator) {
        ++i;
        mantissaSeen = true;
        while (digitAt(i)) {
            accepted.digits += text[i++];
            --accepted.power;
        }
    }
    if (!mantissaSeen) return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        long exponent = 0;
        while (digitAt(i)) {
            if (exponent >= 500) return std::nullopt;
            exponent = exponent * 10 + (text[i++] - '0');
        }
        accepted.power += negativeExponent ? -exponent : exponent;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return std::nullopt;
    return accepted;
}

// The digits gathered one at a time, value * 10 + digit, each of the two steps rounded to the
// extended format (64-bit mantissa, ties to even): value = mantissa * 2^exponent, or infinite.
struct Gathered {
    std::uint64_t mantissa = 0;
    long exponent = 0;
    bool infinite = false;
};

constexpr long kExtendedTop = 16384;          // extended values lie below 2^16384
constexpr long kExtendedLowestStep = -16445;  // the smallest extended denormal
constexpr long kDoubleTop = 1024;
constexpr long kDoubleLowestStep = -1074;

inline Gathered RoundToExtended(unsigned __int128 value, long exponent) {
    int length = 0;
    for (unsigned __int128 v = value; v != 0; v >>= 1) ++length;
    if (length > 64) {
        const int cut = length - 64;
        unsigned __int128 kept = value >> cut;
        const unsigned __int128 dropped = value & ((static_cast<unsigned __int128>(1) << cut) - 1);
        const unsigned __int128 half = static_cast<unsigned __int128>(1) << (cut - 1);
        if (dropped > half || (dropped == half && (kept & 1) != 0)) ++kept;
        exponent += cut;
        if ((kept >> 64) != 0) {  // rounded up to 2^64
            kept >>= 1;
            ++exponent;
        }
        value = kept;
    }
    Gathered g{static_cast<std::uint64_t>(value), exponent, false};
    g.infinite = g.mantissa != 0 && exponent + 64 > kExtendedTop;
    return g;
}

inline Gathered Gather(const std::string& digits) {
    Gathered g;
    for (const char c : digits) {
        if (g.infinite) break;
        const auto digit = static_cast<unsigned>(c - '0');
        g = RoundToExtended(static_cast<unsigned __int128>(g.mantissa) * 10, g.exponent);
        if (g.infinite) break;
        if (g.exponent >= 64) continue;  // the digit is below half a step: it rounds away
        g = RoundToExtended((static_cast<unsigned __int128>(g.mantissa) << g.exponent) + digit, 0);
    }
    return g;
}

enum class Outcome { Value, ConvertError, Overflow };

// The outcomes a text may have: exactly one, or (where the rounding of the scaling steps leaves
// it open) either of two neighbours; for a value, the doubles it may be.
struct ExpectedReading {
    Outcome outcome = Outcome::Value;
    bool orOverflow = false;  // a value at the top of the double range may overflow instead
    bool orConvertError = false;
    double lowest = 0;
    double highest = 0;
    bool exact = false;
};

inline double ToDouble(const BinaryValue& v) {
    return std::ldexp(static_cast<double>(v.mantissa), static_cast<int>(v.exponent));
}

// Where the power of ten scales the gathered digits in one step by an exact factor (10^27 is
// below 2^64 * 2^27), the reading is exact: the product or quotient rounded once to extended,
// then to double. A larger power is taken in a few steps by rounded factors; then the extended
// result lies within (2 * steps + 2) units of 2^-64 of the exact one, and the double is the
// rounding of some value in that band.
inline ExpectedReading ExpectedFor(const AcceptedText& text) {
    ExpectedReading expected;
    const Gathered g = Gather(text.digits);
    if (g.infinite) {
        expected.outcome = Outcome::ConvertError;
        return expected;
    }
    const double zero = text.negative ? -0.0 : 0.0;
    if (g.mantissa == 0) {
        expected.lowest = expected.highest = zero;
        expected.exact = true;
        return expected;
    }
    const long power = text.power;
    const unsigned long magnitude = static_cast<unsigned long>(power < 0 ? -power : power);
    BigNatural numerator = BigNatural(g.mantissa).Shifted(static_cast<std::size_t>(g.exponent));
    BigNatural denominator(1);
    if (power > 0) {
        // Far beyond the extended range: no need to work it out.
        if (static_cast<long>(numerator.BitLength()) + power * 3 > kExtendedTop + 64) {
            expected.outcome = Outcome::ConvertError;
            return expected;
        }
        numerator = [&] {
            BigNatural n = numerator;
            for (unsigned long i = 0; i < magnitude; ++i) n.MultiplySmall(10);
            return n;
        }();
    } else {
        // Far below the smallest double: zero, whatever the steps.
        if (static_cast<long>(numerator.BitLength()) - static_cast<long>(magnitude) * 3 <
            kDoubleLowestStep - 8) {
            expected.lowest = expected.highest = zero;
            return expected;
        }
        denominator = BigNatural::Power(10, magnitude);
    }

    expected.exact = magnitude <= 27;
    const long steps =
        3 + (magnitude > 5119 ? static_cast<long>((magnitude - 5119) / 4608 + 1) : 0);
    const std::uint64_t slack = expected.exact ? 0 : static_cast<std::uint64_t>(2 * steps + 2);
    // The band's ends: exact * (2^64 -+ slack) / 2^64.
    BigNatural low = numerator;
    BigNatural high = numerator;
    BigNatural bandDenominator = denominator;
    if (slack != 0) {
        low = numerator.Shifted(64);
        low.Subtract(BigNatural(numerator).MultiplySmall(static_cast<std::uint32_t>(slack)));
        high = numerator.Shifted(64);
        high.Add(BigNatural(numerator).MultiplySmall(static_cast<std::uint32_t>(slack)));
        bandDenominator = denominator.Shifted(64);
    }
    const BinaryValue lowExtended = RoundQuotient(low, bandDenominator, 64, kExtendedLowestStep);
    const BinaryValue highExtended = RoundQuotient(high, bandDenominator, 64, kExtendedLowestStep);
    if (lowExtended.mantissa != 0 && lowExtended.TopBit() >= kExtendedTop) {
        expected.outcome = Outcome::ConvertError;
        return expected;
    }
    if (highExtended.mantissa != 0 && highExtended.TopBit() >= kExtendedTop) {
        expected.outcome = Outcome::Overflow;
        expected.orConvertError = true;
        return expected;
    }
    // The extended result rounded to double, with the double's denormals.
    auto toDouble = [](const BinaryValue& extended) {
        const BigNatural whole =
            FromWide(extended.mantissa)
                .Shifted(static_cast<std::size_t>(std::max(extended.exponent, 0L)));
        const BigNatural scale =
            BigNatural(1).Shifted(static_cast<std::size_t>(std::max(-extended.exponent, 0L)));
        return RoundQuotient(whole, scale, 53, kDoubleLowestStep);
    };
    const BinaryValue lowDouble = toDouble(lowExtended);
    const BinaryValue highDouble = toDouble(highExtended);
    const bool lowOverflows = lowDouble.mantissa != 0 && lowDouble.TopBit() >= kDoubleTop;
    const bool highOverflows = highDouble.mantissa != 0 && highDouble.TopBit() >= kDoubleTop;
    if (lowOverflows) {
        expected.outcome = Outcome::Overflow;
        return expected;
    }
    expected.orOverflow = highOverflows;
    const double sign = text.negative ? -1.0 : 1.0;
    expected.lowest = sign * ToDouble(lowDouble);
    expected.highest = highOverflows ? sign * 1.7976931348623157e308 : sign * ToDouble(highDouble);
    if (text.negative) std::swap(expected.lowest, expected.highest);
    return expected;
}

}  // namespace corvalin::fuzz
