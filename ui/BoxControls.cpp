#include "BoxControls.h"

#include <algorithm>
#include <utility>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionFrame>

namespace corvalin {

namespace {

// Qt keeps this margin between the edit area and the text on either side.
// Qt 6.4: a private constant of QLineEdit; a later Qt that changes it shows in
// a_result_too_long_for_its_box_shows_its_first_digits_and_the_whole_text_as_a_tip.
constexpr int kLineEditTextMargin = 2;

// Whether the box shows its whole text.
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

void UpdateTip(QLineEdit& box) {
    box.setToolTip(ShowsWholeText(box) ? QString() : box.text());
}

// A box whose text is longer than the box can show gives the whole text as its tooltip; one that
// fits has none. Kept up to date as the text changes.
void TipWholeTextWhenClipped(QLineEdit& box) {
    QObject::connect(&box, &QLineEdit::textChanged, &box, [&box] { UpdateTip(box); });
}

}  // namespace

class BoxControls::LineEditView : public BoxView {
  public:
    explicit LineEditView(QLineEdit& edit) : edit_(edit) {}

    std::string Text() const override { return edit_.text().toStdString(); }

    void ShowText(const std::string& text) override {
        const QString shown = QString::fromStdString(text);
        // A box the user is typing in may have its text filtered under the cursor: the cursor
        // keeps its distance from the end, so "1x|2" filtered to "1|2" leaves it after the '1'.
        const bool typing = edit_.hasFocus() && !edit_.isReadOnly();
        const qsizetype fromEnd = edit_.text().size() - edit_.cursorPosition();
        edit_.setText(shown);
        if (typing) {
            edit_.setCursorPosition(
                static_cast<int>(std::max<qsizetype>(0, shown.size() - fromEnd)));
        } else {
            // A box shows the part of its text around the cursor, which setText leaves at the
            // end: a number too long for the box must be read from its first digit, as a person
            // reads it.
            edit_.setCursorPosition(0);
        }
    }

  private:
    QLineEdit& edit_;
};

BoxControls::BoxControls(Calculator& calculator, Report report)
    : binding_(calculator, std::move(report)) {}

BoxControls::~BoxControls() = default;

void BoxControls::Attach(Box box, QLineEdit& edit) {
    TipWholeTextWhenClipped(edit);
    auto& view = views_[static_cast<std::size_t>(box)];
    view = std::make_unique<LineEditView>(edit);
    binding_.Attach(box, *view);
}

void BoxControls::BindEdit(Box box, QLineEdit& edit) {
    Attach(box, edit);
    // textEdited comes from the user's edits only: the binding's writes, through setText, never
    // arrive here again.
    connect(&edit, &QLineEdit::textEdited, this,
            [this, box](const QString& text) { binding_.UserEdit(box, text.toStdString()); });
}

void BoxControls::BindQtyCombo(QComboBox& combo) {
    // What is typed stays as typed: no completion from the list, and Enter adds nothing to it.
    combo.setCompleter(nullptr);
    combo.setInsertPolicy(QComboBox::NoInsert);
    QLineEdit& edit = *combo.lineEdit();
    Attach(Box::Qty, edit);
    connect(&edit, &QLineEdit::textEdited, this, [this, &combo](const QString& text) {
        // Qt chooses the list item that matches the typed text when the box loses the focus, as
        // if the user had chosen it; keeping the current item in step with the text makes that a
        // no-op, so typing "5" and leaving the box is one edit, not an edit and a choice.
        // Qt 6.4: a later Qt no longer needs this when, without it, typing a listed quantity and
        // leaving the box still recalculates once (main_window_test checks it).
        const int match = combo.findText(text, Qt::MatchFixedString);
        if (match >= 0 && match != combo.currentIndex()) {
            const QSignalBlocker quiet(combo);
            combo.setCurrentIndex(match);
        }
        binding_.UserEdit(Box::Qty, text.toStdString());
    });
    connect(&combo, &QComboBox::textActivated, this,
            [this](const QString& item) { binding_.ChooseQtyItem(item.toStdString()); });
}

void BoxControls::BindRateKeys(QLineEdit& rateBox) {
    rateBox_ = &rateBox;
    // A press goes to whichever window has the keyboard, a report's as well: only the
    // application sees them all.
    QCoreApplication::instance()->installEventFilter(this);
}

bool BoxControls::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        binding_.KeyPressed(key.key(), key.isAutoRepeat(),
                            QApplication::activeModalWidget() != nullptr);
    } else if (type == QEvent::KeyRelease && watched == rateBox_) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        binding_.KeyReleasedInRateBox(key.key(), key.isAutoRepeat());
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvalin
