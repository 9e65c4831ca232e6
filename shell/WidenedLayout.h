#pragma once

#include <array>
#include <optional>

#include "Designs.h"
#include "FittedPosition.h"

// The main window spread over a client area wider than its design, whichever front end lays it out.
namespace corvalin {

// The main window's client area as designed; the window is never narrower.
inline constexpr int kDesignedClientWidth = design::kMainForm.bounds.width;

// Where a vertical line or a control's edge designed at `x` stands in a client area `clientWidth`
// wide: every horizontal distance from the left grows in the proportion of the width, so the five
// columns, their boxes and the frame lines between them widen together.
int WidenedX(int x, int clientWidth);

// How a control follows a wider window.
enum class Widening {
    Stretch,    // both edges move: a box, which then shows more digits
    LeftEdge,   // the left edge moves and the width stays: a label above its box
    RightEdge,  // the right edge moves and the width stays: a label left of its box, which keeps
                // its distance to it
};

// How a control of the main window follows a wider window: a box stretches; a label keeps the
// width of its text and moves with its left edge, or, when it stands left of the box it names
// (`buddy`), with its right edge, keeping its distance to that box.
Widening WideningOf(bool label, const Rect& designed, const std::optional<Rect>& buddy);

// A control designed at `designed`, in a client area `clientWidth` wide. Heights and vertical
// places stay as designed.
Rect Widened(const Rect& designed, int clientWidth, Widening widening);

// The main window's frame as designed: its top and bottom, and its vertical lines from the left,
// the frame's own two and the four between its five columns.
inline constexpr int kFrameTop = 25;
inline constexpr int kFrameBottom = 105;
inline constexpr std::array<int, 6> kFrameLines{25, 125, 185, 290, 390, 505};
// What a label's text keeps clear of the line beyond it.
inline constexpr int kLabelGap = 4;

// How wide a label's text may be, in a client area `clientWidth` wide: a label in the frame up to
// the next line right of where it starts, one left of its box (that box's left edge designed at
// `boxLeft`) from the frame's left line up to its box, any other up to the frame's right line. A
// label's text is longer in another language than the design's English, so the room, not the
// designed width, is what it must fit.
int LabelRoom(const Rect& designed, Widening widening, int clientWidth, int boxLeft = 0);

// A label whose text is `textWidth` wide (as the toolkit measured it), designed at `designed`, in
// a client area `clientWidth` wide: as wide as its text, standing where Widened puts it. A label
// left of its box (designed at `boxLeft`) that would run into it grows to the left instead, and
// ends a pixel before it. Heights and vertical places stay as given.
Rect WidenedLabel(const Rect& designed, int textWidth, int clientWidth, Widening widening,
                  int boxLeft = 0);

}  // namespace corvalin
