#pragma once

#include <array>
#include <string>

#include <QObject>

#include "Calculator.h"

class QComboBox;
class QLineEdit;

namespace corvalin {

// Binds the calculator's boxes to the controls that show them. The calculator keeps the texts; a
// control only mirrors its box. The user's edits go into the calculator as its events; the
// calculator's own writes come back into the controls without re-entering it, so each write runs
// its handler exactly once, inside the write, as the box contract asks.
class BoxBinding : public QObject {
  public:
    BoxBinding(Calculator& calculator, Report report);

    // A typed, pasted, cut or undone edit of the box is one user edit.
    void BindEdit(Box box, QLineEdit& edit);
    // The quantity's editable drop-down: its typed edits are user edits, a choice from its list
    // (by the popup, the arrow keys or the wheel) is the choice of a list item.
    void BindQtyCombo(QComboBox& combo);

  private:
    void Attach(Box box, QLineEdit& edit);
    void Show(Box box, const std::string& text);
    template <class Event>
    void Dispatch(Event&& event);

    Calculator& calculator_;
    Report report_;
    std::array<QLineEdit*, kBoxCount> shownIn_{};
};

}  // namespace corvalin
