// Which key releases in the rate box count as its key-up.
#include <gtest/gtest.h>

#include "KeyReleaseRule.h"

namespace {

using corvalin::KeyReleaseRule;

constexpr int kTwo = '2';
constexpr int kEnter = 0x0d;
constexpr int kTab = 0x09;

TEST(KeyReleaseRule, AKeyPressedAndReleasedCountsOnce) {
    KeyReleaseRule rule;
    rule.Pressed(kTwo, false, false);
    EXPECT_TRUE(rule.Released(kTwo, false));
    EXPECT_TRUE(rule.Released(kTwo, false));  // a second press may never have been seen
}

TEST(KeyReleaseRule, TheReleasesOfAKeyHeldDownDoNotCountUntilItIsLetGo) {
    KeyReleaseRule rule;
    rule.Pressed(kTwo, false, false);
    rule.Pressed(kTwo, true, false);
    EXPECT_FALSE(rule.Released(kTwo, true));
    rule.Pressed(kTwo, true, false);
    EXPECT_FALSE(rule.Released(kTwo, true));
    EXPECT_TRUE(rule.Released(kTwo, false));
}

TEST(KeyReleaseRule, AKeyWhosePressWasNeverSeenCounts) {
    // The Tab that moved the focus into the box was pressed in the box before it.
    KeyReleaseRule rule;
    EXPECT_TRUE(rule.Released(kTab, false));
}

TEST(KeyReleaseRule, TheKeyThatClosedAReportDoesNotCountOnItsRelease) {
    KeyReleaseRule rule;
    rule.Pressed(kEnter, false, true);
    rule.Pressed(kEnter, false, true);  // the same press offered to a second widget
    EXPECT_FALSE(rule.Released(kEnter, false));
    // Its next press, with no report open, counts again.
    rule.Pressed(kEnter, false, false);
    EXPECT_TRUE(rule.Released(kEnter, false));
}

TEST(KeyReleaseRule, AKeyPressedUnderAReportAndAgainWithoutOneCounts) {
    KeyReleaseRule rule;
    rule.Pressed(kEnter, false, true);
    rule.Pressed(kEnter, false, false);
    EXPECT_TRUE(rule.Released(kEnter, false));
}

TEST(KeyReleaseRule, OnlyTheKeyPressedUnderAReportIsHeldBack) {
    KeyReleaseRule rule;
    rule.Pressed(kEnter, false, true);
    rule.Pressed(kTwo, false, false);
    EXPECT_TRUE(rule.Released(kTwo, false));
    EXPECT_FALSE(rule.Released(kEnter, false));
    // Held back once: the release after that counts.
    EXPECT_TRUE(rule.Released(kEnter, false));
}

TEST(KeyReleaseRule, ARepeatUnderAReportChangesNothing) {
    KeyReleaseRule rule;
    rule.Pressed(kEnter, false, false);
    rule.Pressed(kEnter, true, true);
    EXPECT_TRUE(rule.Released(kEnter, false));
}

TEST(KeyReleaseRule, AKeyPressedInTheRateBoxIsHeldUntilItIsLetGoWherever) {
    KeyReleaseRule rule;
    EXPECT_FALSE(rule.KeyHeld());
    rule.Pressed(kTab, false, false);  // elsewhere: its release may never be seen
    EXPECT_FALSE(rule.KeyHeld());
    rule.Pressed(kTwo, false, false, true);
    rule.Pressed(kEnter, false, true, true);
    EXPECT_TRUE(rule.KeyHeld());
    rule.ReleasedElsewhere(kTwo, false);
    EXPECT_TRUE(rule.KeyHeld());
    rule.ReleasedElsewhere(kEnter, true);  // a repeat lets nothing go
    EXPECT_TRUE(rule.KeyHeld());
    EXPECT_FALSE(rule.Released(kEnter, false));
    EXPECT_FALSE(rule.KeyHeld());
}

TEST(KeyReleaseRule, NoKeyIsHeldOnceTheKeyboardWentToAnotherProgram) {
    KeyReleaseRule rule;
    rule.Pressed(kTab, false, false, true);
    rule.KeyboardLost();
    EXPECT_FALSE(rule.KeyHeld());
    EXPECT_TRUE(rule.Released(kTab, false));
}

}  // namespace
