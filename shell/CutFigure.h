#pragma once

// Whether a box shows all of its figure, and at which edges it cuts it, whichever toolkit measures
// the text: a box that cuts a figure marks each cut edge and offers the whole figure as its
// tooltip, and both follow this one decision, so a figure is never marked cut without its tooltip
// or the other way round.
namespace corvalin {

struct CutEdges {
    bool left = false;
    bool right = false;
    bool Any() const noexcept { return left || right; }
};

// From the toolkit's measurements in pixels: the text's whole width, where its first character
// starts and where its last one ends in the box, and the left and right edges of the box's text
// area. A text no wider than the area is whole, wherever the toolkit's character positions put it
// (they can be off by a margin on some systems); a wider one is cut where it reaches past the area,
// and at the right edge when the positions say neither.
CutEdges CutOf(int textWidth, int textStart, int textEnd, int areaLeft, int areaRight);

}  // namespace corvalin
