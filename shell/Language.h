#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Which language the program speaks: the first of the user's languages, best first, that the
// catalogue has, whichever system named them.
namespace corvalin {

// The user's languages on a POSIX system, best first, from its environment (`variable` gives a
// variable's value, or nullptr where it is not set): LANGUAGE's list, separated by colons, then
// the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
std::vector<std::string> PosixPreferredLanguages(
    const std::function<const char*(const char*)>& variable);

// The user's languages on Windows, best first: LANGUAGE's list where it is set, as gettext's
// programs read it on every system (a user tries another language there without changing
// Windows's, and a pseudo-language Windows may not have), then `displayLanguages`, the display
// languages Windows has for the user ("de-DE"). Windows sets no LC_ALL or LANG of its own, and
// where they are set (wine passes its Unix environment on) Windows has already read them into its
// own list: only LANGUAGE is taken from the environment.
std::vector<std::string> WindowsPreferredLanguages(
    const std::function<const char*(const char*)>& variable,
    std::span<const std::string> displayLanguages);

// The code of the catalogue's language for `preferred` (locale names as POSIX writes them,
// "de_AT.UTF-8@euro", or as Windows does, "fr-CH"): the first whose whole name is one of
// `available` ("qps-ploc"), or whose language is (de_AT and de-AT take "de"). English is always
// there: "en_GB", or "C" and "POSIX" (the locale of no language), before another language stops
// the search at English, as does a list with no language the catalogue has.
std::string ChosenLanguage(std::span<const std::string> preferred,
                           std::span<const std::string_view> available);
// The same among the languages the catalogue has (CatalogueLanguages).
std::string ChosenLanguage(std::span<const std::string> preferred);

}  // namespace corvalin
