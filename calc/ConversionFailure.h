#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The failure of a text that is not a number, as every reader of numbers reports it. The report
// quotes the text so the user sees what was refused, but only its start: a refused paste can be
// megabytes long, and a window showing all of it would freeze for seconds.
namespace corvalin {

// Texts of up to this many characters are quoted whole.
inline constexpr std::size_t kQuotedCharacters = 60;

// "'<text>' is not a valid floating point value", with a text of more than kQuotedCharacters
// characters cut after that many and "…" (U+2026) put where it was cut. A character is a UTF-8
// sequence, or a byte that starts no valid one; the cut never falls inside a sequence.
std::string NotAFloatingPointValue(std::string_view text);

// Throws EConvertError with the message above.
[[noreturn]] void ThrowNotAFloatingPointValue(std::string_view text);

}  // namespace corvalin
