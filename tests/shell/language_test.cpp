// Which language the program speaks: the user's languages as each system names them, and the
// first of them the catalogue has.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Catalogue.h"
#include "Language.h"

namespace {

// Two tables cover the two steps from a system's settings to one language: PosixEnvironment checks
// the ordered list built from environment variables, Choice the pick made from such a list. The
// list keeps each name as it was set, "nl_NL.UTF-8" included, so cutting off region, codeset and
// modifier is left to the choice. English is missing from this array, yet it both ends a search
// when preferred and is the answer when nothing matches.
constexpr std::string_view kAvailable[] = {"de", "fr", "nl", "pl", "qps-ploc"};

struct ChoiceCase {
    // Becomes the test's name suffix, so GoogleTest needs it unique in its table and made of
    // letters, digits and underscores.
    const char* name;
    std::vector<std::string> preferred;
    std::string chosen;
};

class Choice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, IsTheFirstPreferredLanguageTheCatalogueHas) {
    EXPECT_EQ(corvalin::ChosenLanguage(GetParam().preferred, kAvailable), GetParam().chosen);
}

// With {"sv_SE", "pl_PL"}, "sv" is not available and the search goes on to "pl"; with {"C.UTF-8",
// "de"} it ends at English and "de" is never reached. "qps-ploc" has a hyphen as "fr-CH" does, so
// a name must not be matched only by its part before the hyphen.
INSTANTIATE_TEST_SUITE_P(
    Languages, Choice,
    ::testing::Values(
        ChoiceCase{"a_language_alone", {"de"}, "de"},
        ChoiceCase{"a_posix_locale_with_its_codeset_and_modifier", {"de_AT.UTF-8@euro"}, "de"},
        ChoiceCase{"a_windows_name_with_its_region", {"fr-CH"}, "fr"},
        ChoiceCase{"a_region_written_in_capitals", {"NL_BE"}, "nl"},
        ChoiceCase{"the_pseudo_language_by_its_whole_name", {"qps-ploc"}, "qps-ploc"},
        ChoiceCase{"a_language_the_catalogue_lacks_passes_on", {"sv_SE", "pl_PL"}, "pl"},
        ChoiceCase{"english_before_another_stops_the_search", {"en_GB", "de_DE"}, "en"},
        ChoiceCase{"the_locale_of_no_language_is_english", {"C.UTF-8", "de"}, "en"},
        ChoiceCase{"posix_is_english_too", {"POSIX"}, "en"},
        ChoiceCase{"no_language_the_catalogue_has", {"sv_SE", "ja_JP"}, "en"},
        ChoiceCase{"none_at_all", {}, "en"},
        // A language is matched whole, never by its first letters.
        ChoiceCase{"a_language_matched_whole", {"p"}, "en"}),
    [](const auto& row) { return std::string(row.param.name); });

struct EnvironmentCase {
    const char* name;
    // A variable left out is unset, which the lookup reports differently from one set to "".
    std::map<std::string, std::string> variables;
    std::vector<std::string> preferred;
};

class PosixEnvironment : public ::testing::TestWithParam<EnvironmentCase> {};

TEST_P(PosixEnvironment, ListsLanguageThenTheFirstOfLcAllLcMessagesAndLang) {
    const auto& variables = GetParam().variables;
    // Answers as getenv does, with null for an unset variable. The pointer refers into the
    // parameter's own map, so it stays valid throughout the call.
    const auto variable = [&variables](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(corvalin::PosixPreferredLanguages(variable), GetParam().preferred);
}

// LC_ALL, LC_MESSAGES and LANG add one entry between them: "pl_PL" in LC_ALL drops the other two,
// while an empty LC_ALL lets LANG's "it_IT" through.
INSTANTIATE_TEST_SUITE_P(
    Variables, PosixEnvironment,
    ::testing::Values(
        EnvironmentCase{"language_list_first",
                        {{"LANGUAGE", "fr:de"}, {"LANG", "nl_NL.UTF-8"}},
                        {"fr", "de", "nl_NL.UTF-8"}},
        EnvironmentCase{
            "empty_entries_of_the_list_skipped", {{"LANGUAGE", ":fr::de:"}}, {"fr", "de"}},
        EnvironmentCase{"lc_all_before_lc_messages_and_lang",
                        {{"LC_ALL", "pl_PL"}, {"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}},
                        {"pl_PL"}},
        EnvironmentCase{
            "lc_messages_before_lang", {{"LC_MESSAGES", "de_DE"}, {"LANG", "fr_FR"}}, {"de_DE"}},
        EnvironmentCase{"an_empty_variable_is_not_set",
                        {{"LANGUAGE", ""}, {"LC_ALL", ""}, {"LANG", "it_IT"}},
                        {"it_IT"}},
        EnvironmentCase{"nothing_set", {}, {}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
