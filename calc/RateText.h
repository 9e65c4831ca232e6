#pragma once

#include <cstddef>
#include <istream>
#include <optional>
#include <string>
#include <system_error>

// The bytes of the rate file, "Vat.dat": reading a rate from them and writing one. They are the
// same on every platform and in every locale: a number written with '.' for the decimal point,
// then CR LF.
namespace corvalin {

// More digits than this in the number (mantissa and exponent together) and the read fails.
inline constexpr std::size_t kRateDigitLimit = 5132;

// The read fails when it has not decided within this many bytes: when the byte that ends the
// number (or the end of the data) comes later. Every byte counts, the white space before the number
// and the CRs included, so no file, not even a gigabyte of blanks, costs more than this many bytes
// read. A saved rate takes at most 26 bytes, and the longest number that reads, 5132 digits with
// a sign, a point and an exponent's 'e' and sign, 5136; 64 KiB leaves room for blank lines that an
// editor might add around it.
inline constexpr std::size_t kRateByteLimit = 64 * 1024;

// The rate as the bytes of a rate file give it, or nothing when they give none. Reads no further
// than it needs to decide, and never more than kRateByteLimit bytes (a hostile 50 MB file costs no
// more than its first number).
//
// The bytes are told apart by their first ones, as the editors that might have written them leave
// them. A UTF-8 byte order mark (EF BB BF) is skipped; after a UTF-16 one (FF FE or FE FF, as
// Notepad and PowerShell write), or without one where a NUL stands in every other byte (the first
// byte NUL and the second not, or the other way round), each UTF-16 code unit is a character, those
// outside ASCII fitting nowhere in a number. Everything else is bytes, each a character. Every CR
// is dropped, Ctrl-Z (0x1A) ends the data; white space (HT LF VT FF CR SP) is skipped before the
// number and after its sign; then digits with an optional decimal mark, '.' or ',', at least one
// digit in all, and an optional exponent that needs a digit. The first character that does not fit
// ends the number and is left in the stream (of UTF-16, the character's two bytes are taken). The
// text is converted to the nearest double, except at the edges of the range: a magnitude of 2^1024
// or more is no rate (the read fails, as for a file that holds no number: an infinite rate would
// make every price fail), one between DBL_MAX and 2^1024 gives DBL_MAX, one below 2^-1074 gives
// zero. A failed read sets failbit; reaching the end of the data sets eofbit.
//
// Bytes that may hold a rate the reader cannot see are no "no rate": UTF-32 (with its mark, FF FE
// 00 00 or 00 00 FE FF, or without, a character and three NULs or three NULs and a character) and
// a byte order mark written twice set failbit and throw std::system_error with a RateTextError,
// so that the file is kept rather than taken for one that holds no number.
std::optional<double> ReadRate(std::istream& bytes);

// The file's bytes for a rate: the fewest significant digits that read back as the same double,
// in the form of printf's "%g" (exponent form, with 'e', a sign and at least two digits, when the
// decimal exponent is below -4 or 6 or more; '.' always), then CR LF. The readers of earlier
// versions, which took '.' and an exponent but no ',', read every such text as the same double. An
// infinite rate is written "1e+999" (or "-1e+999"), beyond the range, which reads as no rate, and
// a NaN, which no text reads as, is written "0". Neither reaches a save: the rate box's text goes
// through TextToNumber, which gives finite values only.
std::string FormatRate(double rate);

// Why bytes that might hold a rate could not be read.
enum class RateTextError {
    Utf32 = 1,    // UTF-32, with or without its byte order mark
    DoubledMark,  // a byte order mark, and the same mark again
};
const std::error_category& RateTextErrorCategory() noexcept;
std::error_code make_error_code(RateTextError error) noexcept;

}  // namespace corvalin

template <>
struct std::is_error_code_enum<corvalin::RateTextError> : std::true_type {};
