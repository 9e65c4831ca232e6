// The reading of a pasted amount, with each of the two decimal separators: over any text, where
// what is read must be the value its digits and marks give; and over an amount the input's bytes
// choose, written as people and programs write amounts, where what is read must be the value it
// was written from.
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
#include "written_amounts.h"

namespace {

using corvalin::fuzz::Broken;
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
        // A dash with a space on both sides is no sign, but at the text's start.
        bool atTheStart = true;
        for (std::size_t i = 0; i < signAt; ++i) {
            atTheStart = atTheStart &&
                         (characters[i].kind == Kind::Space || characters[i].kind == Kind::Blank);
        }
        const bool spaced = signAt > 0 && signAt + 1 < characters.size() &&
                            (characters[signAt - 1].kind == Kind::Space ||
                             characters[signAt - 1].kind == Kind::Blank) &&
                            characters[signAt + 1].kind == Kind::Space;
        Require(atTheStart || !spaced, "a dash between spaces is no sign", read);
    }
    // A '-' right before the number (or its leading mark) is its sign.
    std::size_t start = firstDigit;
    if (start > 0 && (pasted[start - 1] == '.' || pasted[start - 1] == ',')) --start;
    const bool minusTouches = (start >= 1 && pasted[start - 1] == '-') ||
                              (start >= 3 && pasted.substr(start - 3, 3) == "\xE2\x88\x92");
    Require(!minusTouches || read.front() == '-', "a minus touching the number is its sign", read);
}

// The value read is the one the pasted digits and marks give: the decimal mark stands where the
// text has a '.' or ',' before the fraction's digits, which follow it in one run; any other
// character between the number's digits groups exactly three after it; a single mark followed by
// three digits is the decimal mark where the locale's is that mark, and groups them where it is
// the other one; before an exponent nothing groups; and the exponent and its sign are the ones
// pasted.
void CheckValue(std::string_view pasted, const std::string& read, char separator) {
    const std::size_t exponentAt = read.find('E');
    const std::string_view mantissa = std::string_view(read).substr(0, exponentAt);
    const std::size_t separatorAt = mantissa.find(separator);
    const std::size_t fraction =
        separatorAt == std::string_view::npos ? 0 : mantissa.size() - separatorAt - 1;
    const std::size_t digits = DigitsOf(mantissa).size();
    std::vector<std::size_t> at;  // where the pasted digits stand
    for (std::size_t i = 0; i < pasted.size(); ++i) {
        if (pasted[i] >= '0' && pasted[i] <= '9') at.push_back(i);
    }
    const std::size_t whole = digits - fraction;  // the digits before the decimal mark
    auto isMark = [](std::string_view between) { return between == "." || between == ","; };
    if (fraction > 0 && whole == 0) {
        Require(at[0] > 0 && isMark(pasted.substr(at[0] - 1, 1)),
                "a fraction alone follows a pasted mark", read);
    }
    std::size_t groupMarks = 0;
    std::string_view lastGroupMark;
    for (std::size_t k = 1; k < digits; ++k) {
        const std::string_view between = pasted.substr(at[k - 1] + 1, at[k] - at[k - 1] - 1);
        if (k == whole && fraction > 0) {
            Require(isMark(between), "the decimal mark is a pasted '.' or ','", read);
            continue;
        }
        if (between.empty()) continue;
        Require(k < whole, "the fraction is one run of digits", read);
        Require(exponentAt == std::string::npos, "nothing groups digits before an exponent", read);
        std::size_t run = 1;
        while (k + run < digits && at[k + run] == at[k + run - 1] + 1) ++run;
        Require(run == 3, "a mark between digits groups three of them", read);
        ++groupMarks;
        lastGroupMark = between;
    }
    if (exponentAt == std::string::npos) {
        if (fraction == 0 && groupMarks == 1 && isMark(lastGroupMark)) {
            Require(lastGroupMark[0] != separator,
                    "a single mark before three digits is the locale's decimal mark", read);
        }
        if (fraction == 3 && groupMarks == 0 && whole > 0 && whole <= 3 && pasted[at[0]] != '0') {
            Require(pasted[at[whole] - 1] == separator,
                    "a single other mark before three digits groups them", read);
        }
        return;
    }
    const std::size_t afterMantissa = at[digits - 1] + 1;
    Require(afterMantissa < pasted.size() &&
                (pasted[afterMantissa] == 'E' || pasted[afterMantissa] == 'e'),
            "an exponent was pasted right after the digits", read);
    const std::string_view sign = pasted.substr(afterMantissa + 1, at[digits] - afterMantissa - 1);
    const bool down = read[exponentAt + 1] == '-';
    Require(down == (sign == "-" || sign == "\xE2\x88\x92"),
            "the exponent's sign is the pasted one", read);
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
    CheckValue(pasted, read, separator);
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

// The input's bytes as the choices of a writer of amounts, one byte a choice; once they run out,
// every choice is the first.
class Choices {
  public:
    explicit Choices(std::string_view bytes) : bytes_(bytes) {}
    unsigned operator()(std::size_t count) {
        if (at_ == bytes_.size()) return 0;
        return static_cast<unsigned char>(bytes_[at_++]) % static_cast<unsigned>(count);
    }

  private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// An amount written from a value the bytes choose, in a way they choose, reads as that value.
void CheckWrittenAmount(std::string_view bytes, char separator) {
    Choices choices(bytes);
    const auto amount = corvalin::testing_support::WriteAnAmount(choices, separator);
    if (!amount) return;
    std::string read;
    try {
        read = corvalin::ReadPastedAmount(amount->text, separator);
    } catch (const corvalin::EConvertError&) {
        Broken("an amount written as people write it is read", amount->text);
    }
    const auto value = corvalin::testing_support::ValueOfBoxText(read, separator);
    Require(value && *value == amount->value, "an amount reads as the value it was written from",
            amount->text + " read as " + read + ", written from " +
                corvalin::testing_support::Show(amount->value));
    CheckReading(amount->text, separator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view pasted(reinterpret_cast<const char*>(data), size);
    for (const char separator : {'.', ','}) {
        CheckReading(pasted, separator);
        CheckWrittenAmount(pasted, separator);
    }
    return 0;
}
