#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "Calculator.h"
#include "Designs.h"

// How wide the main window opens: wide enough for every box to show an everyday figure whole.
// Amounts are never rounded to cents, so four decimals are common, and a quantity runs to four
// digits; the designed size stays the least the window takes.
namespace corvalin {

// How wide a box must be, in designed pixels, to show `sample` whole in that box's font, frame and
// margins included: the toolkit's measurement.
using SampleWidth = std::function<int(const design::Control& box, std::string_view sample)>;

// How wide a label's text is, in designed pixels, in the label's font and the language in use:
// the toolkit's measurement.
using LabelWidth = std::function<int(const design::Control& label)>;

// The figure a box must show whole at the opening size.
std::string_view OpeningSample(Box box);

// The least client width, in designed pixels, at which every box shows its sample and every
// label's text fits its room (LabelRoom); never less than the designed width.
int OpeningClientWidth(const SampleWidth& sampleWidth, const LabelWidth& labelWidth);
// The same, for a work area `workAreaWidth` wide: as wide as that leaves room for, the window's
// frame included, and never less than designed. `frameWidth` is what the frame adds to the client
// area's width where the program draws it; a window manager's frame is not known before the
// window is shown, and is given room as wide as a common one (std::nullopt). All in designed
// pixels.
int OpeningClientWidth(const SampleWidth& sampleWidth, const LabelWidth& labelWidth,
                       int workAreaWidth, std::optional<int> frameWidth);

}  // namespace corvalin
