#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <iostream>

#include "Errors.h"
#include "Extended.h"

namespace corvalin {
namespace {

// Prints which arithmetic this build runs, so that every test log shows it.
TEST(FloatEnvironment, IsX87ExtendedWithRoundToNearest) {
    std::cout << "LDBL_MANT_DIG=" << LDBL_MANT_DIG << " FLT_EVAL_METHOD=" << FLT_EVAL_METHOD
              << " rounding=" << (std::fegetround() == FE_TONEAREST ? "to-nearest" : "other")
              << '\n';
    EXPECT_EQ(LDBL_MANT_DIG, 64);
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
}

TEST(ExtendedSteps, RaiseTheFaultInsteadOfAResult) {
    using namespace extended;
    EXPECT_THROW(Divide(1, 0), EZeroDivide);
    EXPECT_THROW(Divide(0, 0), EInvalidOp);
    EXPECT_THROW(RoundToDouble(1e309L), EOverflow);
    EXPECT_THROW(Multiply(1e4000L, 1e4000L), EOverflow);
    // After a fault the next step starts clean.
    EXPECT_EQ(Add(1, 1), 2);
    EXPECT_EQ(std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW), 0);
}

TEST(ExtendedSteps, LetUnderflowAndDenormalsPass) {
    using namespace extended;
    EXPECT_EQ(RoundToDouble(1e-400L), 0.0);
    EXPECT_EQ(RoundToDouble(4e-320L), 4e-320);
    EXPECT_EQ(Multiply(4e-320L, 1), 4e-320L);
}

TEST(ExtendedSteps, HundredthIsTheNearestExtendedValue) {
    // 100 * 0.01L rounds to exactly 1: a rate of -100 makes the factor 1 + rate/100 exactly zero.
    EXPECT_EQ(extended::Add(extended::Multiply(-100, extended::kHundredth), 1), 0.0L);
    EXPECT_NE(extended::kHundredth, static_cast<long double>(0.01));
}

}  // namespace
}  // namespace corvalin
