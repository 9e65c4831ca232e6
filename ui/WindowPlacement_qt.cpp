#include "WindowPlacement_qt.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QWidget>

#include <utility>

#include "FittedPosition.h"

namespace corvalin {

namespace {

// A window manager frames a window before it maps it; the window is painted only once mapped,
// and moved or activated only after that, so by any of these its frame is known, if it has one.
bool LearnsOfItsFrame(QEvent::Type type) {
    return type == QEvent::Paint || type == QEvent::Move || type == QEvent::Resize ||
           type == QEvent::WindowActivate;
}

}  // namespace

QWidget* ShownMainWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QMainWindow*>(window) != nullptr && window->isVisible()) return window;
    }
    return nullptr;
}

DesignedPlacement::DesignedPlacement(QWidget& window, QPoint designed)
    : DesignedPlacement(window, designed, nullptr) {}

DesignedPlacement::DesignedPlacement(QWidget& window, QPoint designed,
                                     std::function<const QWidget*()> owner)
    : QObject(&window), window_(window), designed_(designed), owner_(std::move(owner)) {
    window_.move(designed_);
    window_.installEventFilter(this);
}

bool DesignedPlacement::Fit() {
    const QScreen* screen = QGuiApplication::screenAt(designed_);
    if (screen == nullptr) screen = window_.screen();
    if (screen == nullptr) return false;
    // Before the window manager has framed the window, its frame is the window itself.
    const QSize frame = window_.frameGeometry().size();
    const QRect area = screen->availableGeometry();
    const Rect available{area.x(), area.y(), area.width(), area.height()};
    const QWidget* const owner = owner_ ? owner_() : nullptr;
    const QRect over = owner != nullptr ? owner->frameGeometry() : QRect();
    const Point at = owner != nullptr
                         ? CentredOver({over.x(), over.y(), over.width(), over.height()},
                                       {frame.width(), frame.height()}, available)
                         : FittedPosition({designed_.x(), designed_.y()},
                                          {frame.width(), frame.height()}, available);
    const QPoint fitted(at.x, at.y);
    if (fitted == window_.pos()) return false;
    window_.move(fitted);
    return true;
}

bool DesignedPlacement::eventFilter(QObject* watched, QEvent* event) {
    // A window placed over its owner is placed again each time it is shown.
    if (event->type() == QEvent::Hide && owner_) shown_ = settled_ = false;
    if (event->type() == QEvent::Show && !shown_) {
        shown_ = true;
        Fit();
    } else if (shown_ && !settled_ && LearnsOfItsFrame(event->type())) {
        // The window manager frames and places the window in steps of its own; the window has
        // settled once it has its frame and stands where it fits with it.
        const bool framed = window_.frameGeometry() != window_.geometry();
        settled_ = !Fit() && framed;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvalin
