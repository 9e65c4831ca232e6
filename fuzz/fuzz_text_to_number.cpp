// TextToNumber over any text, with each of the two decimal separators.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>

#include "Errors.h"
#include "FuzzCheck.h"
#include "NumberText.h"

namespace {

using corvalin::fuzz::Broken;
using corvalin::fuzz::Require;

// The C library's correctly rounded reading of an accepted text, as an independent witness of
// its value. Every accepted text is also a valid strtod text once the separator is '.' ("1e" and
// a lone "." read as far as they go, giving 1 and 0 as TextToNumber does).
double Witness(std::string_view text, char separator) {
    std::string dotted(text);
    for (char& c : dotted)
        if (c == separator) c = '.';
    return std::strtod(dotted.c_str(), nullptr);
}

// The digits are gathered one rounded extended step each (a relative error of 2^-64 per digit,
// a few thousand digits at most here) and scaled in at most a few more steps; so the result lies
// far within 2^-40 of the true value, or within a few units of the smallest denormal.
bool CloseTo(double value, double witness) {
    const double tolerance = std::fmax(std::fabs(witness) * 0x1p-40, 0x1p-1072);
    return std::fabs(value - witness) <= tolerance;
}

void CheckConversion(std::string_view text, char separator) {
    try {
        const double value = corvalin::TextToNumber(text, separator);
        Require(std::isfinite(value), "an accepted text gives a finite value", text);
        const double witness = Witness(text, separator);
        if (std::isfinite(witness))
            Require(CloseTo(value, witness), "an accepted text gives the value it reads as", text);
    } catch (const corvalin::EConvertError& failure) {
        std::string expected = "'" + std::string(text) + "' is not a valid floating point value";
        // what() is a C string, so the message a report can show ends at a NUL in the text, as it
        // would in any message box; everything before it must be exact.
        expected.resize(std::min(expected.size(), expected.find('\0')));
        Require(failure.what() == expected, "a conversion failure quotes the text unchanged",
                failure.what());
    } catch (const corvalin::EOverflow& failure) {
        Require(std::string_view(failure.what()) == "Floating point overflow",
                "an overflow carries its message", failure.what());
        const double witness = Witness(text, separator);
        Require(!std::isfinite(witness) || std::fabs(witness) >= DBL_MAX * (1 - 0x1p-40),
                "an overflow only beyond the double range", text);
    } catch (const std::exception& failure) {
        Broken("fails only with EConvertError or EOverflow", failure.what());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckConversion(text, '.');
    CheckConversion(text, ',');
    return 0;
}
