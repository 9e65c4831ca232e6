/*
 * Places windows by clamping each axis on its own; the centred and the stepped positions both go
 * through FittedPosition.
 */
#include "FittedPosition.h"

#include <algorithm>

namespace corvalin {

Point FittedPosition(Point designed, Size frame, const Rect& available) {
    const auto fit = [](int at, int length, int start, int areaLength) {
        // The start is applied last, so it wins for an oversized frame: in an area from 0 to 1000,
        // at 900 a length of 300 gives 700, and a length of 1200 gives 0.
        return std::max(start, std::min(at, start + areaLength - length));
    };
    return {fit(designed.x, frame.width, available.x, available.width),
            fit(designed.y, frame.height, available.y, available.height)};
}

Point CentredOver(const Rect& owner, Size frame, const Rect& available) {
    return FittedPosition(
        {owner.x + (owner.width - frame.width) / 2, owner.y + (owner.height - frame.height) / 2},
        frame, available);
}

Point BesideOthers(Point at, Size frame, const Rect& available, int step,
                   const std::function<bool(Point)>& anotherStandsAt) {
    for (int steps = 0; steps < 32 && anotherStandsAt(at); ++steps) {
        const Point next = FittedPosition({at.x + step, at.y + step}, frame, available);
        // An unchanged position means neither axis can move further.
        at = next == at ? Point{available.x, available.y} : next;
    }
    return at;
}

}  // namespace corvalin
