#pragma once

#include <span>

#include <windows.h>

#include "Controls_win.h"
#include "MainWindow.h"

namespace corvalin {

// Draws `lines` (designed pixels) as a one-pixel pen draws them at 96 dpi, and as bands as wide as
// one designed pixel at other scales; each band reaches over its end point, so that lines meet at
// every scale. In the system's colour for lines (SystemColours_win.h).
void DrawLines(HDC canvas, Scale scale, std::span<const Line> lines);

}  // namespace corvalin
