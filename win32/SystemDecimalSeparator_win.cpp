/*
 * Fetches the user's separator from Windows and lets DecimalSeparatorOf reduce it to one char.
 */
#include "SystemDecimalSeparator_win.h"

#include <string_view>

#include <windows.h>

namespace corvalin {

char SystemDecimalSeparator() {
    wchar_t separator[8]{};
    // The length counts the closing null: 2 for ",", 0 on failure.
    const int length = GetLocaleInfoEx(LOCALE_NAME_USER_DEFAULT, LOCALE_SDECIMAL, separator, 8);
    return DecimalSeparatorOf(
        std::u16string_view(reinterpret_cast<const char16_t*>(separator),
                            length > 0 ? static_cast<std::size_t>(length - 1) : 0));
}

}  // namespace corvalin
