#include "CutFigure.h"

namespace corvalin {

CutEdges CutOf(int textWidth, int textStart, int textEnd, int areaLeft, int areaRight) {
    if (FitsWhole(textWidth, areaRight - areaLeft)) return {};
    CutEdges cut{textStart<areaLeft, textEnd> areaRight};
    if (!cut.Any()) cut.right = true;
    return cut;
}

std::string RightCutMark(std::string_view figure) {
    std::string mark(kLeftCutMark);
    // A figure's exponent follows its last digit; an 'e' elsewhere is none.
    const std::size_t at = figure.find_last_of("Ee");
    if (at != std::string_view::npos && at > 0 && figure[at - 1] >= '0' && figure[at - 1] <= '9') {
        mark += figure.substr(at);
    }
    return mark;
}

}  // namespace corvalin
