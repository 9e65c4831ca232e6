#pragma once

#include <QFont>
#include <QString>

namespace corvalin {

// A font by its character height in pixels, as the window designs give their fonts, so that the
// layout does not move with the screen's dots per inch.
QFont PixelFont(const QString& family, int pixelHeight, bool bold = false);

// Where the designs' fonts are not installed, the one sans-serif face every installation has
// stands in for them, so that the windows look the same on every machine.
void InstallFontSubstitutes();

}  // namespace corvalin
