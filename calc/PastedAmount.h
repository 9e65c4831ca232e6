#pragma once

#include <string>
#include <string_view>

// The reading of an amount that arrives in a box all at once: a paste, a drop, an input method's
// commit, an insert by assistive technology. Such a text was usually copied from elsewhere (an
// invoice, a web page, a spreadsheet) and is written as people write amounts there, with digit
// groups, currency signs and the other decimal mark. Keys typed one at a time never come here;
// they go through the entry filter as they are.
//
// Texts are UTF-8, as the windows hand them to the core (QString::toStdString), so the no-break
// space (U+00A0), the narrow no-break space (U+202F) and signs such as "€" arrive as their
// multi-byte sequences and are recognised as such.
namespace corvalin {

// The amount in `text`, written as the boxes hold numbers: an optional '-', the digits, and
// `decimalSeparator` before the fraction; an exponent written after the digits ("1.5E-5", as the
// program itself writes small and large amounts) is kept.
//
// Around the number, spaces of every kind, letters, currency signs and one '%' after it are
// dropped, and one sign ('+', '-' or U+2212) may stand before it. Within the number, of '.' and
// ',': when both appear, the last one is the decimal mark and the others group digits; a mark that
// repeats groups digits; a mark that appears once groups digits when exactly three digits follow
// it, the locale's decimal mark is the other one and the digits before it could be a first group
// (one to three, not starting with 0); otherwise it is the decimal mark. A space (also no-break,
// narrow no-break, thin or figure space) or an apostrophe ("1'234.50") between digits groups digits
// too. Groups after the first hold exactly three digits, and all of a number's groups are marked
// alike.
//
// Throws EConvertError("'<text>' is not a valid floating point value") where the text is not one
// amount by these rules: no digit, two numbers, letters or other characters between digits, a
// mark at an impossible place, digit groups of the wrong size, a single mark followed by three
// digits after more than three, a result the entry filter would cut (over 30 characters), or an
// exponent too long to convert.
std::string ReadPastedAmount(std::string_view text, char decimalSeparator);

}  // namespace corvalin
