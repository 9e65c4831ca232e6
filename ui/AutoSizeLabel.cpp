/*
 * Measures a label by its size hint, which follows the text, so captions are set first.
 */
#include "AutoSizeLabel.h"

#include <QLabel>

namespace corvalin {

void FitLabelToText(QLabel& label) {
    label.resize(label.sizeHint());
}

void SetLabelCaption(QLabel& label, const QString& caption) {
    if (label.text() == caption) return;
    label.setText(caption);
    FitLabelToText(label);
}

}  // namespace corvalin
