/*
 * Chooses the program's language in two steps: the system's settings become a list of names, most
 * wanted first, and ChosenLanguage takes the first name that the catalogue or English can serve.
 * The environment is read through a function passed in, so nothing here touches it directly.
 */
#include "Language.h"

#include <algorithm>

#include "Catalogue.h"

namespace corvalin {

namespace {

// Changes only ASCII letters, so the result doesn't depend on the C locale.
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

bool Has(std::span<const std::string_view> available, std::string_view code) {
    return std::find(available.begin(), available.end(), code) != available.end();
}

}  // namespace

std::vector<std::string> PosixPreferredLanguages(
    const std::function<const char*(const char*)>& variable) {
    std::vector<std::string> preferred;
    if (const char* const list = variable("LANGUAGE")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            // Skips empty entries: "de::fr" gives "de" and "fr".
            if (colon != 0) preferred.emplace_back(rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    // Only the first of these that is set and not empty counts, and it comes after all of
    // LANGUAGE's entries.
    for (const char* const name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* const value = variable(name);
        if (value != nullptr && *value != '\0') {
            preferred.emplace_back(value);
            break;
        }
    }
    return preferred;
}

std::vector<std::string> WindowsPreferredLanguages(
    const std::function<const char*(const char*)>& variable,
    std::span<const std::string> displayLanguages) {
    // Hiding every variable but LANGUAGE leaves LC_ALL, LC_MESSAGES and LANG without effect here,
    // so the display languages follow directly.
    std::vector<std::string> preferred =
        PosixPreferredLanguages([&variable](const char* name) -> const char* {
            return std::string_view(name) == "LANGUAGE" ? variable(name) : nullptr;
        });
    preferred.insert(preferred.end(), displayLanguages.begin(), displayLanguages.end());
    return preferred;
}

// Tries the full name before the bare language: "de_AT.UTF-8" becomes "de_at", then "de-at", and
// "de" if that isn't available. The names are lowered but the available codes are not, so a code
// with capitals would never match.
std::string ChosenLanguage(std::span<const std::string> preferred,
                           std::span<const std::string_view> available) {
    for (const std::string& name : preferred) {
        // "de_AT.UTF-8@euro": the codeset and the modifier say nothing of the language.
        const std::string whole = Lowered(name.substr(0, name.find_first_of(".@")));
        if (whole == "c" || whole == "posix") return std::string(kEnglish);
        std::string dashed = whole;
        std::replace(dashed.begin(), dashed.end(), '_', '-');
        if (Has(available, dashed)) return dashed;
        const std::string language = dashed.substr(0, dashed.find('-'));
        // `available` need not list English, so it is tested by itself; otherwise "en_GB" followed
        // by "de" would choose German.
        if (language == kEnglish) return std::string(kEnglish);
        if (Has(available, language)) return language;
    }
    return std::string(kEnglish);
}

std::string ChosenLanguage(std::span<const std::string> preferred) {
    std::vector<std::string_view> available;
    for (const CatalogueLanguage& language : CatalogueLanguages())
        available.push_back(language.code);
    return ChosenLanguage(preferred, available);
}

}  // namespace corvalin
