#include "WidenedLayout.h"

#include <algorithm>

namespace corvalin {

int WidenedX(int x, int clientWidth) {
    const long long width = std::max(clientWidth, kDesignedClientWidth);
    // Rounded to the nearest pixel, halves away from the left; exact at the designed width.
    return static_cast<int>((2LL * x * width + kDesignedClientWidth) /
                            (2LL * kDesignedClientWidth));
}

Rect Widened(const Rect& designed, int clientWidth, bool stretch) {
    const int left = WidenedX(designed.x, clientWidth);
    const int width =
        stretch ? WidenedX(designed.x + designed.width, clientWidth) - left : designed.width;
    return {left, designed.y, width, designed.height};
}

}  // namespace corvalin
