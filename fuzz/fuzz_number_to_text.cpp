// NumberToText over every double bit pattern, with each of the two decimal separators, compared
// character for character with a reference worked from the double's exact value.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "Errors.h"
#include "FuzzCheck.h"
#include "NumberToText.h"
#include "TextToNumber.h"
#include "WritingReference.h"

namespace {

using corvalin::NumberToText;
using corvalin::TextToNumber;
using corvalin::fuzz::Broken;
using corvalin::fuzz::ExpectedText;
using corvalin::fuzz::Require;

// The largest double is 1.7976931348623157E308; its 15-digit text, 1.79769313486232E308, lies
// beyond the point from which a value rounds to infinity (2^1024 - 2^970), so that text, and only
// that one, reads back as an overflow.
bool IsTextOfTheTopAmounts(std::string_view text, char separator) {
    if (!text.empty() && text[0] == '-') text.remove_prefix(1);
    return text == std::string("1") + separator + "79769313486232E308";
}

void CheckText(double value, char separator) {
    const std::string text = NumberToText(value, separator);
    const std::string expected = ExpectedText(value, separator);
    Require(text == expected,
            "the 18-digit rounding of the exact value, rounded again to 15 digits, in its form",
            text + " instead of " + expected);
    if (!std::isfinite(value)) return;

    try {
        const std::string again = NumberToText(TextToNumber(text, separator), separator);
        Require(again == text, "a text read back and written again is the same text",
                text + " -> " + again);
    } catch (const corvalin::EOverflow&) {
        Require(IsTextOfTheTopAmounts(text, separator),
                "only the top amounts' text reads as an overflow", text);
    } catch (const std::exception& failure) {
        Broken("a written text reads back", text + ": " + failure.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    double value = 0;
    if (size < sizeof value) return 0;
    std::memcpy(&value, data, sizeof value);
    CheckText(value, '.');
    CheckText(value, ',');
    return 0;
}
