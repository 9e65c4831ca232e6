#pragma once

#include "CutFigure.h"

class QComboBox;
class QLineEdit;
class QString;
class QWidget;

namespace corvalin {

// A box whose text is longer than the box can show gives the whole text as its tooltip (one that
// fits has none), and marks the edge where the text is cut: the digits fade out into the box's
// colour and an ellipsis stands where they are cut, so "1028806" cut from 102880657.5 can't be
// read as a whole number. Kept up to date as the text, the cursor and the box's size change.
void MarkCutEdges(QLineEdit& box);

// The marks `box` shows now: at its left edge, at its right edge.
CutEdges MarkedEdges(const QLineEdit& box);

// How wide `box` must be to show `text` whole in its font: the text and the box's frame and
// margins, as the box's style draws them now.
int WidthToShow(const QLineEdit& box, const QString& text);
int WidthToShow(const QComboBox& box, const QString& text);
// The same for a box or a drop-down not yet shown, in the font and style it will be shown with,
// which it takes on when it is polished.
int WidthToShowPolished(const QWidget& box, const QString& text);

}  // namespace corvalin
