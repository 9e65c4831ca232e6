/*
 * Paints each line as a filled rectangle spanning its two ends, so lines must be horizontal or
 * vertical.
 */
#include "FrameLines_win.h"

#include <algorithm>

#include "SystemColours_win.h"

namespace corvalin {

void DrawLines(HDC canvas, Scale scale, std::span<const Line> lines) {
    // Never zero, as an empty band would paint nothing.
    const int width = std::max(1, scale(1));
    for (const Line& line : lines) {
        const int x1 = scale(line.from.x);
        const int x2 = scale(line.to.x);
        const int y1 = scale(line.from.y);
        const int y2 = scale(line.to.y);
        const RECT band{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2) + width,
                        std::max(y1, y2) + width};
        FillRect(canvas, &band, LineBrush());
    }
}

}  // namespace corvalin
