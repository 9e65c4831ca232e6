#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text helpers for the boxes the user types numbers into.
namespace corvalin {

// Only the first this many characters of a typed text are looked at.
inline constexpr std::size_t kFilterWindow = 30;

// Reduces a typed text to an optional leading sign, digits, at most one decimal separator and an
// optional exponent ("1.5E-5", the form NumberToText writes for very small and very large amounts).
// The result is a fixed point: filtering it again gives the same text, which is what ends the
// chain of writes when a box's filtered text is written back into it.
std::string FilterNumericInput(std::string_view text, char decimalSeparator = '.');

inline std::size_t TextLength(std::string_view text) noexcept {
    return text.size();
}

// A box holding nothing, or only the sign a number starts with, holds no number yet: the
// calculator skips it as it skips an empty box, so that the next key can complete the number.
inline bool HoldsNoNumberYet(std::string_view text) noexcept {
    return TextLength(text) == 0 || text == "-" || text == "+";
}

}  // namespace corvalin
