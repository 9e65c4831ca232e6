#include "ReadableBox.h"

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace corvalin {

namespace {

// Qt keeps this margin between the edit area and the text on either side.
// Qt 6.4: a private constant of QLineEdit; a later Qt that changes it shows in
// a_result_too_long_for_its_box_shows_its_first_digits_and_the_whole_text_as_a_tip.
constexpr int kLineEditTextMargin = 2;

void UpdateTip(QLineEdit& box) {
    box.setToolTip(ShowsWholeText(box) ? QString() : box.text());
}

}  // namespace

bool ShowsWholeText(const QLineEdit& box) {
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth =
        box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
    option.features = QStyleOptionFrame::None;
    const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
    const QMargins margins = box.textMargins();
    const int room = contents.width() - margins.left() - margins.right() - 2 * kLineEditTextMargin;
    return box.fontMetrics().horizontalAdvance(box.text()) <= room;
}

void TipWholeTextWhenClipped(QLineEdit& box) {
    QObject::connect(&box, &QLineEdit::textChanged, &box, [&box] { UpdateTip(box); });
}

}  // namespace corvalin
