#include "DecimalSeparator.h"

namespace corvalin {

char DecimalSeparatorOf(const QString& decimalPoint) {
    // The box texts are 8-bit; a separator outside ASCII could not be typed into them or shown.
    if (decimalPoint.size() != 1 || decimalPoint.front().unicode() >= 0x80) return '.';
    return static_cast<char>(decimalPoint.front().unicode());
}

char SystemDecimalSeparator() {
    return DecimalSeparatorOf(QLocale::system().decimalPoint());
}

}  // namespace corvalin
