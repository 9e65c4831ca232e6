#pragma once

class QLabel;
class QLineEdit;
class QWidget;

namespace corvalin {

// Where a control draws the baseline of its line of text, in pixels of the window from its top
// edge, whatever the text.

// A label whose text is set at the top of its contents, as the windows' labels are.
int TextBaseline(const QLabel& label);

// A line edit whose text is centred up and down, as by default: Qt centres the line in the box
// inside its frame, an odd pixel left over going above it.
int TextBaseline(const QLineEdit& edit);

// Moves every label of `area` that stands beside one of its line edits, on the box's row, up or
// down so that its words stand on the baseline of the box's text, as one line of text does
// ("VAT rate = 17.5 %"). The designs place such a label where a box on Windows has its text, at
// the top inside its border; a Qt box centres its text lower down.
void StandLabelsOnTheirBoxesBaseline(QWidget& area);

}  // namespace corvalin
