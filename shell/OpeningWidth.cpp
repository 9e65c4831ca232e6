#include "OpeningWidth.h"

#include <algorithm>
#include <optional>

#include "MainWindow.h"
#include "WidenedLayout.h"

namespace corvalin {

namespace {

// Room for a window manager's frame, which is not known before the window is shown.
constexpr int kWindowManagerFrame = 32;

const design::Control* DesignedControl(std::string_view name) {
    for (const design::Control& control : design::kMainForm.controls) {
        if (control.name == name) return &control;
    }
    return nullptr;
}

}  // namespace

std::string_view OpeningSample(Box box) {
    switch (box) {
        case Box::Qty:
            return "1234";
        case Box::VatRate:
            return "17.5";
        case Box::ExVatPrice:
        case Box::SubTotal:
        case Box::Vat:
        case Box::TotalPrice:
            break;
    }
    return "1234567.8901";
}

int OpeningClientWidth(const SampleWidth& sampleWidth) {
    int width = kDesignedClientWidth;
    for (const DesignedBox& named : kDesignedBoxes) {
        const design::Control* const box = DesignedControl(named.name);
        if (box == nullptr) continue;
        const int wanted = sampleWidth(*box, OpeningSample(named.box));
        const design::Bounds& b = box->bounds;
        const Rect designed{b.left, b.top, b.width, b.height};
        // A box widens with the window as the layout widens it; the first width enough for it.
        const Widening widening = WideningOf(false, designed, std::nullopt);
        const auto shown = [&designed, widening](int clientWidth) {
            return Widened(designed, clientWidth, widening).width;
        };
        int least = width;
        if (shown(least) < wanted) {
            least = static_cast<int>(static_cast<long long>(wanted) * kDesignedClientWidth /
                                     std::max(1, b.width));
            while (shown(least) < wanted) ++least;
            while (least > width && shown(least - 1) >= wanted) --least;
        }
        width = std::max(width, least);
    }
    return width;
}

int OpeningClientWidth(const SampleWidth& sampleWidth, int workAreaWidth,
                       std::optional<int> frameWidth) {
    const int room = workAreaWidth - frameWidth.value_or(kWindowManagerFrame);
    return std::max(kDesignedClientWidth, std::min(OpeningClientWidth(sampleWidth), room));
}

}  // namespace corvalin
