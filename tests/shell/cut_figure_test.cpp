// Which edges of a box cut its figure, from a toolkit's measurements.
#include <gtest/gtest.h>

#include "CutFigure.h"

namespace corvalin {
namespace {

struct CutCase {
    const char* what;
    int textWidth, textStart, textEnd;
    bool left, right;
};

// A text area from x 2 to x 42, 40 pixels wide.
TEST(CutOf, FollowsTheTextsWidthFirstAndItsPlaceSecond) {
    const CutCase cases[] = {
        {"a figure that fits", 30, 2, 32, false, false},
        {"exactly as wide as the area", 40, 2, 42, false, false},
        // Positions a margin off, as a toolkit may give them: the width says it fits.
        {"fits, its end reported past the area", 30, 14, 44, false, false},
        {"wider, scrolled to its start", 60, 2, 62, false, true},
        {"wider, scrolled to its end", 60, -18, 42, true, false},
        {"wider, scrolled to its middle", 60, -8, 52, true, true},
        {"wider, positions saying it fits", 60, 2, 40, false, true},
    };
    for (const CutCase& c : cases) {
        const CutEdges cut = CutOf(c.textWidth, c.textStart, c.textEnd, 2, 42);
        EXPECT_EQ(cut.left, c.left) << c.what;
        EXPECT_EQ(cut.right, c.right) << c.what;
        EXPECT_EQ(cut.Any(), c.left || c.right) << c.what;
    }
}

TEST(RightCutMark, KeepsAFiguresExponentInSight) {
    const struct {
        const char* figure;
        const char* mark;
    } cases[] = {
        {"237.98810000001", "\u2026"},
        {"2.337E-5", "\u2026E-5"},
        {"1.23456789012346E15", "\u2026E15"},
        {"-4.5e+300", "\u2026e+300"},  // as typed
        {"1e", "\u2026e"},             // an exponent half typed
        {"E5", "\u2026"},              // no digit before it: no exponent
    };
    for (const auto& c : cases) EXPECT_EQ(RightCutMark(c.figure), c.mark) << c.figure;
}

}  // namespace
}  // namespace corvalin
