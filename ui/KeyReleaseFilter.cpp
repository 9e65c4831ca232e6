#include "KeyReleaseFilter.h"

#include <utility>

#include <QKeyEvent>

namespace corvalin {

KeyReleaseFilter::KeyReleaseFilter(std::function<void()> onRelease)
    : onRelease_(std::move(onRelease)) {}

bool KeyReleaseFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyRelease &&
        !static_cast<const QKeyEvent*>(event)->isAutoRepeat()) {
        onRelease_();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvalin
