#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>

// The bytes of the rate file, "Vat.dat": reading a rate from them and writing one. They are the
// same on every platform and in every locale: a number with '.' for the decimal point, then CR LF.
namespace corvalin {

// More digits than this in the number (mantissa and exponent together) and the read fails.
inline constexpr std::size_t kRateDigitLimit = 5132;

// The read fails when it has not decided within this many bytes: when the byte that ends the
// number (or the end of the data) comes later. Every byte counts, the white space before the number
// and the CRs included, so no file, not even a gigabyte of blanks, costs more than this many bytes
// read. A saved rate takes at most 15 bytes, and the longest number that reads, 5132 digits with
// a sign, a point and an exponent's 'e' and sign, 5136; 64 KiB leaves room for blank lines that an
// editor might add around it.
inline constexpr std::size_t kRateByteLimit = 64 * 1024;

// The rate as the bytes of a rate file give it, or nothing when they give none. Reads no further
// than it needs to decide, and never more than kRateByteLimit bytes (a hostile 50 MB file costs no
// more than its first number).
//
// The reading rules, applied to raw bytes, or, after a UTF-16 byte order mark at the start (FF FE
// or FE FF, as Windows editors write), to its code units, each one outside ASCII a character that
// fits nowhere; a UTF-8 byte order mark (EF BB BF) at the start is skipped. Every CR is dropped,
// Ctrl-Z (0x1A) ends the data;
// white space (HT LF VT FF CR SP) is skipped before the number and after its sign; then digits
// with an optional '.', at least one digit in all, and an optional exponent that needs a digit.
// The first byte that does not fit ends the number and is left in the stream (of UTF-16, the
// character's two bytes are taken). The text is
// converted to the nearest double, except at the edges of the range: a magnitude of 2^1024 or more
// is no rate (the read fails, as for a file that holds no number: an infinite rate would make every
// price fail), one between DBL_MAX and 2^1024 gives DBL_MAX, one below 2^-1074 gives zero.
// A failed read sets failbit; reaching the end of the data sets eofbit.
std::optional<double> ReadRate(std::istream& bytes);

// The file's bytes for a rate: "%.*g" with precision 6, '.' always, then CR LF. An infinite rate is
// written "1e+999" (or "-1e+999"), beyond the range, which reads as no rate, and a NaN, which no
// text reads as, is written "0". Neither reaches a save: the rate box's text goes through
// TextToNumber, which gives finite values only.
std::string FormatRate(double rate);

}  // namespace corvalin
