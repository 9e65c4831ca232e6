#pragma once

#include <span>

#include <QTranslator>

// Qt's translation hook, answered from the program's catalogue: the designs' texts, which uic asks
// for with the design's name as the context, and Qt's own texts in the program's windows.
namespace corvalin {

// A text that Qt's own widgets show in the program's windows, in the context Qt asks for it in.
struct QtText {
    const char* context;
    const char* english;
};

// The boxes' context menu, the report's button, the key names of the shortcuts shown in the menus
// and the context menus: the catalogue translates them with the program's own.
std::span<const QtText> QtOwnTexts();

class CatalogueTranslator final : public QTranslator {
  public:
    using QTranslator::QTranslator;
    QString translate(const char* context, const char* sourceText,
                      const char* disambiguation = nullptr, int n = -1) const override;
    bool isEmpty() const override;
};

// Chooses the user's language (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG): every text from here on
// is taken from the catalogue in it, the message of a missing display's included.
void UseUsersLanguage();

// Has Qt's texts (the designs' and Qt's own) answered from the catalogue in that language, where
// it is not English. Called once the application is made, before any window is.
void InstallCatalogueTranslator();

}  // namespace corvalin
