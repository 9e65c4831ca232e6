// The user's languages on Windows: LANGUAGE's list before the display languages Windows gives,
// and nothing else from the environment, which wine fills from its Unix side.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Catalogue.h"
#include "Language.h"

namespace {

using Environment = std::map<std::string, std::string>;

std::vector<std::string> Preferred(const Environment& environment,
                                   const std::vector<std::string>& display) {
    return corvalin::WindowsPreferredLanguages(
        [&environment](const char* name) -> const char* {
            const auto found = environment.find(name);
            return found == environment.end() ? nullptr : found->second.c_str();
        },
        display);
}

TEST(WindowsLanguages, AreLanguagesListBeforeTheDisplayLanguages) {
    EXPECT_EQ(Preferred({{"LANGUAGE", "qps-ploc:fr"}}, {"de-DE", "en-US"}),
              (std::vector<std::string>{"qps-ploc", "fr", "de-DE", "en-US"}));
    EXPECT_EQ(Preferred({}, {"nl-NL"}), (std::vector<std::string>{"nl-NL"}));
    EXPECT_EQ(Preferred({{"LANGUAGE", ""}}, {"pl-PL"}), (std::vector<std::string>{"pl-PL"}));
}

TEST(WindowsLanguages, TakeNoLocaleFromTheEnvironment) {
    // Wine's C locale in LANG says nothing of the display language it made of LC_MESSAGES.
    const Environment wine{{"LANG", "C.UTF-8"}, {"LC_ALL", "C"}, {"LC_MESSAGES", "C"}};
    EXPECT_EQ(Preferred(wine, {"de-DE"}), (std::vector<std::string>{"de-DE"}));
}

TEST(WindowsLanguages, ChooseTheFirstTheCatalogueHas) {
    std::vector<std::string_view> available;
    for (const auto& language : corvalin::CatalogueLanguages()) available.push_back(language.code);
    EXPECT_EQ(corvalin::ChosenLanguage(Preferred({{"LANGUAGE", "qps-ploc"}}, {"de-DE"}), available),
              "qps-ploc");
    EXPECT_EQ(corvalin::ChosenLanguage(Preferred({{"LANG", "C"}}, {"fr-CH", "de-DE"}), available),
              "fr");
    EXPECT_EQ(corvalin::ChosenLanguage(Preferred({}, {"en-GB", "de-DE"}), available), "en");
    EXPECT_EQ(corvalin::ChosenLanguage(Preferred({}, {"sv-SE"}), available), "en");
}

}  // namespace
