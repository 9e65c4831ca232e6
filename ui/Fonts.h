#pragma once

#include <QFont>
#include <QString>

class QWidget;

namespace corvalin {

// A font by its character height in pixels, as the window designs give their fonts, so that the
// layout does not move with the screen's dots per inch.
QFont PixelFont(const QString& family, int pixelHeight, bool bold = false);

// Gives the window and each of its controls the font its design names in its "designFont"
// property ("family,pixel height[,bold]"); a control whose design names none takes the window's.
// The Windows front end reads the same property from the same designs.
void ApplyDesignFonts(QWidget& window);

// Where the designs' fonts are not installed, the one sans-serif face every installation has
// stands in for them, so that the windows look the same on every machine.
void InstallFontSubstitutes();

}  // namespace corvalin
