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

// How a control follows a wider window.
enum class Widening {
    Stretch,    // both edges move: a box, which then shows more digits
    LeftEdge,   // the left edge moves and the width stays: a label above its box
    RightEdge,  // the right edge moves and the width stays: a label left of its box, which keeps
                // its distance to it
};

// A control designed at `designed`, in a client area `clientWidth` wide. Heights and vertical
// places stay as designed.
Rect Widened(const Rect& designed, int clientWidth, Widening widening);

}  // namespace corvalin
