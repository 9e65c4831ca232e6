/*
 * Steps through the quantity's list by value: the whole list is scanned for the nearest number on
 * the wanted side of the one shown, so the items need not be sorted.
 */
#include "QtyList.h"

#include <exception>
#include <string>

#include "TextToNumber.h"

namespace corvalin {

namespace {

// A failed conversion becomes no value, so an unreadable item is skipped instead of ending the
// step.
std::optional<double> QuantityOf(std::string_view text, char decimalSeparator) {
    if (text.empty()) return std::nullopt;
    try {
        return TextToNumber(text, decimalSeparator);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

std::optional<std::string_view> SteppedQtyItem(std::span<const std::string_view> items,
                                               std::string_view text, char decimalSeparator,
                                               int step) {
    const std::optional<double> shown = QuantityOf(text, decimalSeparator);
    std::optional<std::string_view> chosen;
    std::optional<double> chosenQuantity;
    for (const std::string_view item : items) {
        const std::optional<double> quantity = QuantityOf(item, decimalSeparator);
        if (!quantity) continue;
        const bool beyond = step > 0 ? !shown || *quantity > *shown : shown && *quantity < *shown;
        // From "5" among 10, 20 and 1, Down takes 10, and 20 is then no nearer. Of equal
        // quantities the first listed stays.
        const bool nearer = !chosenQuantity ||
                            (step > 0 ? *quantity < *chosenQuantity : *quantity > *chosenQuantity);
        if (beyond && nearer) {
            chosen = item;
            chosenQuantity = quantity;
        }
    }
    return chosen;
}

}  // namespace corvalin
