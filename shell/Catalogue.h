#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The program's texts in the user's language, from the catalogue compiled into the program (the
// translations in po/, one file a language). English is the texts as they stand in the code and
// the designs, so it needs no catalogue of its own. A language is chosen once, at start.
namespace corvalin {

class Exception;

// One translated text. `key` is the English text, or, for a text of a window design or of Qt's
// own, its context (the design's name, Qt's class), a byte 4 and the English text: gettext's own
// form for a text with a context.
struct CatalogueEntry {
    std::string_view key;
    std::string_view text;
};

// A language of the catalogue: its code as the build knows it ("de", "qps-ploc") and its texts,
// sorted by key.
struct CatalogueLanguage {
    std::string_view code;
    std::span<const CatalogueEntry> entries;
};

// Every language the catalogue has besides English (compiled from po/ at build time).
std::span<const CatalogueLanguage> CatalogueLanguages();

// English's code: the language of the texts as they stand.
inline constexpr std::string_view kEnglish = "en";

// Makes `code` the language of every text from here on: one of CatalogueLanguages(), or English
// for kEnglish and any code the catalogue has not.
void UseLanguage(std::string_view code);
std::string_view LanguageInUse();

// `english` in the language in use, or std::nullopt where that has none for it (English, a text
// that is not in the catalogue).
std::optional<std::string_view> Translation(std::string_view context, std::string_view english);

// `english` in the language in use, or as it is where that has no translation for it. A text of a
// window design names its design as the context ("MainForm").
std::string_view Translated(std::string_view english);
std::string_view Translated(std::string_view context, std::string_view english);

// A failure's sentence in the language in use: its wording translated, then its parts filled in
// (a part that is a text of the catalogue's translated too). A failure that is not the program's
// own keeps what() as it is.
std::string TranslatedSentence(const std::exception& failure);

}  // namespace corvalin
