#include "Palette.h"

#include <algorithm>
#include <cmath>

namespace corvalin {

namespace {

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
// 8.8:1 against white, so selected text stays readable.
const QColor kSelection(0, 70, 160);
// Text that cannot be used: 5.1:1 on white, 4.7:1 on the main window's yellow.
const QColor kUnavailableText(110, 110, 110);
const QColor kTipBackground(255, 255, 225);

double Channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(QColor colour) {
    return 0.2126 * Channel(colour.red()) + 0.7152 * Channel(colour.green()) +
           0.0722 * Channel(colour.blue());
}

}  // namespace

QPalette ProgramPalette(QColor face) {
    // The three-dimensional edges of buttons, frames and scroll bars are shades of the face.
    QPalette palette(kBlack, face, face.lighter(150), face.darker(200), face.darker(150), kBlack,
                     kWhite, kWhite, face);
    palette.setColor(QPalette::AlternateBase, kWhite);
    palette.setColor(QPalette::Highlight, kSelection);
    palette.setColor(QPalette::HighlightedText, kWhite);
    palette.setColor(QPalette::ToolTipBase, kTipBackground);
    palette.setColor(QPalette::ToolTipText, kBlack);
    palette.setColor(QPalette::PlaceholderText, kUnavailableText);
    palette.setColor(QPalette::Link, kSelection);
    palette.setColor(QPalette::LinkVisited, kSelection.darker(130));
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, kUnavailableText);
    }
    // A selection in a window that has lost the focus keeps its colours, as in an active one.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, kSelection);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, kWhite);
    return palette;
}

double ContrastRatio(QColor a, QColor b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace corvalin
