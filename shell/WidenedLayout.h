#pragma once

#include "FittedPosition.h"

// The main window spread over a client area wider than its design, whichever front end lays it out.
namespace corvalin {

// The main window's client area as designed; the window is never narrower.
inline constexpr int kDesignedClientWidth = 527;

// Where a vertical line or a control's edge designed at `x` stands in a client area `clientWidth`
// wide: every horizontal distance from the left grows in the proportion of the width, so the five
// columns, their boxes and the frame lines between them widen together.
int WidenedX(int x, int clientWidth);

// A control designed at `designed`, in a client area `clientWidth` wide: both edges move with the
// width when `stretch` (a box, which then shows more digits), the left edge alone otherwise (a
// label keeps the width of its text). Heights and vertical places stay as designed.
Rect Widened(const Rect& designed, int clientWidth, bool stretch);

}  // namespace corvalin
