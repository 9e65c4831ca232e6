#pragma once

#include <functional>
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

// The figure a box must show whole at the opening size.
std::string_view OpeningSample(Box box);

// The least client width, in designed pixels, at which every box shows its sample; never less
// than the designed width.
int OpeningClientWidth(const SampleWidth& sampleWidth);
// The same, for a work area `workAreaWidth` wide (designed pixels): as wide as that leaves room
// for, a window manager's frame included, and never less than designed.
int OpeningClientWidth(const SampleWidth& sampleWidth, int workAreaWidth);

}  // namespace corvalin
