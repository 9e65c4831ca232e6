#include "PastedAmount.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Errors.h"
#include "Quendallib.h"
#include "TextToNumber.h"

namespace corvalin {
namespace {

enum class Kind {
    Digit,
    Dot,
    Comma,
    Apostrophe,  // groups digits only
    Space,       // a space that may group digits
    Blank,       // tab or line end: only around the number (two spreadsheet cells are two numbers)
    Sign,
    Percent,
    Letter,  // letters and currency signs: only around the number
    Other,   // never part of an amount that can be read
};

struct Token {
    Kind kind;
    char ascii;  // the character itself for ASCII, 0 otherwise
    bool negative = false;
};

// The next code point of UTF-8 text, or nothing for a byte that starts no valid sequence (which
// then stands alone).
std::optional<char32_t> DecodeAt(std::string_view text, std::size_t& at) {
    const auto lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int length = 0;
    char32_t point = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 1;
        point = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 2;
        point = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 3;
        point = lead & 0x07u;
    } else {
        return std::nullopt;
    }
    if (text.size() - at < static_cast<std::size_t>(length)) return std::nullopt;
    for (int k = 0; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]);
        if ((next & 0xC0u) != 0x80u) return std::nullopt;
        point = (point << 6) | (next & 0x3Fu);
    }
    // Overlong forms, surrogates and points beyond Unicode are no characters.
    const char32_t smallest = length == 1 ? 0x80 : length == 2 ? 0x800 : 0x10000;
    if (point < smallest || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        return std::nullopt;
    }
    at += static_cast<std::size_t>(length);
    return point;
}

bool IsIn(char32_t point, char32_t first, char32_t last) {
    return point >= first && point <= last;
}

Token Classify(char32_t point) {
    if (point < 0x80) {
        const char c = static_cast<char>(point);
        if (c >= '0' && c <= '9') return {Kind::Digit, c};
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '$') return {Kind::Letter, c};
        switch (c) {
            case '.':
                return {Kind::Dot, c};
            case ',':
                return {Kind::Comma, c};
            case '\'':
                return {Kind::Apostrophe, c};
            case ' ':
                return {Kind::Space, c};
            case '\t':
            case '\n':
            case '\v':
            case '\f':
            case '\r':
                return {Kind::Blank, c};
            case '+':
                return {Kind::Sign, c, false};
            case '-':
                return {Kind::Sign, c, true};
            case '%':
                return {Kind::Percent, c};
            default:
                return {Kind::Other, c};
        }
    }
    // No-break, the typographic spaces from the en quad to the hair space, narrow no-break,
    // medium mathematical and ideographic.
    if (point == 0xA0 || IsIn(point, 0x2000, 0x200A) || point == 0x202F || point == 0x205F ||
        point == 0x3000) {
        return {Kind::Space, 0};
    }
    if (point == 0x2019) return {Kind::Apostrophe, 0};  // the typeset apostrophe
    if (point == 0x2212) return {Kind::Sign, 0, true};  // the minus sign of typeset text
    // Cent, pound, currency sign, yen; the rest of Latin-1's upper half (fractions, superscript
    // digits, degree, quotation marks), the dashes and punctuation of typeset text, and the digits
    // of other scripts most often met can't be part of an amount read here.
    if (IsIn(point, 0xA2, 0xA5)) return {Kind::Letter, 0};
    if (IsIn(point, 0x80, 0xBF) || point == 0xD7 || point == 0xF7 || IsIn(point, 0x2010, 0x205E) ||
        IsIn(point, 0x0660, 0x066C) || IsIn(point, 0x06F0, 0x06F9) || IsIn(point, 0x0966, 0x096F) ||
        IsIn(point, 0xFF10, 0xFF19)) {
        return {Kind::Other, 0};
    }
    // Letters of every script, the currency signs (U+20A0 on: the euro, the rupee ...) and
    // whatever else lies beyond.
    return {Kind::Letter, 0};
}

std::vector<Token> Tokens(std::string_view text) {
    std::vector<Token> tokens;
    tokens.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<char32_t> point = DecodeAt(text, at);
        tokens.push_back(point ? Classify(*point) : Token{Kind::Other, 0});
    }
    return tokens;
}

bool IsMark(Kind kind) {
    return kind == Kind::Dot || kind == Kind::Comma;
}

[[noreturn]] void Fail(std::string_view text) {
    std::string message;
    message.reserve(text.size() + 40);
    message.append("'").append(text).append("' is not a valid floating point value");
    throw EConvertError(message);
}

// The number's digits between the marks that separate them: runs[0], seps[0], runs[1], ...
struct Mantissa {
    std::vector<std::string> runs;
    std::vector<Kind> seps;
};

}  // namespace

