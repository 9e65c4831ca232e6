#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The failure of a text that is not a number, as every reader of numbers reports it. The report
// quotes the text so the user sees what was refused, but only its start: a refused paste can be
// megabytes long, and a window showing all of it would freeze for seconds. A pasted text can also
// hold characters that act on the report rather than show in it (a line break, an escape sequence,
// a bell, an override of the writing direction that turns the whole sentence around): the quote
// shows each of them as a visible mark instead, and keeps the direction of its text to itself.
namespace corvalin {

// Texts of up to this many characters are quoted whole.
inline constexpr std::size_t kQuotedCharacters = 60;

// "'<text>'", with a text of more than kQuotedCharacters characters cut after that many and "…"
// (U+2026) put where it was cut. A character is a UTF-8 sequence, or a byte that starts no valid
// one; the cut never falls inside a sequence.
//
// In the quote, a control character of ASCII shows as its picture (a tab as U+2409 "␉", a line
// feed as U+240A "␊", an escape as U+241B "␛"), and every other control, format or direction
// character and the line and paragraph separators as "<U+XXXX>" (the right-to-left override as
// "<U+202E>"). A quote that holds any character beyond ASCII stands between U+2068 (first strong
// isolate) and U+2069 (pop directional isolate), so that a right-to-left text in it is shown in
// its own direction without reordering the sentence around it. A quote of printable ASCII is the
// text itself.
std::string QuotedStart(std::string_view text);

class EConvertError;

// The failure "<QuotedStart(text)> is not a valid floating point value", and its English sentence.
EConvertError NotAFloatingPointValueError(std::string_view text);
std::string NotAFloatingPointValue(std::string_view text);

// Throws that failure.
[[noreturn]] void ThrowNotAFloatingPointValue(std::string_view text);

}  // namespace corvalin
