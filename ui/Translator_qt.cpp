/*
 * Answers Qt's requests for texts from the program's catalogue, in the language chosen from the
 * environment. UseUsersLanguage has to run before InstallCatalogueTranslator, which looks at the
 * language in use and installs nothing for English. Lookups then come through translate, by
 * context and English text.
 */
#include "Translator_qt.h"

#include <array>
#include <cstdlib>

#include <QCoreApplication>

#include "Catalogue.h"
#include "Language.h"

namespace corvalin {

namespace {

// Marks a text of Qt's for the catalogue's template.
constexpr QtText OfQt(const char* context, const char* english) {
    return {context, english};
}

constexpr std::array kQtOwnTexts = {
    OfQt("QLineEdit", "&Undo"),
    OfQt("QLineEdit", "&Redo"),
    OfQt("QLineEdit", "Cu&t"),
    OfQt("QLineEdit", "&Copy"),
    OfQt("QLineEdit", "&Paste"),
    OfQt("QLineEdit", "Delete"),
    OfQt("QLineEdit", "Select All"),
    // The About box's note: read only, so its menu has these two.
    OfQt("QWidgetTextControl", "&Copy"),
    OfQt("QWidgetTextControl", "Select All"),
    OfQt("QPlatformTheme", "OK"),
    OfQt("QShortcut", "Ctrl"),
    OfQt("QShortcut", "Shift"),
    OfQt("QShortcut", "Del"),
};

}  // namespace

std::span<const QtText> QtOwnTexts() {
    return kQtOwnTexts;
}

QString CatalogueTranslator::translate(const char* context, const char* sourceText,
                                       const char* /*disambiguation*/, int /*n*/) const {
    if (sourceText == nullptr) return {};
    const std::optional<std::string_view> text =
        Translation(context == nullptr ? "" : context, sourceText);
    // A null string, unlike an empty one, tells Qt that this translator has no answer, so it tries
    // the next one and in the end shows the source text.
    return text ? QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size())) : QString();
}

bool CatalogueTranslator::isEmpty() const {
    return LanguageInUse() == kEnglish;
}

void UseUsersLanguage() {
    UseLanguage(ChosenLanguage(PosixPreferredLanguages(std::getenv)));
}

void InstallCatalogueTranslator() {
    if (LanguageInUse() == kEnglish) return;
    // Static because Qt keeps just the pointer and doesn't own the translator.
    static CatalogueTranslator translator;
    QCoreApplication::installTranslator(&translator);
}

}  // namespace corvalin
