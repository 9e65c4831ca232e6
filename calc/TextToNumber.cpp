// A box text to a number: the text is checked against the accepted form as it is read, its digits
// gathered and scaled by a power of ten from calc/PowersOfTen.h in extended precision, and the
// result rounded to double once, so a typed amount reads the same on every platform.
#include "TextToNumber.h"

#include <cstdint>
#include <string>

#include "ConversionFailure.h"
#include "Errors.h"
#include "Extended.h"
#include "PowersOfTen.h"

namespace corvalin {
namespace {

using powers_of_ten::kFiveTwelves;
using powers_of_ten::kOnes;
using powers_of_ten::kThirtyTwos;
constexpr int kLargestTabulated = 9 * 512 + 15 * 32 + 31;

// The exponent is read only while its value is below this; a digit left over then fails.
constexpr int kExponentReadLimit = 500;

[[noreturn]] void Fail(std::string_view text) {
    ThrowNotAFloatingPointValue(text);
}

// Each factor is one rounded step; the flags the steps raise are not faults here (a value beyond
// the extended range fails as a conversion).
Extended ScaleByPowerOfTen(Extended value, int power) {
    using namespace extended;
    const bool down = power < 0;
    unsigned rest = static_cast<unsigned>(down ? -power : power);
    auto apply = [&](Extended factor) {
        value = down ? Quotient(value, factor).value : Product(value, factor).value;
    };
    // Far beyond the extended range either way; only reached by texts of thousands of digits.
    while (rest > static_cast<unsigned>(kLargestTabulated)) {
        apply(kFiveTwelves.back());
        rest -= 9 * 512;
    }
    if (rest % 32 != 0) apply(kOnes[rest % 32]);
    if ((rest / 32) % 16 != 0) apply(kThirtyTwos[(rest / 32) % 16]);
    if (rest / 512 != 0) apply(kFiveTwelves[rest / 512]);
    return value;
}

// The digits read so far as value x 10 + digit, each step rounded to extended. While the value is
// an integer below 2^64 every step is exact, so it is kept as one; past that the steps round.
class Digits {
  public:
    void Append(int digit) {
        if (!rounding_) {
            if (exact_ <= (kExactLimit - static_cast<std::uint64_t>(digit)) / 10) {
                exact_ = exact_ * 10 + static_cast<std::uint64_t>(digit);
                return;
            }
            rounding_ = true;
            value_ = exact_;
        }
        value_ = extended::Sum(extended::Product(value_, 10).value, digit).value;
    }
    Extended Value() const { return rounding_ ? value_ : Extended(exact_); }

  private:
    static constexpr std::uint64_t kExactLimit = ~std::uint64_t{0};
    std::uint64_t exact_ = 0;
    bool rounding_ = false;
    Extended value_;
};

}  // namespace

double TextToNumber(std::string_view text, char decimalSeparator) {
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto at = [&](std::size_t k) { return k < n ? text[k] : '\0'; };
    auto isDigit = [&](std::size_t k) { return k < n && text[k] >= '0' && text[k] <= '9'; };

    while (at(i) == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    if (!isDigit(i) && !(i < n && text[i] == decimalSeparator)) Fail(text);

    Digits digits;
    for (; isDigit(i); ++i) digits.Append(text[i] - '0');
    int power = 0;
    if (i < n && text[i] == decimalSeparator) {
        for (++i; isDigit(i); ++i) {
            digits.Append(text[i] - '0');
            --power;
        }
    }
    if (at(i) == 'E' || at(i) == 'e') {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        int exponent = 0;
        for (; isDigit(i) && exponent < kExponentReadLimit; ++i)
            exponent = exponent * 10 + (text[i] - '0');
        power += negativeExponent ? -exponent : exponent;
    }
    while (at(i) == ' ') ++i;
    if (i != n) Fail(text);

    Extended value = digits.Value();
    if (!value.IsZero()) value = ScaleByPowerOfTen(value, power);
    if (value.IsInfinite()) Fail(text);
    return extended::RoundToDouble(negative ? -value : value);
}

}  // namespace corvalin
