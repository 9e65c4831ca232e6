// Where a window opens: at its designed place, or moved just enough to fit the work area.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FittedPosition.h"

namespace {

using corvalin::Point;
using corvalin::Rect;
using corvalin::Size;

struct PlacementCase {
    const char* name;
    Point designed;
    Size frame;
    Rect available;
    Point placed;
};

class Placement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(Placement, AWindowOpensAtItsDesignedPlaceOrMovedJustEnoughToFit) {
    const PlacementCase& c = GetParam();
    const Point placed = corvalin::FittedPosition(c.designed, c.frame, c.available);
    EXPECT_EQ(placed.x, c.placed.x);
    EXPECT_EQ(placed.y, c.placed.y);
}

// The main window at scale 1 on 1280 x 800, and at scale 2 (640 x 400 window pixels).
INSTANTIATE_TEST_SUITE_P(
    Windows, Placement,
    ::testing::Values(
        PlacementCase{"fits", {190, 220}, {529, 202}, {0, 0, 1280, 800}, {190, 220}},
        PlacementCase{
            "too_far_right_and_down_at_2x", {190, 220}, {528, 191}, {0, 0, 640, 400}, {112, 209}},
        PlacementCase{"exactly_fits", {100, 100}, {540, 300}, {0, 0, 640, 400}, {100, 100}},
        PlacementCase{"a_panel_above", {190, 10}, {300, 200}, {0, 30, 1280, 770}, {190, 30}},
        PlacementCase{"larger_than_the_area", {190, 220}, {700, 500}, {0, 0, 640, 400}, {0, 0}},
        PlacementCase{"a_second_screen", {1500, 220}, {527, 180}, {1280, 0, 640, 400}, {1393, 220}},
        PlacementCase{
            "left_of_and_above_the_area", {-50, -20}, {300, 200}, {0, 30, 1280, 770}, {0, 30}}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace

namespace {

// A report or the About box over the main window: centred on it, kept on the work area.
TEST(CentredOver, AnOwnedWindowOpensCentredOnItsOwnerAndOnTheWorkArea) {
    const Rect screen{0, 0, 1280, 800};
    EXPECT_EQ(corvalin::CentredOver({190, 220, 540, 200}, {300, 100}, screen), (Point{310, 270}));
    // An owner at the screen's right edge: the box stays whole.
    EXPECT_EQ(corvalin::CentredOver({1100, 700, 540, 200}, {300, 100}, screen), (Point{980, 700}));
}

// Each window already open where the next would go pushes it on by a step; a full screen starts
// again at its top left, and a step that can't move it (one that fills the area) ends the search.
TEST(BesideOthers, ASecondInstanceStepsDownAndRightPastEachWindowStandingThere) {
    const Rect area{0, 0, 1280, 800};
    const Size frame{540, 200};
    std::vector<Point> open{{190, 220}, {234, 264}};
    const auto standsAt = [&open](Point at) {
        return std::find(open.begin(), open.end(), at) != open.end();
    };
    EXPECT_EQ(corvalin::BesideOthers({190, 220}, frame, area, 44, standsAt), (Point{278, 308}));
    EXPECT_EQ(corvalin::BesideOthers({500, 500}, frame, area, 44, standsAt), (Point{500, 500}));
    open = {{740, 600}};
    EXPECT_EQ(corvalin::BesideOthers({740, 600}, frame, area, 44, standsAt), (Point{0, 0}));
    int asked = 0;
    const Point placed = corvalin::BesideOthers({0, 0}, {1280, 800}, area, 44, [&asked](Point) {
        ++asked;
        return true;
    });
    EXPECT_EQ(placed, (Point{0, 0}));
    EXPECT_LE(asked, 33);
}

}  // namespace
