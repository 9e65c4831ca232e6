#pragma once

#include <QColor>
#include <QPalette>

namespace corvalin {

// The colours of the windows themselves, whatever the desktop's theme: black text, white edit
// boxes with black text, a dark blue selection with white text, and `face` behind everything
// that a window's design does not colour otherwise (the menu bar, the window's own background).
// Every text colour reaches at least 4.5:1 against the background it is drawn on, in every
// colour group, so a window that loses the focus or a control that is disabled stays readable.
QPalette ProgramPalette(QColor face);

// The contrast ratio of two colours as the web's accessibility guidelines define it, from 1:1
// (the same luminance) to 21:1 (black on white).
double ContrastRatio(QColor a, QColor b);

}  // namespace corvalin
