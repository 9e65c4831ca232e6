// The reading of a pasted amount over any text, with each of the two decimal separators.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "Errors.h"
#include "FuzzCheck.h"
#include "PastedAmount.h"
#include "Quendallib.h"
#include "TextToNumber.h"

namespace {

using corvalin::fuzz::Require;

std::string DigitsOf(std::string_view text) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits += c;
    return digits;
}

void CheckReading(std::string_view pasted, char separator) {
    std::string read;
    try {
        read = corvalin::ReadPastedAmount(pasted, separator);
    } catch (const corvalin::EConvertError& failure) {
        // what() ends at the first NUL of the quoted text.
        const std::string message =
            "'" + std::string(pasted) + "' is not a valid floating point value";
        Require(std::string_view(failure.what()) == message.c_str(),
                "a refusal quotes the pasted text", failure.what());
        return;
    }
    // Nothing around the number holds a digit, and no digit is lost or gained on the way.
    Require(DigitsOf(read) == DigitsOf(pasted), "every digit pasted, and only those, in order",
            read);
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
