/*
 * Keeps a natural number as a vector of 32-bit limbs and works on it by schoolbook methods with
 * 64-bit intermediates. The operations leave no zero limb on top, so zero is the empty vector and
 * the number of limbs alone can order two numbers. On this rests RoundQuotient, which scales both
 * sides to whole numbers, finds the quotient bit by bit and rounds on the exact remainder, giving
 * a mantissa and an exponent.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Exact arithmetic on natural numbers of any size, slow and simple, for the fuzz targets' own
// references: nothing of the program's arithmetic is used to check it.
namespace corvalin::fuzz {

class BigNatural {
  public:
    // Zero adds no limb; 2^32 becomes the limbs {0, 1}.
    BigNatural(std::uint64_t value = 0) {  // NOLINT: a small number is a big one
        while (value != 0) {
            limbs_.push_back(static_cast<std::uint32_t>(value));
            value >>= 32;
        }
    }

    static BigNatural Power(std::uint32_t base, std::size_t exponent) {
        BigNatural result(1);
        for (std::size_t i = 0; i < exponent; ++i) result.MultiplySmall(base);
        return result;
    }

    bool IsZero() const { return limbs_.empty(); }

    // Every limb below the top one counts as 32 bits, and the top one up to its highest set bit:
    // {0, 1} gives 32 + 1 = 33.
    std::size_t BitLength() const {
        if (limbs_.empty()) return 0;
        std::size_t bits = 32 * (limbs_.size() - 1);
        for (std::uint32_t top = limbs_.back(); top != 0; top >>= 1) ++bits;
        return bits;
    }

    bool Odd() const { return !limbs_.empty() && (limbs_[0] & 1) != 0; }

    BigNatural& MultiplySmall(std::uint32_t factor) {
        std::uint64_t carry = 0;
        for (std::uint32_t& limb : limbs_) {
            // At most (2^32 - 1)^2 + (2^32 - 1), which is below 2^64, so the sum cannot overflow.
            const std::uint64_t product = std::uint64_t{limb} * factor + carry;
            limb = static_cast<std::uint32_t>(product);
            carry = product >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
        // A factor of 0 leaves zero limbs behind, and IsZero would miss them.
        Trim();
        return *this;
    }

    BigNatural& Add(const BigNatural& other) {
        if (limbs_.size() < other.limbs_.size()) limbs_.resize(other.limbs_.size(), 0);
        std::uint64_t carry = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            const std::uint64_t sum =
                std::uint64_t{limbs_[i]} + (i < other.limbs_.size() ? other.limbs_[i] : 0) + carry;
            limbs_[i] = static_cast<std::uint32_t>(sum);
            carry = sum >> 32;
        }
        if (carry != 0) limbs_.push_back(static_cast<std::uint32_t>(carry));
        return *this;
    }

    // Requires other <= *this.
    BigNatural& Subtract(const BigNatural& other) {
        std::int64_t borrow = 0;
        for (std::size_t i = 0; i < limbs_.size(); ++i) {
            // A negative difference borrows 2^32 from the next limb: {0, 1} less 1 gives 2^32 - 1
            // in the low limb and 1 - 1 = 0 above it, which Trim drops. A borrow left after the
            // top limb would be lost, hence the precondition.
            std::int64_t difference = std::int64_t{limbs_[i]} - borrow -
                                      (i < other.limbs_.size() ? std::int64_t{other.limbs_[i]} : 0);
            borrow = difference < 0 ? 1 : 0;
            if (difference < 0) difference += std::int64_t{1} << 32;
            limbs_[i] = static_cast<std::uint32_t>(difference);
        }
        Trim();
        return *this;
    }

    BigNatural Shifted(std::size_t bits) const {
        // Zero has no limb to end on: the low zero limbs added below would stay on top and break
        // the invariant.
        if (IsZero()) return *this;
        BigNatural result;
        result.limbs_.assign(bits / 32, 0);
        const unsigned part = static_cast<unsigned>(bits % 32);
        std::uint32_t carry = 0;
        for (const std::uint32_t limb : limbs_) {
            // Whole limbs are shifted by the zeros already in place, the rest by `part`. A `part`
            // of 0 is handled apart because shifting a 32-bit limb by 32 is undefined.
            result.limbs_.push_back(part == 0 ? limb : (limb << part) | carry);
            carry = part == 0 ? 0 : limb >> (32 - part);
        }
        if (carry != 0) result.limbs_.push_back(carry);
        return result;
    }

    // Divides in place; returns the remainder.
    std::uint32_t DivideSmall(std::uint32_t divisor) {
        std::uint64_t remainder = 0;
        for (std::size_t i = limbs_.size(); i-- > 0;) {
            // The remainder is below the divisor, so current / divisor fits in one limb. The
            // divisor must not be 0.
            const std::uint64_t current = (remainder << 32) | limbs_[i];
            limbs_[i] = static_cast<std::uint32_t>(current / divisor);
            remainder = current % divisor;
        }
        Trim();
        return static_cast<std::uint32_t>(remainder);
    }

    std::string Decimal() const {
        if (IsZero()) return "0";
        BigNatural rest = *this;
        std::string digits;
        while (!rest.IsZero()) digits += static_cast<char>('0' + rest.DivideSmall(10));
        std::reverse(digits.begin(), digits.end());
        return digits;
    }

    friend int Compare(const BigNatural& a, const BigNatural& b) {
        // Valid only because no number has a zero limb on top.
        if (a.limbs_.size() != b.limbs_.size()) return a.limbs_.size() < b.limbs_.size() ? -1 : 1;
        for (std::size_t i = a.limbs_.size(); i-- > 0;)
            if (a.limbs_[i] != b.limbs_[i]) return a.limbs_[i] < b.limbs_[i] ? -1 : 1;
        return 0;
    }

  private:
    void Trim() {
        while (!limbs_.empty() && limbs_.back() == 0) limbs_.pop_back();
    }

    std::vector<std::uint32_t> limbs_;  // least significant first, no zero limb on top
};

// A binary floating-point value mantissa * 2^exponent, the mantissa below 2^64 or exactly 2^64.
struct BinaryValue {
    unsigned __int128 mantissa = 0;
    long exponent = 0;

    // floor(log2) of a non-zero value
    long TopBit() const {
        long bits = 0;
        for (unsigned __int128 m = mantissa; m != 0; m >>= 1) ++bits;
        return exponent + bits - 1;
    }
};

inline BigNatural FromWide(unsigned __int128 value) {
    // The high half goes up by two limbs, then the low half is added; if the high half is zero,
    // Add grows the empty number itself.
    BigNatural result(static_cast<std::uint64_t>(value >> 64));
    result = result.Shifted(64);
    result.Add(BigNatural(static_cast<std::uint64_t>(value)));
    return result;
}

// numerator / denominator (both non-zero) rounded to `bits` significant bits (at most 64), ties to
// even, with no step finer than 2^lowestStep (the denormals of the format).
inline BinaryValue RoundQuotient(const BigNatural& numerator, const BigNatural& denominator,
                                 int bits, long lowestStep) {
    // e = floor(log2(numerator / denominator))
    long e = static_cast<long>(numerator.BitLength()) - static_cast<long>(denominator.BitLength());
    // The difference of the bit lengths is the wanted logarithm or one more. For 4 / 3 it is 3 - 2
    // = 1, but 4 < 3 * 2, so e drops to 0.
    const bool below =
        e >= 0 ? Compare(numerator, denominator.Shifted(static_cast<std::size_t>(e))) < 0
               : Compare(numerator.Shifted(static_cast<std::size_t>(-e)), denominator) < 0;
    if (below) --e;
    // The weight of the quotient's last bit. For 1 / 3 with 3 bits, e is -2 and the step -4, so 16
    // / 3 is divided: quotient 5, remainder 1, result 5 * 2^-4. Where lowestStep is the larger,
    // the quotient has fewer bits and may be 0.
    const long step = std::max(e - (bits - 1), lowestStep);
    const BigNatural scaledNumerator =
        numerator.Shifted(static_cast<std::size_t>(std::max(-step, 0L)));
    const BigNatural scaledDenominator =
        denominator.Shifted(static_cast<std::size_t>(std::max(step, 0L)));

    // The quotient has at most `bits` bits: find them from the top, one trial each.
    unsigned __int128 quotient = 0;
    BigNatural product;
    for (int bit = bits - 1; bit >= 0; --bit) {
        BigNatural trial = product;
        trial.Add(scaledDenominator.Shifted(static_cast<std::size_t>(bit)));
        // A bit stays only if the product so far does not exceed the numerator, so `product` ends
        // as quotient * scaledDenominator and the subtraction below is allowed.
        if (Compare(trial, scaledNumerator) <= 0) {
            product = trial;
            quotient |= static_cast<unsigned __int128>(1) << bit;
        }
    }
    BigNatural remainder = scaledNumerator;
    remainder.Subtract(product);
    // Comparing twice the remainder with the denominator tells below, at or above one half without
    // a fraction.
    const int half = Compare(remainder.Shifted(1), scaledDenominator);
    // Rounding up all ones carries into a new bit: with 64 bits the mantissa becomes exactly 2^64,
    // which the 128-bit type holds.
    if (half > 0 || (half == 0 && (quotient & 1) != 0)) ++quotient;
    return {quotient, step};
}

}  // namespace corvalin::fuzz
