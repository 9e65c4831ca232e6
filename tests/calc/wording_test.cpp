// A sentence's parts filled into its wording.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Errors.h"
#include "Wording.h"

namespace {

// One row of the table. The name becomes part of the test's own name, so it must be unique here
// and keep to letters, digits and underscores.
struct FillCase {
    const char* name;
    std::string wording;
    // Views, not copies: string literals outlive the test run, whereas a view of a temporary
    // string would dangle by the time the row is read.
    std::vector<std::string_view> parts;
    std::string filled;
};

class Fill : public ::testing::TestWithParam<FillCase> {};

TEST_P(Fill, PutsEachPartWhereItsNumberStands) {
    EXPECT_EQ(corvalin::Filled(GetParam().wording, GetParam().parts), GetParam().filled);
}

// Parts count from 1. With the single part "x", "%1 %2 %0" becomes "x %2 %0": a number that names
// no part stays as it stands.
INSTANTIATE_TEST_SUITE_P(
    Wordings, Fill,
    ::testing::Values(
        FillCase{"in_order", "saved to %1: %2.", {"Vat.dat", "gone"}, "saved to Vat.dat: gone."},
        // A translation may need the parts the other way round.
        FillCase{"reordered", "%2 (%1)", {"Vat.dat", "gone"}, "gone (Vat.dat)"},
        FillCase{"used_twice", "%1 %1", {"x"}, "x x"},
        // A part is filled once: a pasted "%2" stays as the user wrote it.
        FillCase{"a_part_holding_a_placeholder", "%1 and %2", {"%2", "b"}, "%2 and b"},
        FillCase{"a_percent_sign_of_its_own", "17.5 % of %1", {"x"}, "17.5 % of x"},
        FillCase{"a_number_without_a_part", "%1 %2 %0", {"x"}, "x %2 %0"},
        FillCase{"a_percent_sign_at_the_end", "%1 %", {"x"}, "x %"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(Wording, AFailureKeepsItsWordingAndPartsAndShowsTheEnglishSentence) {
    // A part is taken as it is unless its second member is true, as for the reason here.
    const corvalin::EInOutError failure(
        corvalin::Translatable("The VAT rate was saved to %1, but %2."),
        {{"Vat.dat"}, {"the folder is no longer mounted", true}});
    EXPECT_STREQ(failure.what(),
                 "The VAT rate was saved to Vat.dat, but the folder is no longer mounted.");
    // The wording is kept with its placeholders, since that is the text a translation is looked up
    // by.
    EXPECT_EQ(failure.Wording(), "The VAT rate was saved to %1, but %2.");
    // Asserted, not expected, because the indexing below would read past the end of a shorter
    // list.
    ASSERT_EQ(failure.Parts().size(), 2u);
    EXPECT_FALSE(failure.Parts()[0].translatable);
    EXPECT_TRUE(failure.Parts()[1].translatable);
}

}  // namespace
