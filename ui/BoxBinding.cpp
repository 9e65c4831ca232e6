#include "BoxBinding.h"

#include <algorithm>
#include <utility>

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

#include "Dispatch.h"
#include "ReadableBox.h"

namespace corvalin {

namespace {

std::size_t Index(Box box) {
    return static_cast<std::size_t>(box);
}

}  // namespace

BoxBinding::BoxBinding(Calculator& calculator, Report report)
    : calculator_(calculator), report_(std::move(report)) {
    calculator_.SetBoxWritten([this](Box box, const std::string& text) { Show(box, text); });
}

template <class Event>
void BoxBinding::Dispatch(Event&& event) {
    RunGuarded(std::forward<Event>(event), report_);
}

void BoxBinding::Attach(Box box, QLineEdit& edit) {
    shownIn_[Index(box)] = &edit;
    TipWholeTextWhenClipped(edit);
    edit.setText(QString::fromStdString(calculator_.Text(box)));
}

void BoxBinding::BindEdit(Box box, QLineEdit& edit) {
    Attach(box, edit);
    // textEdited comes from the user's edits only: the writes below, through setText, never
    // arrive here again.
    connect(&edit, &QLineEdit::textEdited, this, [this, box](const QString& text) {
        Dispatch([&] { calculator_.UserEdit(box, text.toStdString()); });
    });
}

void BoxBinding::BindQtyCombo(QComboBox& combo) {
    // What is typed stays as typed: no completion from the list, and Enter adds nothing to it.
    combo.setCompleter(nullptr);
    combo.setInsertPolicy(QComboBox::NoInsert);
    QLineEdit& edit = *combo.lineEdit();
    Attach(Box::Qty, edit);
    connect(&edit, &QLineEdit::textEdited, this, [this, &combo](const QString& text) {
        // Qt chooses the list item that matches the typed text when the box loses the focus, as
        // if the user had chosen it; keeping the current item in step with the text makes that a
        // no-op, so typing "5" and leaving the box is one edit, not an edit and a choice.
        const int match = combo.findText(text, Qt::MatchFixedString);
        if (match >= 0 && match != combo.currentIndex()) {
            const QSignalBlocker quiet(combo);
            combo.setCurrentIndex(match);
        }
        Dispatch([&] { calculator_.UserEdit(Box::Qty, text.toStdString()); });
    });
    connect(&combo, &QComboBox::textActivated, this, [this](const QString& item) {
        Dispatch([&] { calculator_.ChooseQtyItem(item.toStdString()); });
    });
}

void BoxBinding::Show(Box box, const std::string& text) {
    QLineEdit* const edit = shownIn_[Index(box)];
    if (edit == nullptr) return;
    const QString shown = QString::fromStdString(text);
    if (edit->text() == shown) return;
    // A box the user is typing in may have its text filtered under the cursor: the cursor keeps its
    // distance from the end, so "1x|2" filtered to "1|2" leaves it after the '1'.
    const bool typing = edit->hasFocus() && !edit->isReadOnly();
    const qsizetype fromEnd = edit->text().size() - edit->cursorPosition();
    edit->setText(shown);
    if (typing) {
        edit->setCursorPosition(static_cast<int>(std::max<qsizetype>(0, shown.size() - fromEnd)));
    } else {
        // A box shows the part of its text around the cursor, which setText leaves at the end: a
        // number too long for the box must be read from its first digit, as a person reads it.
        edit->setCursorPosition(0);
    }
}

}  // namespace corvalin