std::string ReadPastedAmount(std::string_view text, char decimalSeparator) {
    const std::vector<Token> tokens = Tokens(text);
    const std::size_t count = tokens.size();
    std::size_t first = count;
    std::size_t last = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (tokens[i].kind != Kind::Digit) continue;
        if (first == count) first = i;
        last = i;
    }
    if (first == count) Fail(text);

    // A decimal mark may stand right before the first digit (".5"), nowhere else outside them.
    // Not after a word, though: in "Fr.5" the point ends an abbreviation.
    const bool leadingMark = first > 0 && IsMark(tokens[first - 1].kind) &&
                             !(first > 1 && tokens[first - 2].kind == Kind::Letter &&
                               tokens[first - 2].ascii != 0 && tokens[first - 2].ascii != '$');
    const std::size_t start = leadingMark ? first - 1 : first;

    bool negative = false;
    bool signed_ = false;
    for (std::size_t i = 0; i < start; ++i) {
        const Token& t = tokens[i];
        if (t.kind == Kind::Sign && !signed_) {
            signed_ = true;
            negative = t.negative;
        } else if (t.kind != Kind::Space && t.kind != Kind::Blank && t.kind != Kind::Letter) {
            Fail(text);
        }
    }
    bool percent = false;
    for (std::size_t i = last + 1; i < count; ++i) {
        const Kind kind = tokens[i].kind;
        if (kind == Kind::Percent && !percent) {
            percent = true;
        } else if (kind != Kind::Space && kind != Kind::Blank && kind != Kind::Letter) {
            Fail(text);
        }
    }

    // An exponent as the program writes it: 'E' or 'e' right after a digit, an optional sign,
    // then digits to the end of the number.
    std::size_t mantissaEnd = last + 1;
    std::string exponent;
    for (std::size_t i = first + 1; i < last; ++i) {
        const Token& t = tokens[i];
        if (t.kind != Kind::Letter || (t.ascii != 'E' && t.ascii != 'e')) continue;
        if (tokens[i - 1].kind != Kind::Digit) Fail(text);
        exponent += 'E';
        std::size_t k = i + 1;
        if (tokens[k].kind == Kind::Sign) {
            if (tokens[k].negative) exponent += '-';
            ++k;
        }
        for (; k <= last; ++k) {
            if (tokens[k].kind != Kind::Digit) Fail(text);
            exponent += tokens[k].ascii;
        }
        if (exponent.back() < '0' || exponent.back() > '9') Fail(text);
        mantissaEnd = i;
        break;
    }

    Mantissa m;
    m.runs.emplace_back();
    for (std::size_t i = first; i < mantissaEnd; ++i) {
        const Token& t = tokens[i];
        if (t.kind == Kind::Digit) {
            m.runs.back() += t.ascii;
        } else if (IsMark(t.kind) || t.kind == Kind::Apostrophe || t.kind == Kind::Space) {
            // Two separators in a row, or one before the exponent, stand between no digits.
            if (m.runs.back().empty()) Fail(text);
            m.seps.push_back(t.kind);
            m.runs.emplace_back();
        } else {
            Fail(text);
        }
    }
    if (m.runs.back().empty()) Fail(text);

    std::string amount;
    if (negative) amount += '-';
    if (leadingMark) {
        if (!m.seps.empty()) Fail(text);
        amount.append(1, decimalSeparator).append(m.runs[0]);
    } else {
        // Where the decimal mark stands among the separators; none when every one groups digits.
        constexpr std::size_t kNone = static_cast<std::size_t>(-1);
        std::size_t decimalAt = kNone;
        std::size_t marks = 0;
        bool dots = false;
        bool commas = false;
        bool spacedOrQuoted = false;
        for (std::size_t s = 0; s < m.seps.size(); ++s) {
            const Kind kind = m.seps[s];
            if (IsMark(kind)) {
                ++marks;
                dots = dots || kind == Kind::Dot;
                commas = commas || kind == Kind::Comma;
                decimalAt = s;  // the last mark, for now
            } else {
                spacedOrQuoted = true;
            }
        }
        const std::string& head = m.runs[0];
        const bool headCanGroup = head.size() <= 3 && head[0] != '0';
        if (marks > 1 && !(dots && commas)) {
            decimalAt = kNone;  // a mark that repeats groups digits
        } else if (marks == 1 && !spacedOrQuoted) {
            const char mark = m.seps[decimalAt] == Kind::Dot ? '.' : ',';
            const bool threeFollow = m.runs[1].size() == 3;
            if (threeFollow && mark != decimalSeparator && head[0] != '0') {
                // "1234,567": not a group after a first one, and not plainly a fraction either.
                if (!headCanGroup) Fail(text);
                decimalAt = kNone;
            }
        }
        const bool hasDecimal = decimalAt != kNone;
        const std::size_t groupEnd = hasDecimal ? decimalAt : m.seps.size();
        if (hasDecimal && decimalAt + 1 != m.seps.size()) Fail(text);  // groups after the fraction
        if (groupEnd > 0) {
            if (!headCanGroup) Fail(text);
            for (std::size_t s = 0; s < groupEnd; ++s) {
                if (m.seps[s] != m.seps[0] || m.runs[s + 1].size() != 3) Fail(text);
            }
            if (hasDecimal && m.seps[decimalAt] == m.seps[0]) Fail(text);
        }
        for (std::size_t r = 0; r <= groupEnd; ++r) amount += m.runs[r];
        if (hasDecimal) amount.append(1, decimalSeparator).append(m.runs.back());
    }
    amount += exponent;
    if (amount.size() > kFilterWindow) Fail(text);
    // An exponent too long to read ("1E9049") is refused here, quoting what was pasted, rather
    // than later by the box; an amount beyond the double range is read, and overflows there.
    try {
        static_cast<void>(TextToNumber(amount, decimalSeparator));
    } catch (const EConvertError&) {
        Fail(text);
    } catch (const EOverflow&) {
    }
    return amount;
}

}  // namespace corvalin
