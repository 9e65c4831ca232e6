#include "ConversionFailure.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include "Errors.h"
#include "Utf8.h"

namespace corvalin {
namespace {

// The controls beyond ASCII, the format characters (the direction marks, embeddings, overrides
// and isolates among them) and the line and paragraph separators (Unicode's Cc, Cf, Zl and Zp):
// none shows a mark of its own, and each can break or turn the line it stands in.
constexpr std::array<std::pair<char32_t, char32_t>, 21> kUnseen = {{
    {0x80, 0x9F},       {0xAD, 0xAD},       {0x600, 0x605},     {0x61C, 0x61C},
    {0x6DD, 0x6DD},     {0x70F, 0x70F},     {0x890, 0x891},     {0x8E2, 0x8E2},
    {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

bool IsUnseen(char32_t point) {
    for (const auto& [first, last] : kUnseen) {
        if (point < first) return false;
        if (point <= last) return true;
    }
    return false;
}

void AppendCodePoint(std::string& out, char32_t point) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string digits;
    for (char32_t rest = point; rest != 0 || digits.size() < 4; rest >>= 4) {
        digits.insert(digits.begin(), kHex[rest & 0xF]);
    }
    out.append("<U+").append(digits).append(">");
}

constexpr std::string_view kFirstStrongIsolate = "\xE2\x81\xA8";  // U+2068
constexpr std::string_view kPopIsolate = "\xE2\x81\xA9";          // U+2069
constexpr std::string_view kEllipsis = "\xE2\x80\xA6";            // U+2026

}  // namespace

std::string QuotedStart(std::string_view text) {
    std::string quote;
    bool beyondAscii = false;
    std::size_t end = 0;
    for (std::size_t characters = 0; end < text.size() && characters < kQuotedCharacters;
         ++characters) {
        const std::size_t start = end;
        const std::optional<char32_t> point = utf8::DecodeAt(text, end);
        beyondAscii = beyondAscii || static_cast<unsigned char>(text[start]) >= 0x80;
        if (!point) {
            quote += text.substr(start, end - start);  // a stray byte, as it came
        } else if (*point < 0x20) {
            utf8::Append(quote, 0x2400 + *point);  // the control pictures, in ASCII's order
        } else if (*point == 0x7F) {
            utf8::Append(quote, 0x2421);
        } else if (IsUnseen(*point)) {
            AppendCodePoint(quote, *point);
        } else {
            quote += text.substr(start, end - start);
        }
    }
    if (end < text.size()) quote += kEllipsis;
    std::string quoted;
    quoted.reserve(quote.size() + 8);
    quoted += '\'';
    if (beyondAscii) {
        quoted.append(kFirstStrongIsolate).append(quote).append(kPopIsolate);
    } else {
        quoted += quote;
    }
    quoted += '\'';
    return quoted;
}

EConvertError NotAFloatingPointValueError(std::string_view text) {
    return EConvertError(Translatable("%1 is not a valid floating point value"),
                         {{QuotedStart(text)}});
}

std::string NotAFloatingPointValue(std::string_view text) {
    return NotAFloatingPointValueError(text).what();
}

void ThrowNotAFloatingPointValue(std::string_view text) {
    throw NotAFloatingPointValueError(text);
}

}  // namespace corvalin
