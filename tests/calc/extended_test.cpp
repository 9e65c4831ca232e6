// The extended arithmetic against the x87 unit itself, where the build has one: every step must
// give the unit's bits and the unit's fault, at 64-bit precision with the faults masked.
//
// Random operands per step: 1,000,000, or CORVALIN_DIFFERENTIAL_COUNT for a longer run; the seed
// is CORVALIN_DIFFERENTIAL_SEED (printed on a mismatch) or a fixed one.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Calculator.h"
#include "Extended.h"
#include "PowersOfTen.h"

#if (defined(__x86_64__) || defined(__i386__)) && defined(__GNUC__) && LDBL_MANT_DIG == 64
#define CORVALIN_HAS_X87 1
#include <cfenv>
#endif

namespace corvalin {
namespace {

using extended::Fault;
using extended::Outcome;

#ifdef CORVALIN_HAS_X87

std::uint64_t Setting(const char* name, std::uint64_t fallback) {
    const char* text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

long double ToUnit(Extended x) {
    long double value = 0;
    const std::uint64_t significand = x.Significand();
    const std::uint16_t signAndExponent = x.SignAndExponent();
    std::memcpy(&value, &significand, 8);
    std::memcpy(reinterpret_cast<unsigned char*>(&value) + 8, &signAndExponent, 2);
    return value;
}

Extended FromUnit(long double value) {
    std::uint64_t significand = 0;
    std::uint16_t signAndExponent = 0;
    std::memcpy(&significand, &value, 8);
    std::memcpy(&signAndExponent, reinterpret_cast<const unsigned char*>(&value) + 8, 2);
    return Extended::FromBits(signAndExponent, significand);
}

Fault RaisedFault() {
    const int raised = std::fetestexcept(FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW);
    if (raised & FE_INVALID) return Fault::Invalid;
    if (raised & FE_DIVBYZERO) return Fault::ZeroDivide;
    if (raised & FE_OVERFLOW) return Fault::Overflow;
    return Fault::None;
}

// The operands and results pass through volatiles so that the compiler neither folds a step nor
// moves it past the flag test.
template <char Op>
Outcome<Extended> OnUnit(Extended a, Extended b) {
    volatile long double x = ToUnit(a), y = ToUnit(b);
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile long double result = Op == '*' ? x * y : Op == '/' ? x / y : x + y;
    const Fault fault = RaisedFault();
    return {FromUnit(result), fault};
}

Outcome<double> DoubleOnUnit(Extended a) {
    volatile long double x = ToUnit(a);
    std::feclearexcept(FE_ALL_EXCEPT);
    volatile double result = static_cast<double>(x);
    const Fault fault = RaisedFault();
    return {result, fault};
}

std::string Show(Extended x) {
    char text[64];
    std::snprintf(text, sizeof text, "%04x:%016llx", x.SignAndExponent(),
                  static_cast<unsigned long long>(x.Significand()));
    return text;
}
std::string Show(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%016llx %a",
                  static_cast<unsigned long long>(std::bit_cast<std::uint64_t>(x)), x);
    return text;
}
const char* Show(Fault f) {
    switch (f) {
        case Fault::None:
            return "none";
        case Fault::Invalid:
            return "invalid";
        case Fault::ZeroDivide:
            return "zero-divide";
        case Fault::Overflow:
            return "overflow";
    }
    return "?";
}

bool Same(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Runs with the unit at 64-bit precision, round to nearest and every fault masked, whatever the
// process started with, and puts the old setting back.
class AgainstX87 : public testing::Test {
  protected:
    void SetUp() override {
        asm volatile("fnstcw %0" : "=m"(saved_));
        const std::uint16_t extendedNearestMasked = 0x037F;
        asm volatile("fldcw %0" : : "m"(extendedNearestMasked));
    }
    void TearDown() override { asm volatile("fldcw %0" : : "m"(saved_)); }

    template <char Op, class Mine>
    void Compare(Mine mine, Extended a, Extended b) {
        const Outcome<Extended> expected = OnUnit<Op>(a, b);
        const Outcome<Extended> actual = mine(a, b);
        if (expected.value == actual.value && expected.fault == actual.fault) return;
        if (++mismatches_ > 20) return;
        ADD_FAILURE() << Show(a) << ' ' << Op << ' ' << Show(b) << ": unit " << Show(expected.value)
                      << ' ' << Show(expected.fault) << ", ours " << Show(actual.value) << ' '
                      << Show(actual.fault) << " (seed " << seed_ << ')';
    }
    void CompareDouble(Extended a) {
        const Outcome<double> expected = DoubleOnUnit(a);
        const Outcome<double> actual = extended::NearestDouble(a);
        if (Same(expected.value, actual.value) && expected.fault == actual.fault) return;
        if (++mismatches_ > 20) return;
        ADD_FAILURE() << "double(" << Show(a) << "): unit " << Show(expected.value) << ' '
                      << Show(expected.fault) << ", ours " << Show(actual.value) << ' '
                      << Show(actual.fault) << " (seed " << seed_ << ')';
    }

    const std::uint64_t count_ = Setting("CORVALIN_DIFFERENTIAL_COUNT", 1'000'000);
    const std::uint64_t seed_ = Setting("CORVALIN_DIFFERENTIAL_SEED", 20261215);
    std::mt19937_64 random_{seed_};
    int mismatches_ = 0;

    // Significands rich in the cases rounding cares about: random bits, or random bits above a
    // run of zeros or ones, which makes exact results, ties and near-ties common.
    std::uint64_t Significand() {
        std::uint64_t bits = random_();
        const int low = static_cast<int>(random_() % 64);
        switch (random_() % 4) {
            case 0:
                bits &= ~std::uint64_t{0} << low;
                break;
            case 1:
                bits |= (std::uint64_t{1} << low) - 1;
                break;
            default:
                break;
        }
        return bits;
    }

    // A value with the given biased exponent; 0 gives a denormal or zero.
    Extended WithExponent(int biased) {
        const auto sign = static_cast<std::uint16_t>(random_() % 2 ? 0x8000 : 0);
        if (biased <= 0) {
            const int shift = static_cast<int>(random_() % 64);
            const std::uint64_t significand = (Significand() & ~Extended::kIntegerBit) >> shift;
            return Extended::FromBits(sign, significand);
        }
        return Extended::FromBits(static_cast<std::uint16_t>(sign | biased),
                                  Significand() | Extended::kIntegerBit);
    }

    Extended AnyFinite() { return WithExponent(static_cast<int>(random_() % 0x7FFF)); }

    // One of the edges of the format now and then, else a random finite value.
    Extended Operand() {
        if (random_() % 16 == 0) return Edges()[random_() % Edges().size()];
        return AnyFinite();
    }

    // An exponent near one of the places where results change kind: the overflow edge, the
    // normal range's lower edge, the end of the denormals, or anywhere in between.
    int TargetExponent() {
        const int spread = static_cast<int>(random_() % 140) - 70;
        switch (random_() % 5) {
            case 0:
                return Extended::kMaxExponent + spread;
            case 1:
                return 1 + spread;
            case 2:
                return -63 + spread;
            case 3:
                return Extended::kBias + spread;
            default:
                return static_cast<int>(random_() % 0x7FFF);
        }
    }

    static const std::vector<Extended>& Edges() {
        static const std::vector<Extended> edges = [] {
            const std::uint64_t one = Extended::kIntegerBit;
            const std::vector<Extended> positive = {
                Extended::FromBits(0, 0),                                    // zero
                Extended::FromBits(0, 1),                                    // smallest denormal
                Extended::FromBits(0, one - 1),                              // largest denormal
                Extended::FromBits(0, one >> 1),                             // half the normal edge
                Extended::FromBits(1, one),                                  // smallest normal
                Extended::FromBits(1, one | 1),                              //
                Extended::FromBits(0x7FFE, ~std::uint64_t{0}),               // largest
                Extended::FromBits(0x7FFE, one),                             //
                Extended::FromBits(0x3FFF, one),                             // one
                Extended::FromBits(0x3FFF, one | 1),                         // one and an ulp
                Extended::FromBits(0x3FFE, ~std::uint64_t{0}),               // one less an ulp
                Extended::FromBits(0x3FFE, one),                             // a half
                Extended::FromBits(0x4000, one | (one >> 1)),                // three
                Extended::FromBits(0x3FFF + 8191, one),                      // root of the top
                Extended::FromBits(0x3FFF - 8191, one),                      // root of the bottom
                Extended::FromBits(0x3FFF + 1023, ~std::uint64_t{0}),        // past double's top
                Extended::FromBits(0x3FFF + 1023, ~std::uint64_t{0} << 11),  // largest double
                Extended::FromBits(0x3FFF + 1023, ~std::uint64_t{0} << 10),  // its rounding tie
                Extended::FromBits(0x3FFF - 1022, one),                      // smallest double
                Extended::FromBits(0x3FFF - 1075, one),                // half a double denormal
                Extended::FromBits(0x3FFF - 1075, one | 1),            //
                Extended::FromBits(0x7FFF, one),                       // infinity
                Extended::FromBits(0x7FFF, one | (one >> 1)),          // quiet NaN
                Extended::FromBits(0x7FFF, one | (one >> 1) | 12345),  // another quiet NaN
                Extended::FromBits(0x7FFF, one | 1),                   // signalling NaN
                Extended::FromBits(0x7FFF, one | 0x2000000000000000),  // another one
                extended::kHundredth,
                // Encodings the unit never makes but may be handed: an unnormal, a pseudo-
                // infinity, a pseudo-NaN, a pseudo-denormal.
                Extended::FromBits(0x3FFF, one >> 1),
                Extended::FromBits(0x7FFF, 0),
                Extended::FromBits(0x7FFF, one >> 1),
                Extended::FromBits(0, one | 5),
            };
            std::vector<Extended> all;
            for (const Extended x : positive) {
                all.push_back(x);
                all.push_back(-x);
            }
            return all;
        }();
        return edges;
    }

  private:
    std::uint16_t saved_ = 0;
};

TEST_F(AgainstX87, EveryPairOfEdgesGivesTheUnitsBitsAndFault) {
    for (const Extended a : Edges()) {
        for (const Extended b : Edges()) {
            Compare<'*'>(extended::Product, a, b);
            Compare<'/'>(extended::Quotient, a, b);
            Compare<'+'>(extended::Sum, a, b);
        }
        CompareDouble(a);
    }
}

TEST_F(AgainstX87, ProductsOfRandomOperands) {
    for (std::uint64_t i = 0; i < count_; ++i) {
        const Extended a = Operand();
        // Half the time the second exponent steers the product to an edge of the range.
        const Extended b =
            i % 2 ? Operand()
                  : WithExponent(TargetExponent() - a.BiasedExponent() + Extended::kBias);
        Compare<'*'>(extended::Product, a, b);
    }
}

TEST_F(AgainstX87, QuotientsOfRandomOperands) {
    for (std::uint64_t i = 0; i < count_; ++i) {
        const Extended a = Operand();
        const Extended b =
            i % 2 ? Operand()
                  : WithExponent(a.BiasedExponent() - TargetExponent() + Extended::kBias);
        Compare<'/'>(extended::Quotient, a, b);
    }
}

TEST_F(AgainstX87, SumsOfRandomOperands) {
    for (std::uint64_t i = 0; i < count_; ++i) {
        const Extended a = Operand();
        // Mostly close exponents, where the alignment, carries and cancellation happen.
        const int apart = static_cast<int>(random_() % 140) - 70;
        const Extended b = i % 4 == 0 ? Operand() : WithExponent(a.BiasedExponent() + apart);
        Compare<'+'>(extended::Sum, a, b);
    }
}

TEST_F(AgainstX87, RoundingsToDoubleOfRandomValues) {
    for (std::uint64_t i = 0; i < count_; ++i) {
        // Around the double range: its top, its denormals and below them, and anywhere.
        const int spread = static_cast<int>(random_() % 120) - 60;
        const int centres[] = {0x3FFF + 1024, 0x3FFF - 1022, 0x3FFF - 1074, 0x3FFF};
        const Extended a = i % 5 == 0 ? Operand() : WithExponent(centres[random_() % 4] + spread);
        CompareDouble(a);
    }
}

TEST_F(AgainstX87, ConversionsFromDoublesAndIntegersAreTheUnits) {
    for (std::uint64_t i = 0; i < count_ / 4; ++i) {
        const auto bits = random_();
        const double d = std::bit_cast<double>(i % 2 ? bits : bits >> (random_() % 64));
        volatile double unitInput = d;
        EXPECT_EQ(Extended(d), FromUnit(static_cast<long double>(unitInput))) << Show(d);
        const auto integer = static_cast<std::int64_t>(bits >> (random_() % 64));
        const std::int64_t signedInteger = i % 3 ? integer : -integer;
        volatile std::int64_t signedInput = signedInteger;
        volatile std::uint64_t unsignedInput = bits;
        ASSERT_EQ(Extended(signedInteger), FromUnit(static_cast<long double>(signedInput)));
        ASSERT_EQ(Extended(bits), FromUnit(static_cast<long double>(unsignedInput)));
    }
    EXPECT_EQ(Extended(INT64_MIN), FromUnit(static_cast<long double>(INT64_MIN)));
}

TEST_F(AgainstX87, PowersOfTenAreTheNearestExtendedValues) {
    // The C library reads decimal texts to the nearest long double.
    auto nearest = [](int power) {
        return FromUnit(std::strtold(("1e" + std::to_string(power)).c_str(), nullptr));
    };
    auto check = [&](const auto& table, int step) {
        for (std::size_t n = 0; n < table.size(); ++n)
            EXPECT_EQ(table[n], nearest(step * static_cast<int>(n))) << step << " x " << n;
    };
    check(powers_of_ten::kOnes, 1);
    check(powers_of_ten::kThirtyTwos, 32);
    check(powers_of_ten::kFiveTwelves, 512);
    EXPECT_EQ(extended::kHundredth, FromUnit(0.01L));
}

// Start-up code or a library may leave the unit at 53-bit precision; the amounts must not change.
TEST_F(AgainstX87, AmountsDoNotDependOnTheUnitsPrecision) {
    auto texts = [](std::uint16_t controlWord) {
        asm volatile("fldcw %0" : : "m"(controlWord));
        Calculator calculator([](const std::exception& failure) { throw failure; });
        calculator.UserEdit(Box::VatRate, "15.6");
        calculator.UserEdit(Box::Qty, "3");
        calculator.UserEdit(Box::TotalPrice, "31.2120001029968");
        std::vector<std::string> shown;
        for (std::size_t box = 0; box < kBoxCount; ++box)
            shown.push_back(calculator.Text(static_cast<Box>(box)));
        return shown;
    };
    const std::uint16_t extendedPrecision = 0x037F, doublePrecision = 0x027F;
    EXPECT_EQ(texts(doublePrecision), texts(extendedPrecision));
}

#else

TEST(AgainstX87, NeedsAnX87Unit) {
    GTEST_SKIP() << "this build has no x87 long double to compare with";
}

#endif

}  // namespace
}  // namespace corvalin
