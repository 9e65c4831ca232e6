// The main window's controls and frame lines in a client area wider than designed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "WidenedLayout.h"

namespace {

using corvalin::kDesignedClientWidth;
using corvalin::Rect;
using corvalin::Widened;
using corvalin::WidenedX;
using corvalin::Widening;

TEST(WidenedLayout, TheDesignedWidthAndANarrowerOneLeaveEverythingWhereItWas) {
    for (const int width : {kDesignedClientWidth, 300, 0}) {
        EXPECT_EQ(WidenedX(505, width), 505);
        EXPECT_EQ(Widened({200, 68, 77, 28}, width, Widening::Stretch), (Rect{200, 68, 77, 28}));
    }
}

TEST(WidenedLayout, TwiceTheWidthDoublesEveryDistanceAndEveryBox) {
    const int width = 2 * kDesignedClientWidth;
    for (const int x : {25, 125, 185, 290, 390, 505}) EXPECT_EQ(WidenedX(x, width), 2 * x);
    EXPECT_EQ(Widened({200, 68, 77, 28}, width, Widening::Stretch), (Rect{400, 68, 154, 28}));
    // A label moves with its column and keeps the width of its text.
    EXPECT_EQ(Widened({200, 30, 78, 20}, width, Widening::LeftEdge), (Rect{400, 30, 78, 20}));
    // "VAT rate = " ends where its box begins less 8 pixels, as designed.
    EXPECT_EQ(Widened({185, 130, 92, 20}, width, Widening::RightEdge), (Rect{462, 130, 92, 20}));
}

// Both edges are rounded the same way, so boxes and lines that meet at the designed width meet
// at every width, and a box stays between the lines of its column.
TEST(WidenedLayout, ABoxStaysBetweenTheLinesOfItsColumnAtEveryWidth) {
    const Rect subTotal{200, 68, 77, 28};
    for (int width = kDesignedClientWidth; width <= 4000; width += 7) {
        const Rect box = Widened(subTotal, width, Widening::Stretch);
        EXPECT_GT(box.x, WidenedX(185, width)) << width;
        EXPECT_LT(box.x + box.width, WidenedX(290, width)) << width;
        EXPECT_GE(box.width, subTotal.width) << width;
    }
}

// A label's text in another language is wider than the design's English: a label left of its box
// grows to the left, never into its box; one above its box has until the next column's line.
TEST(WidenedLayout, ALabelWiderThanDesignedGrowsAwayFromItsBox) {
    const Rect rate{185, 130, 92, 20};
    constexpr int kBox = 285;
    for (const int width : {kDesignedClientWidth, 2 * kDesignedClientWidth}) {
        const Rect wide = corvalin::WidenedLabel(rate, 150, width, Widening::RightEdge, kBox);
        EXPECT_EQ(wide.width, 150);
        EXPECT_EQ(wide.x + wide.width, WidenedX(kBox, width) - 1) << width;
        // A text that ends before its box stands where it started, as designed.
        EXPECT_EQ(corvalin::WidenedLabel(rate, 97, width, Widening::RightEdge, kBox),
                  Widened({185, 130, 97, 20}, width, Widening::RightEdge));
        EXPECT_EQ(corvalin::LabelRoom(rate, Widening::RightEdge, width, kBox),
                  WidenedX(kBox, width) - 1 - WidenedX(25, width) - corvalin::kLabelGap);
    }
    const Rect subTotal{200, 30, 78, 20};
    EXPECT_EQ(corvalin::WidenedLabel(subTotal, 120, 2 * kDesignedClientWidth, Widening::LeftEdge),
              (Rect{400, 30, 120, 20}));
    EXPECT_EQ(corvalin::LabelRoom(subTotal, Widening::LeftEdge, kDesignedClientWidth),
              290 - 200 - corvalin::kLabelGap);
    // Below the frame, up to the frame's right line.
    EXPECT_EQ(corvalin::LabelRoom({333, 130, 16, 20}, Widening::LeftEdge, kDesignedClientWidth),
              505 - 333 - corvalin::kLabelGap);
}

}  // namespace

namespace {

struct WideningCase {
    const char* name;
    bool label;
    corvalin::Rect designed;
    std::optional<corvalin::Rect> buddy;
    corvalin::Widening widening;
};

class WideningOfAControl : public ::testing::TestWithParam<WideningCase> {};

TEST_P(WideningOfAControl, FollowsItsKindAndWhereItsBoxStands) {
    const WideningCase& c = GetParam();
    EXPECT_EQ(corvalin::WideningOf(c.label, c.designed, c.buddy), c.widening);
}

// The main window's own: "Price" above its box, "VAT rate = " left of its box (185 + 92 = 277,
// the box at 285), "%" named by nothing, and a box.
INSTANTIATE_TEST_SUITE_P(MainWindow, WideningOfAControl,
                         ::testing::Values(WideningCase{"a_box_stretches",
                                                        false,
                                                        {36, 68, 77, 28},
                                                        std::nullopt,
                                                        corvalin::Widening::Stretch},
                                           WideningCase{"a_label_above_its_box",
                                                        true,
                                                        {40, 30, 41, 20},
                                                        corvalin::Rect{36, 68, 77, 28},
                                                        corvalin::Widening::LeftEdge},
                                           WideningCase{"a_label_left_of_its_box",
                                                        true,
                                                        {185, 130, 92, 20},
                                                        corvalin::Rect{285, 128, 44, 28},
                                                        corvalin::Widening::RightEdge},
                                           WideningCase{"a_box_from_the_labels_last_pixel_on",
                                                        true,
                                                        {185, 130, 92, 20},
                                                        corvalin::Rect{276, 128, 44, 28},
                                                        corvalin::Widening::RightEdge},
                                           WideningCase{"a_box_overlapping_the_label",
                                                        true,
                                                        {185, 130, 92, 20},
                                                        corvalin::Rect{275, 128, 44, 28},
                                                        corvalin::Widening::LeftEdge},
                                           WideningCase{"a_label_naming_nothing",
                                                        true,
                                                        {333, 130, 16, 20},
                                                        std::nullopt,
                                                        corvalin::Widening::LeftEdge}),
                         [](const auto& row) { return std::string(row.param.name); });

}  // namespace
