/*
 * Maps the main window's designed coordinates to a wider client area. Every horizontal place goes
 * through WidenedX, so controls and frame lines scale by one rule and stay aligned. WideningOf
 * picks how a control follows, Widened applies that to its rectangle, and LabelRoom and
 * WidenedLabel fit measured label text between the scaled lines and boxes.
 */
#include "WidenedLayout.h"

#include <algorithm>

namespace corvalin {

int WidenedX(int x, int clientWidth) {
    // A narrower client area counts as the designed width; long long keeps the products below from
    // overflowing int.
    const long long width = std::max(clientWidth, kDesignedClientWidth);
    // Rounded to the nearest pixel, halves away from the left; exact at the designed width.
    return static_cast<int>((2LL * x * width + kDesignedClientWidth) /
                            (2LL * kDesignedClientWidth));
}

Widening WideningOf(bool label, const Rect& designed, const std::optional<Rect>& buddy) {
    if (!label) return Widening::Stretch;
    // The label's last column of pixels is x + width - 1: a box from there on is right of it.
    return buddy && buddy->x >= designed.x + designed.width - 1 ? Widening::RightEdge
                                                                : Widening::LeftEdge;
}

Rect Widened(const Rect& designed, int clientWidth, Widening widening) {
    const int left = WidenedX(designed.x, clientWidth);
    // Scaling the edge itself, not the width, keeps controls that share a designed edge touching
    // after rounding.
    const int right = WidenedX(designed.x + designed.width, clientWidth);
    switch (widening) {
        case Widening::Stretch:
            return {left, designed.y, right - left, designed.height};
        case Widening::RightEdge:
            return {right - designed.width, designed.y, designed.width, designed.height};
        case Widening::LeftEdge:
            break;
    }
    return {left, designed.y, designed.width, designed.height};
}

int LabelRoom(const Rect& designed, Widening widening, int clientWidth, int boxLeft) {
    const auto x = [clientWidth](int designedX) { return WidenedX(designedX, clientWidth); };
    if (widening == Widening::RightEdge) {
        return x(boxLeft) - 1 - x(kFrameLines.front()) - kLabelGap;
    }
    int end = kFrameLines.back();
    if (designed.y >= kFrameTop && designed.y < kFrameBottom) {
        for (const int line : kFrameLines) {
            // Strictly right of the start: at the designed width, a label at 125 ends at 185 and
            // has 185 - 125 - 4 = 56 pixels.
            if (line > designed.x) {
                end = line;
                break;
            }
        }
    }
    return x(end) - x(designed.x) - kLabelGap;
}

Rect WidenedLabel(const Rect& designed, int textWidth, int clientWidth, Widening widening,
                  int boxLeft) {
    // Stretch would scale the measured text width, so it is placed as LeftEdge.
    Rect placed = Widened({designed.x, designed.y, textWidth, designed.height}, clientWidth,
                          widening == Widening::Stretch ? Widening::LeftEdge : widening);
    if (widening == Widening::RightEdge) {
        const int end = WidenedX(boxLeft, clientWidth) - 1;
        // At the designed width, 50 pixels of text at 40 beside a box at 80 would end at 90; end
        // is 79, so x becomes 29.
        if (placed.x + placed.width > end) placed.x = end - placed.width;
    }
    return placed;
}

}  // namespace corvalin
