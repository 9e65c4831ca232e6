// TextToNumber over any text, with each of the two decimal separators, against a reference that
// recognises the accepted form on its own and works the value out with exact arithmetic.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "ConversionFailure.h"
#include "Errors.h"
#include "FuzzCheck.h"
#include "TextToNumber.h"
#include "ReadingReference.h"

namespace {

using corvalin::fuzz::Broken;
using corvalin::fuzz::ExpectedReading;
using corvalin::fuzz::Outcome;
using corvalin::fuzz::Require;

// Writes the double in hexadecimal, which keeps its bits where a short decimal could print two
// neighbours alike: 3 comes out as 0x1.8p+1, for example.
std::string Show(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", value);
    return buffer;
}

// Reads the text once and holds whatever comes of it, a value or an exception, against the
// reference. The reference is worked out before the call, so the handlers below can judge by it as
// well.
void CheckConversion(std::string_view text, char separator) {
    const std::optional<corvalin::fuzz::AcceptedText> accepted =
        corvalin::fuzz::Recognise(text, separator);
    // A text the reference does not recognise allows neither alternative, so a value and an
    // overflow both fail the checks below.
    const ExpectedReading expected =
        accepted ? corvalin::fuzz::ExpectedFor(*accepted)
                 : ExpectedReading{Outcome::ConvertError, false, false, 0, 0, false};
    const std::string shown(text.substr(0, 200));
    try {
        const double value = corvalin::TextToNumber(text, separator);
        Require(accepted.has_value(), "a text outside the accepted form is rejected", shown);
        // `orOverflow` marks a reading that may end either way, so this check and the one in the
        // overflow handler both accept it.
        Require(expected.outcome == Outcome::Value || expected.orOverflow,
                "a value only where the reference gives one", shown);
        // An exact reading is compared byte by byte, since == would take -0 for 0.
        if (expected.exact) {
            Require(std::memcmp(&value, &expected.lowest, sizeof value) == 0,
                    "the digits and one exact power of ten, rounded once to extended and once to "
                    "double",
                    shown + ": " + Show(value) + " instead of " + Show(expected.lowest));
        } else {
            // Both ends of the band are allowed, and a NaN fails either comparison. A zero passes
            // them with either sign, so its sign is checked against the text's.
            Require(value >= expected.lowest && value <= expected.highest &&
                        (value != 0 || std::signbit(value) == accepted->negative),
                    "the value lies in the band the rounded scaling steps allow",
                    shown + ": " + Show(value) + " outside " + Show(expected.lowest) + " to " +
                        Show(expected.highest));
        }
    } catch (const corvalin::EConvertError& failure) {
        Require(expected.outcome == Outcome::ConvertError || expected.orConvertError,
                accepted ? "a text in the accepted form fails only beyond the extended range"
                         : "rejected",
                shown);
        // Without a NUL, find gives npos, the largest size, and the message keeps its full length.
        std::string message = corvalin::NotAFloatingPointValue(text);
        // what() is a C string, so the message a report can show ends at a NUL in the text, as it
        // would in any message box; everything before it must be exact.
        message.resize(std::min(message.size(), message.find('\0')));
        Require(failure.what() == message, "a conversion failure quotes the text unchanged",
                failure.what());
    } catch (const corvalin::EOverflow& failure) {
        Require(std::string_view(failure.what()) == "Floating point overflow",
                "an overflow carries its message", failure.what());
        Require(expected.outcome == Outcome::Overflow || expected.orOverflow,
                "an overflow only beyond the double range and within the extended one", shown);
    } catch (const std::exception& failure) {
        // Handlers are tried in order, so this general one has to stay last.
        Broken("fails only with EConvertError or EOverflow", failure.what());
    }
}

}  // namespace

// The bytes go in with their length, so a NUL among them does not end the text, and each input is
// read once with each separator.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckConversion(text, '.');
    CheckConversion(text, ',');
    return 0;
}
