#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <iostream>

#include "Errors.h"
#include "Extended.h"
#include "U128.h"

namespace corvalin {
namespace {

using extended::Add;
using extended::Divide;
using extended::kHundredth;
using extended::Multiply;
using extended::RoundToDouble;

// Prints what this build is made of, so that every platform's test log shows it. The core's
// arithmetic does not depend on any of it.
TEST(FloatEnvironment, PrintsTheBuildsOwnFloatingPoint) {
    std::cout << "LDBL_MANT_DIG=" << LDBL_MANT_DIG << " FLT_EVAL_METHOD=" << FLT_EVAL_METHOD
#ifdef CORVALIN_NATIVE_U128
              << " 128-bit steps: unsigned __int128"
#else
              << " 128-bit steps: portable"
#endif
              << '\n';
    EXPECT_EQ(DBL_MANT_DIG, 53) << "the core reads and writes IEEE doubles";
}

Extended Bits(std::uint16_t signAndExponent, std::uint64_t significand) {
    return Extended::FromBits(signAndExponent, significand);
}

TEST(ExtendedSteps, RaiseTheFaultInsteadOfAResult) {
    const Extended huge = Bits(0x7FFE, ~std::uint64_t{0});
    EXPECT_THROW(Divide(1, 0), EZeroDivide);
    EXPECT_THROW(Divide(-2.5, -0.0), EZeroDivide);
    EXPECT_THROW(Divide(0, 0), EInvalidOp);
    EXPECT_THROW(Multiply(Extended(INFINITY), 0), EInvalidOp);
    EXPECT_THROW(Add(Extended(INFINITY), Extended(-INFINITY)), EInvalidOp);
    EXPECT_THROW(Multiply(huge, 2), EOverflow);
    EXPECT_THROW(Add(huge, Bits(0x7FBE, Extended::kIntegerBit)),
                 EOverflow);  // rounds up to 2^16384
    EXPECT_THROW(RoundToDouble(Multiply(DBL_MAX, 2)), EOverflow);
    // Infinity over zero and the NaNs in play are no faults.
    EXPECT_TRUE(Divide(Extended(INFINITY), 0).IsInfinite());
    EXPECT_TRUE(Multiply(Extended(NAN), 0).IsNaN());
}

TEST(ExtendedSteps, LetUnderflowAndDenormalsPass) {
    const Extended tiny = Bits(0, 1);  // the smallest extended denormal, 2^-16445
    EXPECT_EQ(Multiply(tiny, 0.5), Extended(0));
    EXPECT_EQ(Multiply(tiny, 1.5), Bits(0, 2));  // a tie, to even
    EXPECT_EQ(Multiply(tiny, -2.5), Bits(0x8000, 2));
    EXPECT_EQ(RoundToDouble(Bits(0x3FFF - 1100, Extended::kIntegerBit)), 0.0);
    EXPECT_EQ(RoundToDouble(Extended(4e-320)), 4e-320);
    EXPECT_EQ(RoundToDouble(Divide(DBL_MIN, 4)), DBL_MIN / 4);
}

TEST(ExtendedSteps, RoundEveryResultOnceToNearestEven) {
    const Extended one = 1;
    const Extended ulp = Bits(0x3FFF - 63, Extended::kIntegerBit);  // one unit in one's last place
    const Extended half = Bits(0x3FFF - 64, Extended::kIntegerBit);
    EXPECT_EQ(Add(one, half), one);                                // a tie, down to even
    EXPECT_EQ(Add(Add(one, ulp), half), Add(one, Add(ulp, ulp)));  // a tie, up to even
    EXPECT_EQ(Add(one, -one), Extended(0));                        // never a negative zero
    EXPECT_EQ(Divide(1, 3), Bits(0x3FFD, 0xAAAAAAAAAAAAAAAB));
    EXPECT_EQ(Divide(2, 3), Bits(0x3FFE, 0xAAAAAAAAAAAAAAAB));
    // 2^64 - 1 is exact in 64 bits, and 2^64 + 1 is not.
    EXPECT_EQ(RoundToDouble(Extended(~std::uint64_t{0})), 0x1p64);
    EXPECT_EQ(Add(~std::uint64_t{0}, 2), Extended(0x1p64));
}

TEST(ExtendedSteps, HundredthIsTheNearestExtendedValue) {
    // 100 x 0.01 rounds to exactly 1: a rate of -100 makes the factor 1 + rate/100 exactly zero.
    EXPECT_EQ(Add(Multiply(-100, kHundredth), 1), Extended(0));
    EXPECT_NE(kHundredth, Extended(0.01));
    // 0.01 lies between the hundredth and its upper neighbour, nearer to the hundredth:
    // 100 x h < 1 < 100 x (h + ulp), with 1 - 100 x h the smaller gap.
    const Extended above = Bits(kHundredth.SignAndExponent(), kHundredth.Significand() + 1);
    const auto product = u128::Multiply(kHundredth.Significand(), 100);
    const auto next = u128::Multiply(above.Significand(), 100);
    const std::uint64_t oneAt70 = 64;  // 2^70 as the product's high word (2^64 x 2^6)
    EXPECT_LT(product.hi, oneAt70);
    EXPECT_EQ(next.hi, oneAt70);
    EXPECT_LT(0 - product.lo, next.lo);
}

TEST(ExtendedValues, ConvertDoublesAndIntegersExactly) {
    EXPECT_EQ(Extended(1.0), Bits(0x3FFF, Extended::kIntegerBit));
    EXPECT_EQ(Extended(-0.0), Bits(0x8000, 0));
    EXPECT_EQ(Extended(0x1p-1074), Bits(0x3FFF - 1074, Extended::kIntegerBit));
    EXPECT_EQ(Extended(DBL_MAX), Bits(0x3FFF + 1023, ~std::uint64_t{0} << 11));
    EXPECT_EQ(Extended(INT64_MIN), Bits(0xC03E, Extended::kIntegerBit));
    EXPECT_EQ(Extended(~std::uint64_t{0}), Bits(0x403E, ~std::uint64_t{0}));
    EXPECT_EQ(Extended(-10), Bits(0xC002, 0xA000000000000000));
    for (const double d : {0.1, -1e300, 4e-320, 117.5, DBL_MIN}) {
        EXPECT_EQ(RoundToDouble(Extended(d)), d);
        EXPECT_EQ(RoundToDouble(-Extended(d)), -d);
    }
}

TEST(WideSteps, PortableAndNativeAgree) {
    // Built both ways here whatever the compiler offers; the portable steps against exact
    // identities, and against unsigned __int128 where there is one.
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    auto next = [&] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t a = next() >> (i % 64), b = next() >> (i / 64 % 64);
        const u128::U128 product = u128::MultiplyPortable(a, b);
        EXPECT_EQ(product.lo, a * b);
        const std::uint64_t divisor = (next() >> (i % 63)) | 1;
        const std::uint64_t hi = next() % divisor, lo = next();
        const u128::QuotientRemainder division = u128::DividePortable(hi, lo, divisor);
        // quotient x divisor + remainder gives the numerator back, with the remainder below the
        // divisor.
        const u128::U128 back = u128::MultiplyPortable(division.quotient, divisor);
        const std::uint64_t backLo = back.lo + division.remainder;
        ASSERT_LT(division.remainder, divisor);
        ASSERT_EQ(backLo, lo);
        ASSERT_EQ(back.hi + (backLo < back.lo ? 1 : 0), hi);
        if (b != 0) {
            const u128::QuotientRemainder undo = u128::DividePortable(product.hi, product.lo, b);
            if (product.hi < b) {
                ASSERT_EQ(undo.quotient, a);
            }
        }
#ifdef CORVALIN_NATIVE_U128
        const u128::U128 native = u128::Multiply(a, b);
        ASSERT_EQ(native.hi, product.hi);
        const u128::QuotientRemainder nativeDivision = u128::Divide(hi, lo, divisor);
        ASSERT_EQ(nativeDivision.quotient, division.quotient);
        ASSERT_EQ(nativeDivision.remainder, division.remainder);
#endif
    }
}

}  // namespace
}  // namespace corvalin
