#include "Quendallib.h"

#include <algorithm>

namespace corvalin {
namespace {

bool IsDigit(char c) noexcept {
    return c >= '0' && c <= '9';
}
bool IsExponentMarker(char c) noexcept {
    return c == 'E' || c == 'e';
}

}  // namespace

std::string FilterNumericInput(std::string_view text, char decimalSeparator) {
    const std::string_view seen = text.substr(0, std::min(text.size(), kFilterWindow));
    std::string kept;
    kept.reserve(seen.size());

    int separatorsMet = 0;
    // Index in `seen` of the exponent marker that was kept, if any. Signs and markers are judged
    // by their neighbour in the typed text, not in the result, so that a character dropped in
    // front of them drops them as well; that keeps the result a fixed point.
    std::size_t markerAt = std::string_view::npos;

    for (std::size_t i = 0; i < seen.size(); ++i) {
        const char c = seen[i];
        if (IsDigit(c)) {
            kept += c;
        } else if (c == '+' || c == '-') {
            const bool leading = i == 0;
            const bool afterKeptMarker = markerAt != std::string_view::npos && markerAt + 1 == i;
            if (leading || afterKeptMarker) kept += c;
        } else if (c == decimalSeparator) {
            if (separatorsMet == 0 && markerAt == std::string_view::npos) kept += c;
            ++separatorsMet;
        } else if (IsExponentMarker(c)) {
            if (markerAt == std::string_view::npos && i > 0 && IsDigit(seen[i - 1])) {
                markerAt = i;
                kept += c;
            }
        }
    }
    return kept;
}

}  // namespace corvalin
