#include "CutFigure.h"

namespace corvalin {

CutEdges CutOf(int textWidth, int textStart, int textEnd, int areaLeft, int areaRight) {
    if (textWidth <= areaRight - areaLeft) return {};
    CutEdges cut{textStart < areaLeft, textEnd > areaRight};
    if (!cut.Any()) cut.right = true;
    return cut;
}

}  // namespace corvalin
