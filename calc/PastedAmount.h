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

// How the reading of a pasted text sees each of its characters; the fuzz target checks its
// readings against the same classes.
namespace pasted_text {

enum class Kind {
    Digit,  // ASCII only: every other numeric character is Other
    Dot,
    Comma,
    Apostrophe,  // groups digits, or joins the letters of a word ("l'unité")
    Space,       // a space that may group digits
    Blank,       // tab, line end, invisible marks: only around the number
    Sign,        // '+', '-', U+2212; a hyphen within a word where it joins two letters
    Percent,
    Punctuation,  // ':', ';', '!', '?': a label's colon, or a sentence's marks after the amount
    Currency,     // "$", "€", "£" ...: may touch the number
    Letter,       // letters of every script and combining marks: never touch the number
    Other,        // never anywhere in an amount that can be read
};

// The class of a code point; a byte that starts no valid UTF-8 sequence is Other.
Kind Classify(char32_t point);

}  // namespace pasted_text

// The amount in `text`, written as the boxes hold numbers: an optional '-', the digits, and
// `decimalSeparator` before the fraction; an exponent written after the digits ("1.5E-5", as the
// program itself writes small and large amounts) is kept.
//
// Before the number, words, spaces of every kind and currency signs are dropped: a label, whose
// words may end in ':' or " :" ("Total: 5", "Prix : 5"). A word is letters, joined by hyphens
// ("Netto-Betrag") or apostrophes ("l'unité") and ended by an abbreviation's point ("inkl.").
// One sign ('+', '-' or U+2212) may stand before the number, with nothing but spaces and currency
// signs between them, and not joined to a letter on its left: "Sub-total 5" is 5, "EUR-5" is
// refused, "-€5" and "€ -5" are -5. A dash with a space on both sides is no sign: after a word
// that names no currency it sets an item apart from its price ("Coffee - 3.50" is 3.50), after
// anything else ("Total: - 5", "€ - 5", "EUR - 5") it is refused; at the text's start it is the
// sign ("- 5" is -5).
//
// Right after the number may stand a currency sign (touching it or not: "5€"), a currency's ISO
// code, name or abbreviation ("EUR", "euros", "zł"), a tax or price word ("inkl.", "MwSt", "TTC",
// "netto", "excl."), a per-unit word ("per", "each", "pcs", "Stück"), one '%', or one '.', ',' or
// ';' that ends the amount in a sentence ("1234.56,"). Any other word there is refused, in any
// script, for it may scale the amount or count a smaller unit ("5 hundred", "1,5 Mio", "1,5 млн",
// "50 groszy", "3 kg"); so is a letter touching the number ("1.5k", "$1.2M", "50p", "12abc"). After
// one of these a sentence may go on ("$5 each, while stocks last."), with no digit, and with no
// word that multiplies the amount ("5 EUR Mio"). Every numeric character but the ASCII digits (the
// digits of other scripts, superscripts, fractions, circled numbers ...) and the cent sign are
// refused anywhere.
//
// Within the number, of '.' and ',': when both appear, the last one is the decimal mark and the
// others group digits; a mark that repeats groups digits; a mark that appears once groups digits
// when exactly three digits follow it, the locale's decimal mark is the other one and the digits
// before it could be a first group (one to three, not starting with 0); otherwise it is the
// decimal mark. A space (also no-break, narrow no-break, thin or figure space) or an apostrophe
// ("1'234.50") between digits groups digits too. Groups after the first hold exactly three digits,
// and all of a number's groups are marked alike. Nobody groups the digits before an exponent: there
// one mark of either kind is the decimal mark ("1.234E5" is 123400 whatever the locale), and a
// second mark, a space or an apostrophe refuses the text.
//
// Throws EConvertError (NotAFloatingPointValue(text)) where the text is not one amount by these
// rules: no digit, two numbers, letters or other characters between digits or touching them, a
// word after the number that may change it, a mark at an impossible place, digit groups of the
// wrong size, a single mark followed by three digits after more than three, a result the entry
// filter would cut (over 30 characters), or an exponent too long to convert. Reading stops at the
// first such fault, and no copy of the text is made, so a refused paste of megabytes is refused at
// once.
std::string ReadPastedAmount(std::string_view text, char decimalSeparator);

}  // namespace corvalin
