/*
 * Turns a test input into a name GoogleTest accepts, by spelling out punctuation and putting the
 * case's index in front.
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace corvalin::testing_support {

// A GoogleTest parameter name that shows the case's input: "7_minus_4_25" for "-4.25".
inline std::string CaseName(std::size_t index, std::string_view input) {
    std::string name = std::to_string(index) + "_";
    // Inputs alike in their first 24 bytes still differ by index; "+1,5" at index 2 gives
    // "2_plus1comma5".
    for (const char c : input.substr(0, 24)) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))
            name += c;
        else if (c == '-')
            name += "minus";
        else if (c == '+')
            name += "plus";
        else if (c == '.')
            name += "dot";
        else if (c == ',')
            name += "comma";
        else if (c == ' ')
            name += "sp";
        else
            name += "x";
    }
    return name;
}

}  // namespace corvalin::testing_support
