#pragma once

#include <QString>

class QLabel;

namespace corvalin {

// Labels sized to their text: a label keeps its left and top edges and takes the width and height
// of its text when its text or font changes. Setting its bounds never re-measures it.
void FitLabelToText(QLabel& label);

// Sets the caption; a different text re-measures the label, an equal one changes nothing.
void SetLabelCaption(QLabel& label, const QString& caption);

}  // namespace corvalin
