// The core's former number reader on x87 long double, as it was; see X87Steps.h.
#include <array>
#include <cmath>
#include <string>

#include "Errors.h"
#include "X87Steps.h"

namespace corvalin::baseline {
namespace {

// 10^n = kOnes[n % 32] * kThirtyTwos[(n / 32) % 16] * kFiveTwelves[n / 512], each factor the
// extended value nearest to its power, applied one rounded step at a time. Up to 10^27 the
// factors are exact (5^27 < 2^64), so a number with up to 27 decimals is a single rounding away.
constexpr std::array<long double, 32> kOnes = {
    1e0L,  1e1L,  1e2L,  1e3L,  1e4L,  1e5L,  1e6L,  1e7L,  1e8L,  1e9L,  1e10L,
    1e11L, 1e12L, 1e13L, 1e14L, 1e15L, 1e16L, 1e17L, 1e18L, 1e19L, 1e20L, 1e21L,
    1e22L, 1e23L, 1e24L, 1e25L, 1e26L, 1e27L, 1e28L, 1e29L, 1e30L, 1e31L};
constexpr std::array<long double, 16> kThirtyTwos = {1e0L,   1e32L,  1e64L,  1e96L,  1e128L, 1e160L,
                                                     1e192L, 1e224L, 1e256L, 1e288L, 1e320L, 1e352L,
                                                     1e384L, 1e416L, 1e448L, 1e480L};
constexpr std::array<long double, 10> kFiveTwelves = {1e0L,    1e512L,  1e1024L, 1e1536L, 1e2048L,
                                                      1e2560L, 1e3072L, 1e3584L, 1e4096L, 1e4608L};
constexpr int kLargestTabulated = 9 * 512 + 15 * 32 + 31;

// The exponent is read only while its value is below this; a digit left over then fails.
constexpr int kExponentReadLimit = 500;

[[noreturn]] void Fail(std::string_view text) {
    std::string message;
    message.reserve(text.size() + 40);
    message.append("'").append(text).append("' is not a valid floating point value");
    throw EConvertError(message);
}

long double ScaleByPowerOfTen(long double value, int power) {
    const bool down = power < 0;
    unsigned rest = static_cast<unsigned>(down ? -power : power);
    auto apply = [&](long double factor) { value = down ? value / factor : value * factor; };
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

    // Each digit costs a multiplication and an addition, both rounded to extended; the flags they
    // raise are not faults here (a mantissa beyond the extended range fails as a conversion).
    long double value = 0;
    int power = 0;
    for (; isDigit(i); ++i) value = value * 10 + (text[i] - '0');
    if (i < n && text[i] == decimalSeparator) {
        for (++i; isDigit(i); ++i) {
            value = value * 10 + (text[i] - '0');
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

    if (value != 0) value = ScaleByPowerOfTen(value, power);
    if (std::isinf(value)) Fail(text);
    return RoundToDouble(negative ? -value : value);
}

}  // namespace corvalin::baseline
