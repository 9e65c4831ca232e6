// The catalogue's lookup, and a failure's sentence put in the language in use whole. The texts
// come from the pseudo-language, which the build makes from the English, so the tests hold
// whatever the translators write.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <system_error>

#include "BoxBinding.h"
#include "Catalogue.h"
#include "ConversionFailure.h"
#include "Errors.h"
#include "FileError.h"
#include "ProgramTitle.h"
#include "Version.h"

namespace {

using corvalin::Translated;

// The language in use is shared by the whole process, so it is put back to English after each
// test; otherwise the tests that run later would see translated texts.
class InLanguage : public ::testing::Test {
  protected:
    // An unknown code falls back to English, so without the pseudo-language in the catalogue the
    // tests that expect a text to differ from its English would fail.
    void SetUp() override { corvalin::UseLanguage("qps-ploc"); }
    void TearDown() override { corvalin::UseLanguage(corvalin::kEnglish); }
};

TEST(Catalogue, FindsEveryTextOfEveryLanguage) {
    // With no languages the loops below would pass without checking a thing.
    ASSERT_FALSE(corvalin::CatalogueLanguages().empty());
    for (const corvalin::CatalogueLanguage& language : corvalin::CatalogueLanguages()) {
        corvalin::UseLanguage(language.code);
        EXPECT_EQ(corvalin::LanguageInUse(), language.code);
        for (const corvalin::CatalogueEntry& entry : language.entries) {
            const std::string_view key = entry.key;
            // A design's text has its context, then the byte 4, then the English as its key. For
            // "MainForm" and "&Price" the byte is at 8, so the text starts at 9. A key without
            // that byte is looked up with an empty context.
            const std::size_t contextEnd = key.find('\x04');
            const auto found =
                contextEnd == std::string_view::npos
                    ? corvalin::Translation({}, key)
                    : corvalin::Translation(key.substr(0, contextEnd), key.substr(contextEnd + 1));
            // A key that is not found gives an empty optional, which equals no text, so it fails
            // here just as a wrong translation does.
            EXPECT_EQ(found, entry.text) << language.code << ": " << key;
        }
    }
    // This test has no fixture to put the language back.
    corvalin::UseLanguage(corvalin::kEnglish);
}

TEST(Catalogue, EnglishAndAnUnknownCodeAreTheTextsAsTheyStand) {
    for (const char* code : {"en", "sv", ""}) {
        corvalin::UseLanguage(code);
        EXPECT_EQ(corvalin::LanguageInUse(), corvalin::kEnglish);
        EXPECT_EQ(Translated("Floating point overflow"), "Floating point overflow");
        // Translation tells a missing text by nullopt, while Translated gives back the text it was
        // asked for.
        EXPECT_EQ(corvalin::Translation("MainForm", "&Price"), std::nullopt);
    }
}

TEST_F(InLanguage, LooksADesignTextUpByItsDesign) {
    EXPECT_NE(Translated("MainForm", "&Price"), "&Price");
    // The same English without its design's name is another text, and one that is not in the
    // catalogue at all stays as it is.
    EXPECT_EQ(corvalin::Translation({}, "&Price"), std::nullopt);
    EXPECT_EQ(Translated("AboutForm", "&Price"), "&Price");
    EXPECT_EQ(Translated("Not a text of the program"), "Not a text of the program");
}

TEST_F(InLanguage, PutsAFailureInTheLanguageWholeWithItsPartsAsTheyCame) {
    const corvalin::EConvertError failure =
        corvalin::NotAFloatingPointValueError("Floating point overflow");
    const std::string sentence = corvalin::TranslatedSentence(failure);
    // The quoted text is the user's, never translated even where it reads as one of ours.
    EXPECT_NE(sentence.find("'Floating point overflow'"), std::string::npos) << sentence;
    // The failure's own sentence stays English whatever the language in use, so equal sentences
    // would mean that nothing was translated.
    EXPECT_NE(sentence, failure.what());
    // The quotation marks belong to the part, not to the wording, so they are filled in with it.
    EXPECT_EQ(sentence, corvalin::Filled(Translated("%1 is not a valid floating point value"),
                                         {std::string_view("'Floating point overflow'")}));
}

TEST_F(InLanguage, TranslatesAPartThatIsATextOfTheProgramsOwn) {
    const std::error_code gone = corvalin::make_error_code(corvalin::FileError::FolderGone);
    // Only the reason is marked as translatable: it is looked up by its English message before it
    // is filled in, while the file's name goes in as it is.
    const corvalin::EInOutError failure(
        corvalin::Translatable("The VAT rate could not be saved to %1: %2."),
        {{"Vat.dat"}, {gone.message(), true}});
    EXPECT_EQ(corvalin::TranslatedSentence(failure),
              corvalin::Filled(Translated("The VAT rate could not be saved to %1: %2."),
                               {std::string_view("Vat.dat"), Translated(gone.message())}));
    // Without this the comparison above could pass with the reason left in English on both sides.
    EXPECT_NE(Translated(gone.message()), gone.message());
    EXPECT_EQ(std::string(failure.what()),
              "The VAT rate could not be saved to Vat.dat: the folder no longer exists.");
}

TEST_F(InLanguage, KeepsAFailureThatIsNotTheProgramsOwnAsItIs) {
    // A standard exception carries no wording or parts to look up, so its message is handed on.
    EXPECT_EQ(corvalin::TranslatedSentence(std::runtime_error("std::bad_alloc")), "std::bad_alloc");
}

TEST_F(InLanguage, FillsTheVersionAndTheDecimalMarkIntoTheirSentences) {
    // Each sentence is checked twice: the value filled in must appear unchanged, and the whole
    // must differ from the English, which shows that the wording came from the catalogue.
    EXPECT_NE(corvalin::ProgramTitle().find(std::string("v") + corvalin::kVersionNumber),
              std::string::npos);
    EXPECT_NE(corvalin::ProgramTitle(), std::string("Corvalin - v") + corvalin::kVersionNumber);
    EXPECT_NE(corvalin::SeparatorHint(',').find("\",\""), std::string::npos);
    EXPECT_NE(corvalin::SeparatorHint(','), "Use \",\" for decimals");
}

}  // namespace
