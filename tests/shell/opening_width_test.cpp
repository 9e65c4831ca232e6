// How wide the main window opens, from a toolkit's measurements.
#include <gtest/gtest.h>

#include <string_view>

#include "Designs.h"
#include "MainWindow.h"
#include "OpeningWidth.h"
#include "WidenedLayout.h"

namespace corvalin {
namespace {

// Labels as wide as designed, as the design's English is.
int designedLabel(const design::Control& label) {
    return label.bounds.width;
}

TEST(OpeningWidth, IsTheLeastAtWhichEveryBoxShowsItsSample) {
    // A toolkit whose characters are all 9 pixels wide, with 10 pixels of frame and margins.
    const auto sampleWidth = [](const design::Control&, std::string_view sample) {
        return static_cast<int>(9 * sample.size() + 10);
    };
    const int width = OpeningClientWidth(sampleWidth, designedLabel);
    EXPECT_GT(width, design::kMainForm.bounds.width);
    // Laid out as the front ends lay the boxes out.
    int narrowest = width;
    for (const DesignedBox& named : kDesignedBoxes) {
        const design::Control& box = MainWindow::Designed(named.name);
        const Rect designed{box.bounds.left, box.bounds.top, box.bounds.width, box.bounds.height};
        const int wanted = sampleWidth(box, OpeningSample(named.box));
        EXPECT_GE(MainWindow::LaidOut(box, designed, width).width, wanted) << named.name;
        if (MainWindow::LaidOut(box, designed, width - 1).width < wanted) narrowest = width - 1;
    }
    // One pixel less and some box cuts its sample: the least width that shows them all.
    EXPECT_EQ(narrowest, width - 1);
    EXPECT_EQ(OpeningSample(Box::Vat), "1234567.8901");
    EXPECT_EQ(OpeningSample(Box::Qty), "1234");

    // On a narrower screen, as wide as it leaves room for beside the frame the program knows, or
    // beside a window manager's, which it can't; never narrower than designed.
    EXPECT_EQ(OpeningClientWidth(sampleWidth, designedLabel, width + 100, std::nullopt), width);
    EXPECT_EQ(OpeningClientWidth(sampleWidth, designedLabel, 700, std::nullopt), 700 - 32);
    EXPECT_EQ(OpeningClientWidth(sampleWidth, designedLabel, 700, 16), 700 - 16);
    EXPECT_EQ(OpeningClientWidth(sampleWidth, designedLabel, 400, 16),
              design::kMainForm.bounds.width);

    // Where the designed boxes show their samples already, the window opens as designed.
    EXPECT_EQ(OpeningClientWidth([](const design::Control&, std::string_view) { return 1; },
                                 designedLabel),
              design::kMainForm.bounds.width);
}

TEST(OpeningWidth, GrowsUntilEveryLabelsTextFitsItsColumn) {
    // "Sub Total" in a language that takes 150 pixels for it: its column must reach that far.
    const design::Control& label = MainWindow::Designed("Label4");
    const auto labelWidth = [&label](const design::Control& shown) {
        return &shown == &label ? 150 : shown.bounds.width;
    };
    const auto boxesFit = [](const design::Control&, std::string_view) { return 1; };
    const int width = OpeningClientWidth(boxesFit, labelWidth);
    const Rect designed{label.bounds.left, label.bounds.top, label.bounds.width,
                        label.bounds.height};
    const Rect placed =
        MainWindow::LaidOut(label, {designed.x, designed.y, 150, designed.height}, width);
    EXPECT_EQ(placed.width, 150);
    // It ends short of the line between its column and the next, and one pixel less would not.
    EXPECT_LE(placed.x + placed.width + kLabelGap, WidenedX(290, width));
    EXPECT_GE(LabelRoom(designed, Widening::LeftEdge, width), 150);
    EXPECT_LT(LabelRoom(designed, Widening::LeftEdge, width - 1), 150);
}

}  // namespace
}  // namespace corvalin
