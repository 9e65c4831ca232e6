#pragma once

#include <optional>
#include <span>
#include <string_view>

// The quantity's list and the arrow keys, whichever toolkit draws the drop-down.
namespace corvalin {

// The item that Down (`step` 1) or Up (`step` -1) chooses in a quantity box showing `text`: the
// list is read as the numbers it holds, so a step goes to the next listed quantity above (or
// below) the one shown, whether it was chosen from the list or typed ("12" after a list ending at
// 10: Up gives 10, Down nothing). A text that is no number stands before the whole list: Down
// gives the first item, Up nothing. The toolkits each step from their own idea of the current
// item, which typing leaves behind, so neither is asked.
std::optional<std::string_view> SteppedQtyItem(std::span<const std::string_view> items,
                                               std::string_view text, char decimalSeparator,
                                               int step);

}  // namespace corvalin
