// The words of a report: the full-stop rule of its sentence and its caption.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "Errors.h"
#include "ReportText.h"

namespace {

struct FullStopCase {
    // The generator below makes this the test's name in GoogleTest, so it must be unique in its
    // table and hold only ASCII letters, digits and underscores.
    const char* name;
    std::string message;
    std::string shown;
};

class FullStop : public ::testing::TestWithParam<FullStopCase> {};

// The order is that of character codes, with the dot at 0x2E: a slash, 0x2F, gains a full stop,
// while '-', 0x2D, and a closing quote, 0x27, leave the message as it is. A message ending in a
// dot gets no second one.
TEST_P(FullStop, FollowsAMessageWhoseLastCharacterSortsAfterTheDot) {
    EXPECT_EQ(corvalin::WithFullStop(GetParam().message), GetParam().shown);
}

// The accented letter ends in byte 0xA9, which is negative where char is signed, so its row holds
// only if the byte is compared as unsigned. The empty message has no last character and stays
// empty.
INSTANTIATE_TEST_SUITE_P(
    Messages, FullStop,
    ::testing::Values(FullStopCase{"a_letter", "'-' is not a valid floating point value",
                                   "'-' is not a valid floating point value."},
                      FullStopCase{"a_full_stop_already", "Floating point overflow.",
                                   "Floating point overflow."},
                      FullStopCase{"a_digit", "code 7", "code 7."},
                      FullStopCase{"a_slash_sorts_after_the_dot", "a/", "a/."},
                      FullStopCase{"a_minus_sorts_before_the_dot", "a-", "a-"},
                      FullStopCase{"an_exclamation_mark_sorts_before_the_dot", "done!", "done!"},
                      FullStopCase{"a_closing_quote_sorts_before_the_dot", "'abc'", "'abc'"},
                      FullStopCase{"a_non_ASCII_letter", "caf\xc3\xa9", "caf\xc3\xa9."},
                      FullStopCase{"empty", "", ""}),
    [](const auto& param) { return std::string(param.param.name); });

struct CaptionCase {
    const char* name;
    std::string executable;
    std::string caption;
};

#ifdef _WIN32
// Here a backslash separates folders, so only what follows the last one counts.
const CaptionCase kBackslash{"a_Windows_folder", "C:\\Program Files\\Corvalin\\Corvalin.exe",
                             "Corvalin"};
#else
// Elsewhere a backslash is a character of the name like any other.
const CaptionCase kBackslash{"a_backslash_in_the_name", "/opt/A\\B.bin", "A\\b"};
#endif

class Caption : public ::testing::TestWithParam<CaptionCase> {};

// The folder goes first, so the dot in /home/a.b/vat cuts nothing, and CORVALIN.App.bin loses both
// endings. The first character keeps its case while later ASCII letters turn lower: VAT.EXE gives
// Vat, and corvalin stays as it is.
TEST_P(Caption, IsTheProgramFileNameCutAtItsFirstDot) {
    EXPECT_EQ(corvalin::ApplicationTitle(GetParam().executable), GetParam().caption);
}

INSTANTIATE_TEST_SUITE_P(
    Executables, Caption,
    ::testing::Values(CaptionCase{"no_dot", "/usr/bin/corvalin", "corvalin"},
                      CaptionCase{"an_extension", "C:/Tools/Corvalin.exe", "Corvalin"},
                      CaptionCase{"upper_case_after_the_first", "/opt/CORVALIN.App.bin",
                                  "Corvalin"},
                      CaptionCase{"a_dot_in_the_folder", "/home/a.b/vat", "vat"},
                      CaptionCase{"a_leading_dot", "/tmp/.hidden", ""},
                      CaptionCase{"no_folder", "VAT.EXE", "Vat"},
                      // The bytes of a character beyond ASCII are left as they are.
                      CaptionCase{"a_non_ASCII_letter", "/opt/\xc3\x89TAT", "\xc3\x89tat"},
                      kBackslash),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// Both front ends take a report's caption and sentence from this one call.
TEST(WordsOfReport, AreTheProgramsTitleAndTheFailureEndedByAFullStop) {
    const corvalin::ReportWords words = corvalin::WordsOfReport(
        std::runtime_error("'x' is not a valid floating point value"), "/usr/bin/corvalin");
    EXPECT_EQ(words.caption, "corvalin");
    EXPECT_EQ(words.sentence, "'x' is not a valid floating point value.");
    EXPECT_FALSE(words.warning);
    // The same call marks this exception type as a warning, which the plain runtime_error above is
    // not.
    EXPECT_TRUE(corvalin::WordsOfReport(corvalin::ENoSingleAmount("The clipboard holds no single "
                                                                  "amount: 'a'"),
                                        "corvalin")
                    .warning);
}

}  // namespace
