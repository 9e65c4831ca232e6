/*
 * Filters a control's events so that, without focus, wheel turns go to its parent.
 */
#include "FocusedWheel.h"

#include <QEvent>
#include <QWidget>

namespace corvalin {

FocusedWheel::FocusedWheel(QWidget& control) : QObject(&control), control_(control) {
    // Qt would focus a WheelFocus control before the filter sees the wheel.
    if (control_.focusPolicy() == Qt::WheelFocus) control_.setFocusPolicy(Qt::StrongFocus);
    control_.installEventFilter(this);
}

bool FocusedWheel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel && !control_.hasFocus()) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvalin
