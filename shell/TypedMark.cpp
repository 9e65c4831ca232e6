#include "TypedMark.h"

#include <algorithm>
#include <exception>

#include "PastedAmount.h"
#include "Quendallib.h"

namespace corvalin {

namespace {

char OtherMark(char decimalSeparator) {
    return decimalSeparator == ',' ? '.' : ',';
}

}  // namespace

bool HoldsOtherMark(std::string_view text, char decimalSeparator) {
    return text.find(OtherMark(decimalSeparator)) != std::string_view::npos;
}

std::optional<std::string> TypedAmount(std::string_view text, char decimalSeparator) {
    if (!HoldsOtherMark(text, decimalSeparator)) return std::nullopt;
    // Without its other marks, the text is one the filter keeps: what may be typed in a box, and
    // nothing of the words, signs and spaces a pasted text may carry.
    std::string bare(text);
    std::erase(bare, OtherMark(decimalSeparator));
    if (FilterNumericInput(bare, decimalSeparator) != bare) return std::nullopt;
    try {
        std::string amount = ReadPastedAmount(text, decimalSeparator);
        if (FilterNumericInput(amount, decimalSeparator) != amount) return std::nullopt;
        return amount;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace corvalin
