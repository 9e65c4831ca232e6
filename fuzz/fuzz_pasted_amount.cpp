// The reading of a pasted amount over any text, with each of the two decimal separators.
#include <cstddef>
#include <cstdint>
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

// The refusal quotes the start of the text, whole up to a character boundary, and stays short
// whatever was pasted.
void CheckRefusal(std::string_view pasted, std::string_view reported) {
    // what() ends at the first NUL of the quoted text.
    const std::string message = corvalin::NotAFloatingPointValue(pasted);
    Require(reported == message.c_str(), "a refusal is the shared message for the pasted text",
            reported);
    const std::string_view tail = "' is not a valid floating point value";
    const std::string_view ellipsis = "\xE2\x80\xA6";
    Require(message.size() <= 1 + 4 * corvalin::kQuotedCharacters + ellipsis.size() + tail.size(),
            "the quote is at most sixty characters", message);
    std::string_view quoted(message);
    quoted.remove_prefix(1);
    quoted.remove_suffix(tail.size());
    if (quoted != pasted) {
        Require(quoted.ends_with(ellipsis), "a cut quote ends with an ellipsis", message);
        quoted.remove_suffix(ellipsis.size());
        Require(pasted.starts_with(quoted) && quoted.size() < pasted.size(),
                "a cut quote is the start of the pasted text", message);
        bool onABoundary = false;
        for (const Placed& c : CharactersOf(pasted)) onABoundary |= c.end == quoted.size();
        Require(onABoundary, "the cut falls between characters", message);
    }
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
