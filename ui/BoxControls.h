#pragma once

#include <array>
#include <memory>
#include <optional>

#include <QObject>

#include "BoxBinding.h"
#include "Calculator.h"

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QString;

namespace corvalin {

// The Qt half of the boxes' binding (BoxBinding): the line edits that show the calculator's
// boxes, their edits and the quantity list's choices, and the key releases of the rate box.
//
// Text that arrives in an editable box at once goes to the binding as such (BoxBinding::Arrive),
// to be read as an amount before the filter: a paste by the keyboard (Ctrl+V, Shift+Insert), the
// context menu or the middle button, a drop from elsewhere, an input method's commit of more than
// one character, and an insert or replacement by assistive technology. Keys typed one at a time,
// cuts, deletions and undos are user edits as they are. An Alt combination never types into a
// box: it belongs to the menu bar.
class BoxControls : public QObject {
  public:
    explicit BoxControls(BoxBinding& binding);
    ~BoxControls() override;

    // A typed, cut or undone edit of the box is one user edit; a paste, a drop, an input
    // method's commit and an accessibility insert arrive at once.
    void BindEdit(Box box, QLineEdit& edit);
    // The quantity's editable drop-down: its typed edits are user edits, a choice from its list
    // (by the popup or the wheel of a box that has the focus) is the choice of a list item, and
    // Up and Down step through the list (BoxBinding::StepQty). Returns its list, for the binding
    // to keep in step with the text.
    QtyListView& BindQtyCombo(QComboBox& combo);
    // Every key released in the rate box is its key-up; watches every press in the application.
    void BindRateKeys(QLineEdit& rateBox);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class LineEditView;
    class ComboListView;
    void Attach(Box box, QLineEdit& edit);
    // Text that arrives at once in place of the characters from `start` to `end`; an empty text
    // deletes them, as an edit.
    void Replace(Box box, QLineEdit& edit, int start, int end, const QString& text,
                 ArrivalFrom from);
    // The selection, or the cursor where there is none, as the range a paste replaces.
    void ReplaceSelection(Box box, const QString& text, ArrivalFrom from);
    // A key that types `key.text()`: whether the binding had it typed otherwise or not at all.
    bool Typed(Box box, QLineEdit& edit, const QKeyEvent& key);
    // Whether `event` on `edit` was an arrival and has been dealt with.
    bool Arrival(Box box, QLineEdit& edit, QEvent& event);
    std::optional<Box> EditableBoxOf(QObject* object) const;
    // The box of a control (the drop-down or its edit field for the quantity), and its edit field.
    std::optional<Box> BoxOf(QObject* object) const;
    QLineEdit* BoxEditOf(QObject* object) const;
    void OpenContextMenu(QLineEdit& edit);

    BoxBinding& binding_;
    std::array<std::unique_ptr<LineEditView>, kBoxCount> views_;
    std::array<QLineEdit*, kBoxCount> edits_{};
    std::array<QLineEdit*, kBoxCount> editable_{};
    QObject* rateBox_ = nullptr;
    QComboBox* qtyCombo_ = nullptr;
    std::unique_ptr<ComboListView> qtyList_;
};

}  // namespace corvalin
