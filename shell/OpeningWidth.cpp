/*
 * Finds the width at which the window opens by starting from the designed one and raising it for
 * each box, then each label, that needs more. The toolkit's measurements come in through the two
 * callbacks, while the room at a given width comes from the layout's own functions. The second
 * overload then fits the result to the work area.
 */
#include "OpeningWidth.h"

#include <algorithm>
#include <optional>

#include "MainWindow.h"
#include "WidenedLayout.h"

namespace corvalin {

namespace {

// Room for a window manager's frame, which is not known before the window is shown.
constexpr int kWindowManagerFrame = 32;

// Gives nullptr where MainWindow::Designed would throw, so the search passes over a box the design
// lacks.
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

int OpeningClientWidth(const SampleWidth& sampleWidth, const LabelWidth& labelWidth) {
    int width = kDesignedClientWidth;
    // The first client width from `width` on at which `shown` reaches `wanted`; `shown` grows with
    // the width in proportion, from `designed` at the designed width.
    const auto leastFor = [&width](int wanted, int designed, const auto& shown) {
        int least = width;
        if (shown(least) >= wanted) return least;
        // Exact proportion gives a first guess, which the loops correct for rounding in the
        // layout. If the designed client width were 400, a box of 80 that needs 100 would start at
        // 100 * 400 / 80 = 500. The first loop ends only because `shown` grows with the width.
        least = static_cast<int>(static_cast<long long>(wanted) * kDesignedClientWidth /
                                 std::max(1, designed));
        while (shown(least) < wanted) ++least;
        while (least > width && shown(least - 1) >= wanted) --least;
        return least;
    };
    for (const DesignedBox& named : kDesignedBoxes) {
        const design::Control* const box = DesignedControl(named.name);
        if (box == nullptr) continue;
        const design::Bounds& b = box->bounds;
        const Rect designed{b.left, b.top, b.width, b.height};
        // A box widens with the window as the layout widens it.
        const auto shown = [&designed](int clientWidth) {
            return Widened(designed, clientWidth, Widening::Stretch).width;
        };
        width =
            std::max(width, leastFor(sampleWidth(*box, OpeningSample(named.box)), b.width, shown));
    }
    for (const design::Control& label : design::kMainForm.controls) {
        if (label.kind != design::Kind::Label || label.text.empty()) continue;
        const design::Bounds& b = label.bounds;
        const Rect designed{b.left, b.top, b.width, b.height};
        const Widening widening = MainWindow::LabelWidening(label);
        const int boxLeft = MainWindow::BoxLeftOf(label);
        const auto room = [&designed, widening, boxLeft](int clientWidth) {
            return LabelRoom(designed, widening, clientWidth, boxLeft);
        };
        // The room at the designed width is the base for the proportion, since it can differ from
        // the label's own width.
        width = std::max(width, leastFor(labelWidth(label), room(kDesignedClientWidth), room));
    }
    return width;
}

int OpeningClientWidth(const SampleWidth& sampleWidth, const LabelWidth& labelWidth,
                       int workAreaWidth, std::optional<int> frameWidth) {
    const int room = workAreaWidth - frameWidth.value_or(kWindowManagerFrame);
    // The designed width is applied last, so it wins over a narrow work area. With 800 and no
    // known frame the room is 768, and a needed 900 is cut to that unless the designed width is
    // larger.
    return std::max(kDesignedClientWidth,
                    std::min(OpeningClientWidth(sampleWidth, labelWidth), room));
}

}  // namespace corvalin
