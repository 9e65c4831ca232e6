// The entry filter over any typed text, with each of the two decimal separators.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "Quendallib.h"

namespace {

using corvalin::FilterNumericInput;
using corvalin::kFilterWindow;
using corvalin::fuzz::Require;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsMarker(char c) {
    return c == 'E' || c == 'e';
}
bool IsSign(char c) {
    return c == '+' || c == '-';
}

// True when every character of `kept` stands in `typed`, in the same order.
bool IsSubsequence(std::string_view kept, std::string_view typed) {
    std::size_t at = 0;
    for (const char c : kept) {
        at = typed.find(c, at);
        if (at == std::string_view::npos) return false;
        ++at;
    }
    return true;
}

// A filtered text is the shape the number conversions and the box chain rely on: a sign only in
// front or right behind the marker, one separator at most and never in the exponent, one marker at
// most and only behind a digit.
void CheckShape(const std::string& kept, char separator) {
    int separators = 0;
    std::size_t marker = std::string::npos;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const char c = kept[i];
        Require(IsDigit(c) || IsSign(c) || IsMarker(c) || c == separator,
                "only admitted characters", kept);
        if (c == separator) {
            ++separators;
            Require(marker == std::string::npos, "no separator in the exponent", kept);
        } else if (IsSign(c)) {
            Require(i == 0 || (marker != std::string::npos && i == marker + 1),
                    "a sign only in front or right behind the marker", kept);
        } else if (IsMarker(c)) {
            Require(marker == std::string::npos, "one exponent marker at most", kept);
            Require(i > 0 && IsDigit(kept[i - 1]), "the marker stands behind a digit", kept);
            marker = i;
        }
    }
    Require(separators <= 1, "one separator at most", kept);
}

void CheckFilter(std::string_view typed, char separator) {
    const std::string kept = FilterNumericInput(typed, separator);
    Require(kept.size() <= kFilterWindow, "at most 30 characters", kept);
    Require(IsSubsequence(kept, typed.substr(0, kFilterWindow)),
            "what is kept of the first 30 characters stays in order", kept);
    CheckShape(kept, separator);
    Require(FilterNumericInput(kept, separator) == kept, "the result is a fixed point", kept);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view typed(reinterpret_cast<const char*>(data), size);
    CheckFilter(typed, '.');
    CheckFilter(typed, ',');
    return 0;
}
