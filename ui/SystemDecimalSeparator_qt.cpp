/*
 * Hands Qt's decimal point for a locale, as a view of its UTF-16 units, to the shell's rule for
 * choosing the separator.
 */
#include "SystemDecimalSeparator_qt.h"

#include <string_view>

namespace corvalin {

char DecimalSeparatorOf(const QString& decimalPoint) {
    return DecimalSeparatorOf(std::u16string_view(
        reinterpret_cast<const char16_t*>(decimalPoint.utf16()),
        static_cast<std::size_t>(decimalPoint.size())));
}

char SystemDecimalSeparator() {
    return DecimalSeparatorOf(QLocale::system().decimalPoint());
}

}  // namespace corvalin
