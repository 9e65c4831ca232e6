#pragma once

#include <bit>
#include <concepts>
#include <cstdint>
#include <type_traits>

// The extended binary format every amount is worked in: a sign, a 15-bit exponent biased by 16383
// and a 64-bit significand with an explicit integer bit, with denormals, infinities and NaNs. Each
// step rounds its exact result once, to nearest with ties to even, and yields the bits and faults
// that an x87 unit at 64-bit precision yields, on every platform, whatever its own long double.
namespace corvalin {

class Extended {
  public:
    static constexpr int kBias = 16383;
    static constexpr std::uint16_t kMaxExponent = 0x7FFF;  // infinities and NaNs
    static constexpr std::uint64_t kIntegerBit = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kQuietBit = std::uint64_t{1} << 62;

    constexpr Extended() noexcept = default;  // +0

    // Exact: every double and every 64-bit integer is an extended value.
    constexpr Extended(double value) noexcept;  // NOLINT(google-explicit-constructor)
    template <std::integral Integer>
    constexpr Extended(Integer value) noexcept;  // NOLINT(google-explicit-constructor)

    static constexpr Extended FromBits(std::uint16_t signAndExponent,
                                       std::uint64_t significand) noexcept {
        Extended x;
        x.signAndExponent_ = signAndExponent;
        x.significand_ = significand;
        return x;
    }

    constexpr std::uint16_t SignAndExponent() const noexcept { return signAndExponent_; }
    constexpr std::uint64_t Significand() const noexcept { return significand_; }
    constexpr std::uint16_t BiasedExponent() const noexcept { return signAndExponent_ & 0x7FFF; }
    constexpr bool IsNegative() const noexcept { return (signAndExponent_ & 0x8000) != 0; }
    constexpr bool IsZero() const noexcept { return BiasedExponent() == 0 && significand_ == 0; }
    constexpr bool IsInfinite() const noexcept {
        return BiasedExponent() == kMaxExponent && significand_ == kIntegerBit;
    }
    constexpr bool IsNaN() const noexcept {
        return BiasedExponent() == kMaxExponent && (significand_ << 1) != 0;
    }

    constexpr Extended operator-() const noexcept {
        return FromBits(static_cast<std::uint16_t>(signAndExponent_ ^ 0x8000), significand_);
    }

    // The same bits (so +0 and -0 differ, and a NaN equals itself).
    friend constexpr bool operator==(Extended, Extended) noexcept = default;

  private:
    std::uint64_t significand_ = 0;
    std::uint16_t signAndExponent_ = 0;
};

constexpr Extended::Extended(double value) noexcept {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 48) & 0x8000);
    const auto exponent = static_cast<int>((bits >> 52) & 0x7FF);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (exponent == 0x7FF) {
        // A signalling NaN comes out quiet, as from the unit's load.
        significand_ = fraction == 0 ? kIntegerBit : kIntegerBit | kQuietBit | (fraction << 11);
        signAndExponent_ = sign | kMaxExponent;
    } else if (exponent != 0) {
        significand_ = kIntegerBit | (fraction << 11);
        signAndExponent_ = static_cast<std::uint16_t>(sign | (exponent - 1023 + kBias));
    } else if (fraction != 0) {
        const int shift = std::countl_zero(fraction);
        significand_ = fraction << shift;
        signAndExponent_ = static_cast<std::uint16_t>(sign | (-1022 + 11 - shift + kBias));
    } else {
        signAndExponent_ = sign;
    }
}

template <std::integral Integer>
constexpr Extended::Extended(Integer value) noexcept {
    static_assert(sizeof(Integer) <= 8, "an extended value holds up to 64 integer bits");
    if (value == 0) return;
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    std::uint16_t sign = 0;
    if constexpr (std::is_signed_v<Integer>) {
        if (value < 0) {
            magnitude = 0 - magnitude;
            sign = 0x8000;
        }
    }
    const int shift = std::countl_zero(magnitude);
    significand_ = magnitude << shift;
    signAndExponent_ = static_cast<std::uint16_t>(sign | (63 - shift + kBias));
}

namespace extended {

// The faults the program reports; the unit's other flags (denormal, underflow, inexact) pass.
enum class Fault : std::uint8_t { None, Invalid, ZeroDivide, Overflow };

// A step's result as the unit leaves it with its faults masked: the value it stores (infinity on
// overflow, the default NaN on an invalid operation) and the fault it flags.
template <class Value>
struct Outcome {
    Value value;
    Fault fault;
};

Outcome<Extended> Product(Extended a, Extended b) noexcept;
Outcome<Extended> Quotient(Extended a, Extended b) noexcept;
Outcome<Extended> Sum(Extended a, Extended b) noexcept;
Outcome<double> NearestDouble(Extended value) noexcept;

// Throws EInvalidOp, EZeroDivide or EOverflow.
[[noreturn]] void Raise(Fault fault);

template <class Value>
Value Checked(Outcome<Value> outcome) {
    if (outcome.fault != Fault::None) [[unlikely]]
        Raise(outcome.fault);
    return outcome.value;
}

// The steps the calculator takes: each throws its fault (EInvalidOp for 0/0, inf - inf or 0 x inf,
// EZeroDivide for a finite non-zero value over zero, EOverflow) instead of handing on a result.
inline Extended Multiply(Extended a, Extended b) {
    return Checked(Product(a, b));
}
inline Extended Divide(Extended a, Extended b) {
    return Checked(Quotient(a, b));
}
inline Extended Add(Extended a, Extended b) {
    return Checked(Sum(a, b));
}
// EOverflow when the value lies beyond the double range; below it, a denormal or zero.
inline double RoundToDouble(Extended value) {
    return Checked(NearestDouble(value));
}

// The extended value nearest to one hundredth, 0xA3D70A3D70A3D70A * 2^-70 (0.01 as a double is
// further off).
inline constexpr Extended kHundredth = Extended::FromBits(0x3FF8, 0xA3D70A3D70A3D70A);

}  // namespace extended
}  // namespace corvalin
