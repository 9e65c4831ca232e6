// The reading of a pasted amount over any text, with each of the two decimal separators.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ConversionFailure.h"
#include "Errors.h"
#include "FuzzCheck.h"
#include "PastedAmount.h"
#include "Quendallib.h"
#include "TextToNumber.h"
#include "Utf8.h"

namespace {

using corvalin::fuzz::Require;
using corvalin::pasted_text::Kind;

std::string DigitsOf(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

// A character of the pasted text, where it starts and ends, as the reading classes it.
struct Placed {
    std::size_t begin, end;
    Kind kind;
};

std::vector<Placed> CharactersOf(std::string_view text) {
    std::vector<Placed> characters;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t begin = at;
        const auto point = corvalin::utf8::DecodeAt(text, at);
        characters.push_back(
            {begin, at, point ? corvalin::pasted_text::Classify(*point) : Kind::Other});
    }
    return characters;
}

// A character as the refusal's quote must show it: ASCII's controls as their pictures, the other
// controls, the format and direction characters and the line and paragraph separators (Unicode's
// Cc, Cf, Zl and Zp) as their code points, anything else as it came.
std::string Shown(std::string_view character, std::optional<char32_t> point) {
    if (!point) return std::string(character);
    const char32_t c = *point;
    if (c < 0x20 || c == 0x7F) {
        const char32_t picture = c == 0x7F ? 0x2421 : 0x2400 + c;
        return {static_cast<char>(0xE2), static_cast<char>(0x80 | (picture >> 6 & 0x3F)),
                static_cast<char>(0x80 | (picture & 0x3F))};
    }
    const bool unseen = (c >= 0x80 && c <= 0x9F) || c == 0xAD || (c >= 0x600 && c <= 0x605) ||
                        c == 0x61C || c == 0x6DD || c == 0x70F || c == 0x890 || c == 0x891 ||
                        c == 0x8E2 || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
                        (c >= 0x2028 && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) ||
                        c == 0xFEFF || (c >= 0xFFF9 && c <= 0xFFFB) || c == 0x110BD ||
                        c == 0x110CD || (c >= 0x13430 && c <= 0x1343F) ||
                        (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
                        c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F);
    if (!unseen) return std::string(character);
    char code[16];
    std::snprintf(code, sizeof code, "<U+%04X>", static_cast<unsigned>(c));
    return code;
}

// The refusal quotes the start of the text, cut between characters, with every character that
// would act on the report shown as a mark, and within an isolate where it holds more than ASCII;
// it stays short whatever was pasted.
void CheckRefusal(std::string_view pasted, std::string_view reported) {
    const std::string message = corvalin::NotAFloatingPointValue(pasted);
    Require(reported == message, "a refusal is the shared message for the pasted text", reported);
    const std::string_view tail = "' is not a valid floating point value";
    const std::string_view ellipsis = "\xE2\x80\xA6";
    const std::string_view isolate = "\xE2\x81\xA8", popIsolate = "\xE2\x81\xA9";
    std::string quote;
    std::size_t quotedBytes = 0;
    std::size_t count = 0;
    for (const Placed& c : CharactersOf(pasted)) {
        if (count++ == corvalin::kQuotedCharacters) break;
        std::size_t at = c.begin;
        const auto point = corvalin::utf8::DecodeAt(pasted, at);
        quote += Shown(pasted.substr(c.begin, c.end - c.begin), point);
        quotedBytes = c.end;
    }
    if (quotedBytes < pasted.size()) quote += ellipsis;
    const bool beyondAscii = std::any_of(pasted.begin(), pasted.begin() + quotedBytes,
                                         [](char b) { return (b & 0x80) != 0; });
    const std::string expected =
        "'" + (beyondAscii ? std::string(isolate) + quote + std::string(popIsolate) : quote) +
        std::string(tail);
    Require(message == expected, "the quote is the text's start, each character shown as it reads",
            message);
    Require(message.size() <= 1 + 2 * isolate.size() + 10 * corvalin::kQuotedCharacters +
                                  ellipsis.size() + tail.size(),
            "the quote is at most sixty characters", message);
}

// Around an accepted number, nothing that would change it: no letter touches its first or last
// digit, no character of the refused kinds (another script's digit, a fraction, a superscript)
// stands anywhere, and its sign is no hyphen of a word.
void CheckSurroundings(std::string_view pasted, const std::string& read) {
    const std::size_t firstDigit = pasted.find_first_of("0123456789");
    const std::size_t lastDigit = pasted.find_last_of("0123456789");
    const std::vector<Placed> characters = CharactersOf(pasted);
    std::size_t signAt = characters.size();
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const Placed& c = characters[i];
        Require(c.kind != Kind::Other, "no refused character in an accepted text", read);
        if (c.end == firstDigit) {
            Require(c.kind != Kind::Letter, "no letter right before the number", read);
        }
        if (c.begin == lastDigit + 1) {
            Require(c.kind != Kind::Letter, "no letter right after the number", read);
        }
        if (c.kind == Kind::Sign && c.end <= firstDigit) signAt = i;
    }
    if (read.front() == '-') {
        Require(signAt < characters.size(), "a negative amount has a sign before it", read);
        Require(signAt == 0 || characters[signAt - 1].kind != Kind::Letter,
                "a hyphen joined to a word is no sign", read);
    }
}

void CheckReading(std::string_view pasted, char separator) {
    std::string read;
    try {
        read = corvalin::ReadPastedAmount(pasted, separator);
    } catch (const corvalin::EConvertError& failure) {
        CheckRefusal(pasted, failure.what());
        return;
    }
    // Nothing around the number holds a digit, and no digit is lost or gained on the way.
    Require(DigitsOf(read) == DigitsOf(pasted), "every digit pasted, and only those, in order",
            read);
    CheckSurroundings(pasted, read);
    Require(read.size() <= corvalin::kFilterWindow, "nothing the filter would cut", read);
    Require(corvalin::FilterNumericInput(read, separator) == read, "the filter keeps it", read);
    Require(corvalin::ReadPastedAmount(read, separator) == read, "it reads as itself", read);
    try {
        static_cast<void>(corvalin::TextToNumber(read, separator));
    } catch (const corvalin::EConvertError&) {
        Require(false, "it converts to a number", read);
    } catch (const corvalin::EOverflow&) {
        // An exponent beyond the range is a number all the same, too large for a double.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view pasted(reinterpret_cast<const char*>(data), size);
    CheckReading(pasted, '.');
    CheckReading(pasted, ',');
    return 0;
}
