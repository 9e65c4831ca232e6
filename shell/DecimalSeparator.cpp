/*
 * Narrows the system's decimal point to a char; testing the length first keeps front() off an
 * empty view.
 */
#include "DecimalSeparator.h"

namespace corvalin {

char DecimalSeparatorOf(std::u16string_view decimalPoint) {
    if (decimalPoint.size() != 1 || decimalPoint.front() >= 0x80) return '.';
    return static_cast<char>(decimalPoint.front());
}

}  // namespace corvalin
