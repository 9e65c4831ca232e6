#pragma once

#include <bit>
#include <cstdint>

// Unsigned 128-bit steps for the extended arithmetic: a full 64 x 64 bit product and the division
// of a 128-bit number by a 64-bit one. The compiler's unsigned __int128 does them where it has one;
// the portable versions stand in elsewhere and are always built, so that tests can compare them.
// Defining CORVALIN_PORTABLE_U128 makes the portable versions the ones in use.
#if defined(__SIZEOF_INT128__) && !defined(CORVALIN_PORTABLE_U128)
#define CORVALIN_NATIVE_U128 1
#endif

namespace corvalin::u128 {

struct U128 {
    std::uint64_t hi;
    std::uint64_t lo;
};

struct QuotientRemainder {
    std::uint64_t quotient;
    std::uint64_t remainder;
};

constexpr U128 MultiplyPortable(std::uint64_t a, std::uint64_t b) noexcept {
    constexpr std::uint64_t kLow = 0xFFFF'FFFFu;
    const std::uint64_t aLow = a & kLow, aHigh = a >> 32, bLow = b & kLow, bHigh = b >> 32;
    const std::uint64_t low = aLow * bLow;
    const std::uint64_t middle1 = aHigh * bLow;
    const std::uint64_t middle2 = aLow * bHigh;
    const std::uint64_t high = aHigh * bHigh;
    // The sum of the three 32-bit parts at bit 32 fits 64 bits: (2^32-1) * 3 < 2^34.
    const std::uint64_t cross = (low >> 32) + (middle1 & kLow) + (middle2 & kLow);
    return {high + (middle1 >> 32) + (middle2 >> 32) + (cross >> 32), (cross << 32) | (low & kLow)};
}

// (hi:lo) / divisor for hi < divisor, so that the quotient fits 64 bits: long division in base
// 2^32 with the divisor normalised, each quotient digit estimated from the leading digits and
// corrected at most twice.
constexpr QuotientRemainder DividePortable(std::uint64_t hi, std::uint64_t lo,
                                           std::uint64_t divisor) noexcept {
    constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
    const int shift = std::countl_zero(divisor);
    divisor <<= shift;
    const std::uint64_t top = shift == 0 ? hi : (hi << shift) | (lo >> (64 - shift));
    const std::uint64_t bottom = lo << shift;
    const std::uint64_t divisorHigh = divisor >> 32, divisorLow = divisor & (kBase - 1);

    auto digit = [&](std::uint64_t numerator, std::uint64_t nextDigit) {
        std::uint64_t q = numerator / divisorHigh;
        std::uint64_t r = numerator - q * divisorHigh;
        while (q >= kBase || q * divisorLow > ((r << 32) | nextDigit)) {
            --q;
            r += divisorHigh;
            if (r >= kBase) break;
        }
        return q;
    };
    const std::uint64_t q1 = digit(top, bottom >> 32);
    const std::uint64_t middle = ((top << 32) | (bottom >> 32)) - q1 * divisor;
    const std::uint64_t q0 = digit(middle, bottom & (kBase - 1));
    const std::uint64_t remainder = ((middle << 32) | (bottom & (kBase - 1))) - q0 * divisor;
    return {(q1 << 32) | q0, remainder >> shift};
}

#ifdef CORVALIN_NATIVE_U128
__extension__ using Native = unsigned __int128;
#endif

constexpr U128 Multiply(std::uint64_t a, std::uint64_t b) noexcept {
#ifdef CORVALIN_NATIVE_U128
    const Native product = static_cast<Native>(a) * b;
    return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
    return MultiplyPortable(a, b);
#endif
}

constexpr QuotientRemainder Divide(std::uint64_t hi, std::uint64_t lo,
                                   std::uint64_t divisor) noexcept {
#ifdef CORVALIN_NATIVE_U128
    const Native numerator = (static_cast<Native>(hi) << 64) | lo;
    return {static_cast<std::uint64_t>(numerator / divisor),
            static_cast<std::uint64_t>(numerator % divisor)};
#else
    return DividePortable(hi, lo, divisor);
#endif
}

constexpr int CountLeadingZeros(U128 x) noexcept {
    return x.hi != 0 ? std::countl_zero(x.hi) : 64 + std::countl_zero(x.lo);
}

constexpr U128 ShiftLeft(U128 x, int shift) noexcept {
    if (shift == 0) return x;
    if (shift >= 64) return {x.lo << (shift - 64), 0};
    return {(x.hi << shift) | (x.lo >> (64 - shift)), x.lo << shift};
}

// Shifts right and ORs every bit shifted out into the lowest bit, so that a rounding afterwards
// still sees that the value lay above the grid point.
constexpr U128 ShiftRightSticky(U128 x, int shift) noexcept {
    if (shift == 0) return x;
    if (shift >= 128) return {0, (x.hi | x.lo) != 0 ? 1u : 0u};
    if (shift >= 64) {
        const int s = shift - 64;
        const std::uint64_t lost = (s == 0 ? 0 : x.hi << (64 - s)) | x.lo;
        return {0, (x.hi >> s) | (lost != 0 ? 1u : 0u)};
    }
    const std::uint64_t lost = x.lo << (64 - shift);
    return {x.hi >> shift, (x.hi << (64 - shift)) | (x.lo >> shift) | (lost != 0 ? 1u : 0u)};
}

}  // namespace corvalin::u128
