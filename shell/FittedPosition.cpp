#include "FittedPosition.h"

#include <algorithm>

namespace corvalin {

Point FittedPosition(Point designed, Size frame, const Rect& available) {
    const auto fit = [](int at, int length, int start, int areaLength) {
        return std::max(start, std::min(at, start + areaLength - length));
    };
    return {fit(designed.x, frame.width, available.x, available.width),
            fit(designed.y, frame.height, available.y, available.height)};
}

}  // namespace corvalin
