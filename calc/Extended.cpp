#include "Extended.h"

#include <bit>

#include "Errors.h"
#include "U128.h"

namespace corvalin::extended {
namespace {

using u128::U128;

constexpr std::uint16_t kSignBit = 0x8000;
constexpr Extended kDefaultNaN =
    Extended::FromBits(0xFFFF, Extended::kIntegerBit | Extended::kQuietBit);

// A finite non-zero value as significand x 2^(exponent - 63), the significand's top bit set.
struct Unpacked {
    std::uint64_t significand;
    int exponent;
};

constexpr std::uint16_t SignOf(Extended x) noexcept {
    return x.SignAndExponent() & kSignBit;
}

// Normal numbers: the fast path of every step.
constexpr bool IsNormal(Extended x) noexcept {
    const unsigned exponent = x.BiasedExponent();
    return exponent - 1u < Extended::kMaxExponent - 1u &&
           (x.Significand() & Extended::kIntegerBit) != 0;
}

// Encodings the unit refuses as operands: a non-zero exponent without the integer bit
// (unnormals, pseudo-infinities and pseudo-NaNs).
constexpr bool IsUnsupported(Extended x) noexcept {
    return x.BiasedExponent() != 0 && (x.Significand() & Extended::kIntegerBit) == 0;
}

constexpr bool IsSignalling(Extended x) noexcept {
    return x.IsNaN() && (x.Significand() & Extended::kQuietBit) == 0;
}

constexpr Extended Quiet(Extended x) noexcept {
    return Extended::FromBits(x.SignAndExponent(), x.Significand() | Extended::kQuietBit);
}

constexpr Extended Infinity(std::uint16_t sign) noexcept {
    return Extended::FromBits(sign | Extended::kMaxExponent, Extended::kIntegerBit);
}

constexpr Extended Zero(std::uint16_t sign) noexcept {
    return Extended::FromBits(sign, 0);
}

// A pseudo-denormal (a zero exponent with the integer bit set) as the normal value it stands for.
constexpr Extended Canonical(Extended x) noexcept {
    if (x.BiasedExponent() != 0 || (x.Significand() & Extended::kIntegerBit) == 0) return x;
    return Extended::FromBits(x.SignAndExponent() | 1, x.Significand());
}

// Denormals (and the pseudo-denormals the unit also reads) come out normalised.
constexpr Unpacked Unpack(Extended x) noexcept {
    const int biased = x.BiasedExponent();
    if (biased != 0) return {x.Significand(), biased - Extended::kBias};
    const int shift = std::countl_zero(x.Significand());
    return {x.Significand() << shift, 1 - Extended::kBias - shift};
}

// The result of an operation with a NaN operand (or an unsupported one), as the unit picks it: a
// quiet NaN over a signalling one, else the larger significand, else the positive one; a
// signalling NaN is made quiet and flags an invalid operation.
Outcome<Extended> PropagateNaN(Extended a, Extended b) noexcept {
    if (IsUnsupported(a) || IsUnsupported(b)) return {kDefaultNaN, Fault::Invalid};
    const Fault fault = IsSignalling(a) || IsSignalling(b) ? Fault::Invalid : Fault::None;
    if (!b.IsNaN()) return {Quiet(a), fault};
    if (!a.IsNaN()) return {Quiet(b), fault};
    if (IsSignalling(a) != IsSignalling(b)) return {IsSignalling(a) ? b : a, fault};
    if (a.Significand() != b.Significand())
        return {Quiet(a.Significand() > b.Significand() ? a : b), fault};
    return {Quiet(a.IsNegative() ? b : a), fault};
}

constexpr bool NeedsNaNRule(Extended x) noexcept {
    return x.IsNaN() || IsUnsupported(x);
}

// Rounds significand x 2^(exponent - 127), the significand's bit 127 set, to the extended format:
// to 64 bits, or to the denormal grid below the normal range, and to infinity past the largest
// value, which is an overflow. The unit decides overflow after rounding, as done here.
Outcome<Extended> RoundAndPack(std::uint16_t sign, int exponent, U128 significand) noexcept {
    int biased = exponent + Extended::kBias;
    if (biased <= 0) {
        significand = u128::ShiftRightSticky(significand, 1 - biased);
        biased = 0;
    }
    std::uint64_t kept = significand.hi;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
    if (significand.lo > kHalf || (significand.lo == kHalf && (kept & 1) != 0)) {
        ++kept;
        if (kept == 0) {
            kept = Extended::kIntegerBit;
            ++biased;
        } else if (biased == 0 && kept == Extended::kIntegerBit) {
            biased = 1;  // a denormal rounded up to the smallest normal value
        }
    }
    if (biased >= Extended::kMaxExponent) return {Infinity(sign), Fault::Overflow};
    return {Extended::FromBits(static_cast<std::uint16_t>(sign | biased), kept), Fault::None};
}

Outcome<Extended> MultiplyFinite(std::uint16_t sign, Unpacked a, Unpacked b) noexcept {
    U128 product = u128::Multiply(a.significand, b.significand);
    int exponent = a.exponent + b.exponent + 1;
    if ((product.hi & Extended::kIntegerBit) == 0) {
        product = u128::ShiftLeft(product, 1);
        --exponent;
    }
    return RoundAndPack(sign, exponent, product);
}

Outcome<Extended> DivideFinite(std::uint16_t sign, Unpacked a, Unpacked b) noexcept {
    // The dividend is placed so that the quotient has exactly 64 bits, the top one set.
    const bool shifted = a.significand >= b.significand;
    const u128::QuotientRemainder division =
        shifted ? u128::Divide(a.significand >> 1, a.significand << 63, b.significand)
                : u128::Divide(a.significand, 0, b.significand);
    const int exponent = a.exponent - b.exponent - (shifted ? 0 : 1);
    // The remainder only has to say where the rest lies against a half: none, below, on, above.
    std::uint64_t rest = 0;
    if (division.remainder != 0) {
        const std::uint64_t other = b.significand - division.remainder;
        rest = division.remainder < other    ? 1
               : division.remainder == other ? std::uint64_t{1} << 63
                                             : (std::uint64_t{1} << 63) | 1;
    }
    return RoundAndPack(sign, exponent, {division.quotient, rest});
}

// Adds magnitudes, or subtracts them when the signs differ; |a| >= |b|, both finite non-zero.
Outcome<Extended> AddFinite(std::uint16_t sign, bool subtract, Unpacked a, Unpacked b) noexcept {
    const U128 larger{a.significand, 0};
    const U128 smaller = u128::ShiftRightSticky({b.significand, 0}, a.exponent - b.exponent);
    if (!subtract) {
        U128 sum{larger.hi + smaller.hi, smaller.lo};
        if (sum.hi < larger.hi) {  // carried out of bit 127
            sum = u128::ShiftRightSticky(sum, 1);
            sum.hi |= Extended::kIntegerBit;
            return RoundAndPack(sign, a.exponent + 1, sum);
        }
        return RoundAndPack(sign, a.exponent, sum);
    }
    const U128 difference{larger.hi - smaller.hi - (smaller.lo != 0 ? 1 : 0), 0 - smaller.lo};
    if (difference.hi == 0 && difference.lo == 0) return {Zero(0), Fault::None};
    const int shift = u128::CountLeadingZeros(difference);
    return RoundAndPack(sign, a.exponent - shift, u128::ShiftLeft(difference, shift));
}

constexpr bool MagnitudeBelow(Unpacked a, Unpacked b) noexcept {
    return a.exponent < b.exponent || (a.exponent == b.exponent && a.significand < b.significand);
}

}  // namespace

Outcome<Extended> Product(Extended a, Extended b) noexcept {
    const std::uint16_t sign = SignOf(a) ^ SignOf(b);
    if (IsNormal(a) && IsNormal(b)) [[likely]]
        return MultiplyFinite(sign, Unpack(a), Unpack(b));
    if (NeedsNaNRule(a) || NeedsNaNRule(b)) return PropagateNaN(a, b);
    if (a.IsInfinite() || b.IsInfinite()) {
        if (a.IsZero() || b.IsZero()) return {kDefaultNaN, Fault::Invalid};
        return {Infinity(sign), Fault::None};
    }
    if (a.IsZero() || b.IsZero()) return {Zero(sign), Fault::None};
    return MultiplyFinite(sign, Unpack(a), Unpack(b));
}

Outcome<Extended> Quotient(Extended a, Extended b) noexcept {
    const std::uint16_t sign = SignOf(a) ^ SignOf(b);
    if (IsNormal(a) && IsNormal(b)) [[likely]]
        return DivideFinite(sign, Unpack(a), Unpack(b));
    if (NeedsNaNRule(a) || NeedsNaNRule(b)) return PropagateNaN(a, b);
    if (a.IsInfinite()) {
        if (b.IsInfinite()) return {kDefaultNaN, Fault::Invalid};
        return {Infinity(sign), Fault::None};
    }
    if (b.IsInfinite()) return {Zero(sign), Fault::None};
    if (b.IsZero()) {
        if (a.IsZero()) return {kDefaultNaN, Fault::Invalid};
        return {Infinity(sign), Fault::ZeroDivide};
    }
    if (a.IsZero()) return {Zero(sign), Fault::None};
    return DivideFinite(sign, Unpack(a), Unpack(b));
}

Outcome<Extended> Sum(Extended a, Extended b) noexcept {
    if (!(IsNormal(a) && IsNormal(b))) [[unlikely]] {
        if (NeedsNaNRule(a) || NeedsNaNRule(b)) return PropagateNaN(a, b);
        if (a.IsInfinite() || b.IsInfinite()) {
            if (a.IsInfinite() && b.IsInfinite() && SignOf(a) != SignOf(b))
                return {kDefaultNaN, Fault::Invalid};
            return {a.IsInfinite() ? a : b, Fault::None};
        }
        if (a.IsZero() && b.IsZero()) return {Zero(SignOf(a) & SignOf(b)), Fault::None};
        if (b.IsZero()) return {Canonical(a), Fault::None};
        if (a.IsZero()) return {Canonical(b), Fault::None};
    }
    const Unpacked ua = Unpack(a), ub = Unpack(b);
    const bool subtract = SignOf(a) != SignOf(b);
    if (MagnitudeBelow(ua, ub)) return AddFinite(SignOf(b), subtract, ub, ua);
    return AddFinite(SignOf(a), subtract, ua, ub);
}

Outcome<double> NearestDouble(Extended value) noexcept {
    const std::uint64_t sign = std::uint64_t{SignOf(value)} << 48;
    constexpr std::uint64_t kInfinityBits = std::uint64_t{0x7FF} << 52;
    if (value.BiasedExponent() == Extended::kMaxExponent || IsUnsupported(value)) {
        if (value.IsInfinite()) return {std::bit_cast<double>(sign | kInfinityBits), Fault::None};
        if (IsUnsupported(value))
            return {std::bit_cast<double>(std::uint64_t{0xFFF8} << 48), Fault::Invalid};
        // The NaN's leading fraction bits, the quiet bit among them; a signalling NaN is made
        // quiet and flags an invalid operation.
        const std::uint64_t fraction = ((value.Significand() | Extended::kQuietBit) << 1) >> 12;
        return {std::bit_cast<double>(sign | kInfinityBits | fraction),
                IsSignalling(value) ? Fault::Invalid : Fault::None};
    }
    if (value.IsZero()) return {std::bit_cast<double>(sign), Fault::None};

    const Unpacked u = Unpack(value);
    const int biased = u.exponent + 1023;
    if (biased >= 0x7FF) return {std::bit_cast<double>(sign | kInfinityBits), Fault::Overflow};
    // 53 bits are kept, fewer below the normal range, where the grid is that of the denormals.
    const int dropped = biased >= 1 ? 11 : 11 + 1 - biased;
    std::uint64_t kept = 0;
    if (dropped < 64) {
        kept = u.significand >> dropped;
        const std::uint64_t rest = u.significand & ((std::uint64_t{1} << dropped) - 1);
        const std::uint64_t half = std::uint64_t{1} << (dropped - 1);
        if (rest > half || (rest == half && (kept & 1) != 0)) ++kept;
    } else if (dropped == 64) {
        kept = u.significand > (std::uint64_t{1} << 63) ? 1 : 0;
    }
    // The kept bits include the leading one for a normal value, so adding them to the exponent
    // field minus one puts it in place, and a carry from rounding moves into the exponent; a
    // denormal rounded up to the normal range arrives there the same way.
    const std::uint64_t exponentField = biased >= 1 ? std::uint64_t(biased - 1) << 52 : 0;
    const std::uint64_t bits = exponentField + kept;
    if (bits >= kInfinityBits)
        return {std::bit_cast<double>(sign | kInfinityBits), Fault::Overflow};
    return {std::bit_cast<double>(sign | bits), Fault::None};
}

void Raise(Fault fault) {
    switch (fault) {
        case Fault::Invalid:
            throw EInvalidOp();
        case Fault::ZeroDivide:
            throw EZeroDivide();
        case Fault::Overflow:
        case Fault::None:
            break;
    }
    throw EOverflow();
}

}  // namespace corvalin::extended
