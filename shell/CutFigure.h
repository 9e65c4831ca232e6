#pragma once

// Whether a box shows all of its figure, and at which edges it cuts it, whichever toolkit measures
// the text: a box that cuts a figure marks each cut edge and offers the whole figure as its
// tooltip, and both follow this one decision, so a figure is never marked cut without its tooltip
// or the other way round.
#include <string>
#include <string_view>

namespace corvalin {

struct CutEdges {
    bool left = false;
    bool right = false;
    bool Any() const noexcept { return left || right; }
};

// The distance between a single-line box's frame and its text on either side, in designed pixels:
// what Qt's line edit keeps by itself (Qt 6.4, a private constant of QLineEdit), and what a Win32
// box is given, so that a figure fits the same boxes on both. A cut figure's marks stand in it.
inline constexpr int kBoxTextMargin = 2;

// What stands at a left cut edge: an ellipsis, as at the right one (RightCutMark begins with it).
inline constexpr std::string_view kLeftCutMark = "\u2026";

// Whether a text `textWidth` pixels wide shows whole in a text area `areaWidth` wide: then it has
// neither marks nor a tooltip.
constexpr bool FitsWhole(int textWidth, int areaWidth) noexcept {
    return textWidth <= areaWidth;
}

// From the toolkit's measurements in pixels: the text's whole width, where its first character
// starts and where its last one ends in the box, and the left and right edges of the box's text
// area. A text no wider than the area is whole, wherever the toolkit's character positions put it
// (they can be off by a margin on some systems); a wider one is cut where it reaches past the area,
// and at the right edge when the positions say neither.
CutEdges CutOf(int textWidth, int textStart, int textEnd, int areaLeft, int areaRight);

// What stands at a right cut edge: an ellipsis, followed, for a figure in exponent form, by its
// exponent ("…E-5"), so that 2.337E-5 cut reads "2.33…E-5" and never as 2.337. The mark covers
// the digits before the exponent that don't fit.
std::string RightCutMark(std::string_view figure);

}  // namespace corvalin
