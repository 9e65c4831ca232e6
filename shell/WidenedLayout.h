#pragma once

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

}  // namespace corvalin
