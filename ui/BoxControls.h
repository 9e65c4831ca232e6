#pragma once

#include <array>
#include <memory>

#include <QObject>

#include "BoxBinding.h"
#include "Calculator.h"

class QComboBox;
class QLineEdit;

namespace corvalin {

// The Qt half of the boxes' binding (BoxBinding): the line edits that show the calculator's
// boxes, their edits and the quantity list's choices, and the key releases of the rate box.
class BoxControls : public QObject {
  public:
    BoxControls(Calculator& calculator, Report report);
    ~BoxControls() override;

    // A typed, pasted, cut or undone edit of the box is one user edit.
    void BindEdit(Box box, QLineEdit& edit);
    // The quantity's editable drop-down: its typed edits are user edits, a choice from its list
    // (by the popup, the arrow keys or the wheel) is the choice of a list item.
    void BindQtyCombo(QComboBox& combo);
    // Every key released in the rate box is its key-up; watches every press in the application.
    void BindRateKeys(QLineEdit& rateBox);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class LineEditView;
    void Attach(Box box, QLineEdit& edit);

    BoxBinding binding_;
    std::array<std::unique_ptr<LineEditView>, kBoxCount> views_;
    QObject* rateBox_ = nullptr;
};

}  // namespace corvalin
