#pragma once

#include <QObject>

class QWidget;

namespace corvalin {

// The mouse wheel changes `control` only while it has the keyboard focus, so that scrolling over
// a window does not change a value in passing; without the focus, the wheel neither changes it
// nor gives it the focus.
class FocusedWheel : public QObject {
  public:
    explicit FocusedWheel(QWidget& control);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget& control_;
};

}  // namespace corvalin
