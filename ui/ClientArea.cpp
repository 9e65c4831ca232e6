#include "ClientArea.h"

#include <algorithm>

#include <QPainter>
#include <QRect>
#include <QResizeEvent>

namespace corvalin {

void ClientArea::paintEvent(QPaintEvent* /*event*/) {
    if (!paint_) return;
    QPainter painter(this);
    paint_(painter);
}

void ClientArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (resized_) resized_(width());
}

namespace {

int Sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

PenPath::PenPath(QPainter& painter) : painter_(painter) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

void PenPath::LineTo(QPoint point) {
    const QPoint step(Sign(point.x() - position_.x()), Sign(point.y() - position_.y()));
    // A line to the point where the pen stands has no pixels before its end, so it draws nothing.
    if (step != QPoint(0, 0)) {
        // The pixels from the start to the one before the end, whichever way the line runs.
        const QPoint last = point - step;
        const QPoint topLeft(std::min(position_.x(), last.x()), std::min(position_.y(), last.y()));
        const QPoint bottomRight(std::max(position_.x(), last.x()),
                                 std::max(position_.y(), last.y()));
        painter_.fillRect(QRect(topLeft, bottomRight), Qt::black);
    }
    position_ = point;
}

}  // namespace corvalin
