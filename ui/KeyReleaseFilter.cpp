#include "KeyReleaseFilter.h"

#include <utility>

#include <QApplication>
#include <QKeyEvent>

namespace corvalin {

KeyReleaseFilter::KeyReleaseFilter(std::function<void()> onRelease)
    : onRelease_(std::move(onRelease)) {}

void KeyReleaseFilter::Watch(QObject& widget) {
    watched_ = &widget;
    // A press goes to whichever window has the keyboard, a report's as well: only the
    // application sees them all.
    QCoreApplication::instance()->installEventFilter(this);
}

bool KeyReleaseFilter::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::KeyRelease) {
        return QObject::eventFilter(watched, event);
    }
    const auto& key = static_cast<const QKeyEvent&>(*event);
    if (key.isAutoRepeat()) return QObject::eventFilter(watched, event);
    if (type == QEvent::KeyPress) {
        // A press passes the application's filter once for every widget it is offered to; the
        // answer is the same each time.
        if (QApplication::activeModalWidget() != nullptr) {
            pressedUnderReport_.insert(key.key());
        } else {
            pressedUnderReport_.erase(key.key());
        }
    } else if (watched == watched_) {
        if (pressedUnderReport_.erase(key.key()) == 0) onRelease_();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvalin
