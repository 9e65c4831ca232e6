#include "ReadableBox_qt.h"

#include <algorithm>
#include <cmath>

#include <QComboBox>
#include <QEvent>
#include <QFont>
#include <QImage>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QVariant>

namespace corvalin {

namespace {

// Qt keeps this margin between the edit area and the text on either side.
// Qt 6.4: QLineEdit keeps kBoxTextMargin by itself; a later Qt that changes it shows in
// a_result_too_long_for_its_box_shows_its_first_digits_and_the_whole_text_as_a_tip.
constexpr int kLineEditTextMargin = kBoxTextMargin;
// Qt's cursor rectangle starts this far left of the cursor's line (Qt 6.4, QWidgetLineControl).
constexpr int kCursorRectOffset = 5;
// How far the digits fade out at a cut edge, in window pixels.
constexpr int kFadeWidth = 18;

const char kMarkName[] = "CutMark";

// The part of the box that shows text.
QRect TextArea(const QLineEdit& box) {
    QStyleOptionFrame option;
    option.initFrom(&box);
    option.lineWidth =
        box.hasFrame() ? box.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &box) : 0;
    option.features = QStyleOptionFrame::None;
    const QRect contents = box.style()->subElementRect(QStyle::SE_LineEditContents, &option, &box);
    return contents.marginsRemoved(box.textMargins())
        .adjusted(kLineEditTextMargin, 0, -kLineEditTextMargin, 0);
}

// Where the box's text is cut: the box shows the part of it around the cursor, so the text starts
// where the cursor stands less the width of the text before it.
// `textWidth` is the advance of the whole text, `beforeCursor` that of the text before the cursor.
CutEdges Cut(const QLineEdit& box, int textWidth, int beforeCursor) {
    const QRect area = TextArea(box);
    if (box.text().isEmpty()) return {};
    const int cursorX =
        box.inputMethodQuery(Qt::ImCursorRectangle).toRect().x() + kCursorRectOffset;
    const int start = cursorX - beforeCursor;
    return CutOf(textWidth, start, start + textWidth, area.left(), area.left() + area.width());
}

CutEdges Cut(const QLineEdit& box) {
    const QFontMetrics metrics = box.fontMetrics();
    return Cut(box, metrics.horizontalAdvance(box.text()),
               metrics.horizontalAdvance(box.text().left(box.cursorPosition())));
}

// Painted over the box: at each cut edge the text fades into the box's colour, and an ellipsis
// in the text's colour stands at the very edge. Where the text is cut is known only once the box
// has painted (it scrolls its text as it paints), so the mark is painted in the box's own paint
// event, right after the box, rather than by a widget of its own, which would cost every repaint
// of the box a second paint event.
class CutMark : public QObject {
  public:
    explicit CutMark(QLineEdit& box) : QObject(&box), box_(box) {
        setObjectName(QLatin1String(kMarkName));
        box.installEventFilter(this);
        connect(&box, &QLineEdit::textChanged, this, &CutMark::Measure);
        connect(&box, &QLineEdit::cursorPositionChanged, this, &CutMark::MeasureToCursor);
        Measure();
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &box_) return QObject::eventFilter(watched, event);
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize || type == QEvent::FontChange || type == QEvent::StyleChange) {
            Measure();  // a wider box may show the whole text
        } else if (type == QEvent::Paint && !fits_) {
            // QObject::event is public: the box's own painting, through its virtual event().
            static_cast<QObject&>(box_).event(event);
            Paint();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    // Once per text, size and cursor, not per paint: laying the text out is what a paint of a
    // cut figure would otherwise spend most on, and a box whose text fits, as most do, costs its
    // paints nothing more. One layout serves both the test and the cut.
    void Measure() {
        const int width = box_.fontMetrics().horizontalAdvance(box_.text());
        fits_ = FitsWhole(width, TextArea(box_).width());
        box_.setToolTip(fits_ ? QString() : box_.text());
        textWidth_ = fits_ ? 0 : width;
        // A figure's exponent stands in the right mark, after the ellipsis.
        rightWords_ =
            fits_ ? QString() : QString::fromStdString(RightCutMark(box_.text().toStdString()));
        MeasureToCursor();
    }

    void MeasureToCursor() {
        const QString& text = box_.text();
        const int cursor = box_.cursorPosition();
        beforeCursor_ = fits_ || cursor == 0 ? 0
                        : cursor >= text.size()
                            ? textWidth_
                            : box_.fontMetrics().horizontalAdvance(text.left(cursor));
    }

    void Paint() {
        const CutEdges edges = Cut(box_, textWidth_, beforeCursor_);
        if (!edges.left && !edges.right) return;
        // The text shows into the margins beside its area, up to the box's frame.
        const QRect area = TextArea(box_).adjusted(-kLineEditTextMargin, 0, kLineEditTextMargin, 0);
        UpdateMarks(area.height());
        QPainter painter(&box_);
        const int width = static_cast<int>(std::lround(rightMark_.width() / marksRatio_));
        if (edges.right) painter.drawPixmap(area.right() + 1 - width, area.top(), rightMark_);
        if (edges.left) painter.drawPixmap(area.left(), area.top(), leftMark_);
    }

    // The marks as pictures, drawn again only when the box's height, colours, font or screen
    // change: a gradient and a line of text laid out at every paint cost a keystroke that
    // repaints three cut figures a fifth of its time.
    void UpdateMarks(int height) {
        const QColor base = box_.palette().color(box_.backgroundRole());
        const QColor text = box_.palette().color(box_.foregroundRole());
        const qreal ratio = box_.devicePixelRatioF();
        const MarksDrawnFor wanted{height, base.rgba(), text.rgba(),
                                   ratio,  box_.font(), rightWords_};
        if (wanted == marksDrawnFor_) return;
        marksDrawnFor_ = wanted;
        marksRatio_ = ratio;
        const QString leftWords = QString::fromUtf8(kLeftCutMark.data(), kLeftCutMark.size());
        rightMark_ = QPixmap::fromImage(Mark(rightWords_, height, base, text, ratio));
        QImage left = Mark(leftWords, height, base, text, ratio).mirrored(true, false);
        left.setDevicePixelRatio(ratio);
        // Mirrored, the ellipsis reads the same.
        leftMark_ = QPixmap::fromImage(left);
    }

    // A fade into the box's colour, then `words` on that colour, as at a right edge.
    QImage Mark(const QString& words, int height, const QColor& base, const QColor& text,
                qreal ratio) const {
        const int solidWidth = box_.fontMetrics().horizontalAdvance(words) + kLineEditTextMargin;
        const QSize size(kFadeWidth + solidWidth, height);
        QImage mark((QSizeF(size) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
        mark.setDevicePixelRatio(ratio);
        mark.fill(Qt::transparent);
        QPainter painter(&mark);
        QColor clear = base;
        clear.setAlpha(0);
        QLinearGradient fade(0, 0, kFadeWidth, 0);
        fade.setColorAt(0, clear);
        fade.setColorAt(1, base);
        painter.fillRect(QRect(0, 0, kFadeWidth, height), fade);
        const QRect solid(kFadeWidth, 0, solidWidth, height);
        painter.fillRect(solid, base);
        painter.setFont(box_.font());
        painter.setPen(text);
        painter.drawText(solid, Qt::AlignHCenter | Qt::AlignVCenter, words);
        return mark;
    }

    QLineEdit& box_;
    bool fits_ = true;
    int textWidth_ = 0;
    int beforeCursor_ = 0;
    QString rightWords_;
    // What the marks were last drawn for: compared at every paint of a cut figure, so no text is
    // made of it.
    struct MarksDrawnFor {
        int height = -1;
        QRgb base = 0;
        QRgb text = 0;
        qreal ratio = 0;
        QFont font;
        QString right;
        bool operator==(const MarksDrawnFor&) const = default;
    };
    MarksDrawnFor marksDrawnFor_;
    qreal marksRatio_ = 1;
    QPixmap rightMark_;
    QPixmap leftMark_;
};

}  // namespace

void MarkCutEdges(QLineEdit& box) {
    new CutMark(box);  // owned by the box
}

CutEdges MarkedEdges(const QLineEdit& box) {
    // Found by its name: the class has no meta-object of its own for findChild to tell it by.
    const auto* const mark =
        box.findChild<const QObject*>(QLatin1String(kMarkName), Qt::FindDirectChildrenOnly);
    return mark == nullptr ? CutEdges{} : Cut(box);
}

int WidthToShow(const QLineEdit& box, const QString& text) {
    return box.fontMetrics().horizontalAdvance(text) + box.width() - TextArea(box).width();
}

int WidthToShow(const QComboBox& box, const QString& text) {
    QStyleOptionComboBox option;
    option.initFrom(&box);
    option.editable = true;
    option.frame = box.hasFrame();
    const QRect field = box.style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, &box);
    // The drop-down's edit field is a box without a frame of its own inside that field.
    return box.fontMetrics().horizontalAdvance(text) + 2 * kLineEditTextMargin + box.width() -
           field.width();
}

int WidthToShowPolished(const QWidget& box, const QString& text) {
    box.ensurePolished();
    if (const auto* combo = qobject_cast<const QComboBox*>(&box)) {
        combo->lineEdit()->ensurePolished();
        return WidthToShow(*combo, text);
    }
    return WidthToShow(static_cast<const QLineEdit&>(box), text);
}

}  // namespace corvalin
