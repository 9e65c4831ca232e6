#pragma once

#include <optional>
#include <string>
#include <string_view>

// The decimal mark the locale doesn't use, typed: a habit from another keyboard ("12.5" where a
// comma is the mark) or a grouping mark ("40,376.1" where a point is). Neither is taken out of the
// text, which would change the amount by a factor without a word ("12.5" read as 125); the text
// is read as a pasted amount is (ReadPastedAmount), so a single mark followed by exactly three
// digits groups them only where the locale's mark is the other one, and both marks read as
// grouping and decimal. The box keeps the text as typed while the user types in it, and shows the
// amount in the locale's form once it is left.
namespace corvalin {

// Whether `text` holds the decimal mark other than `decimalSeparator` ('.' or ',').
bool HoldsOtherMark(std::string_view text, char decimalSeparator);

// The amount a typed `text` that holds the other mark stands for, in the locale's form: "12.5"
// is "12,5" where the mark is a comma, "40,376.1" is "40376.1" where it is a point, "1.234,5" is
// "1234,5" where it is a comma. Only digits, the two marks, an exponent and a leading sign may be
// typed; std::nullopt where the text holds anything else, holds no other mark, or reads as no
// single amount ("1.2.3").
std::optional<std::string> TypedAmount(std::string_view text, char decimalSeparator);

}  // namespace corvalin
