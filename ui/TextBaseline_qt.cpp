/*
 * Works out where labels and line edits draw the baseline of their text, and moves labels
 * vertically until theirs meets that of the box beside them.
 */
#include "TextBaseline_qt.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace corvalin {

int TextBaseline(const QLabel& label) {
    return label.contentsRect().top() + label.margin() + label.fontMetrics().ascent();
}

int TextBaseline(const QLineEdit& edit) {
    QStyleOptionFrame frame;
    frame.initFrom(&edit);
    frame.lineWidth = edit.hasFrame()
                          ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, &edit)
                          : 0;
    const QRect text = edit.style()
                           ->subElementRect(QStyle::SE_LineEditContents, &frame, &edit)
                           .marginsRemoved(edit.textMargins());
    const QFontMetrics metrics = edit.fontMetrics();
    return text.top() + (text.height() - metrics.height() + 1) / 2 + metrics.ascent();
}

void StandLabelsOnTheirBoxesBaseline(QWidget& area) {
    const QList<QLineEdit*> boxes = area.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly);
    for (QLabel* label : area.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        for (const QLineEdit* box : boxes) {
            // The two vertical spans must overlap, not just touch: a label at 10 that is 13 high
            // and a box at 23 share no row.
            const bool onItsRow =
                label->y() < box->y() + box->height() && box->y() < label->y() + label->height();
            if (!onItsRow) continue;
            label->move(label->x(), box->y() + TextBaseline(*box) - TextBaseline(*label));
            break;
        }
    }
}

}  // namespace corvalin
