/*
 * Asks Windows for the display languages as one block of null-separated names, splits it into
 * strings, and makes the shell's choice among them the program's language.
 */
#include "Language_win.h"

#include <cstdlib>

#include <windows.h>

#include "Catalogue.h"
#include "Language.h"
#include "Text_win.h"

namespace corvalin {

std::vector<std::string> PreferredUiLanguages() {
    ULONG count = 0;
    ULONG size = 0;
    // Without a buffer the call only reports the size needed, in characters.
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
        return {};
    }
    std::wstring names(size, L'\0');
    if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, names.data(), &size)) return {};
    // Each name ends with a null, the list with one more.
    std::vector<std::string> preferred;
    // "de-DE\0en\0\0" gives "de-DE" and "en"; the second null in a row ends the loop.
    for (std::size_t start = 0; start < names.size() && names[start] != L'\0';) {
        const std::size_t end = names.find(L'\0', start);
        preferred.push_back(Narrow(std::wstring_view(names).substr(start, end - start)));
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return preferred;
}

void UseUsersLanguage() {
    UseLanguage(ChosenLanguage(WindowsPreferredLanguages(std::getenv, PreferredUiLanguages())));
}

}  // namespace corvalin
