#include "ClientArea_qt.h"

#include <algorithm>
#include <utility>

#include <QPainter>
#include <QRectF>
#include <QResizeEvent>
#include <QTransform>

namespace corvalin {

void ClientArea::paintEvent(QPaintEvent* /*event*/) {
    if (!paint_) return;
    QPainter painter(this);
    paint_(painter);
}

void ClientArea::KeepPlaced(Placement placement) {
    placement_ = std::move(placement);
    placed_.clear();
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QRect at = control->geometry();
        placed_.push_back({control, {at.x(), at.y(), at.width(), at.height()}});
    }
}

void ClientArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!placement_) return;
    for (const Placed& placed : placed_) {
        const Rect at = placement_(*placed.control, placed.atFirst, width());
        placed.control->setGeometry(at.x, at.y, at.width, at.height);
    }
}

PenPath::DeviceAxis::DeviceAxis(qreal scale, qreal offset)
    : scale_(scale), offset_(offset), lineWidth_(std::max(1, qRound(scale))) {}

std::pair<qreal, qreal> PenPath::DeviceAxis::Span(int from, int to) const {
    const auto snapped = [this](int windowPixel) { return qRound(windowPixel * scale_ + offset_); };
    // A window pixel of a line covers lineWidth_ device pixels from the one nearest to where it
    // starts. Across the line, that is all; along it, the line runs from its start's pixel up to
    // its end's pixel, whichever way it runs.
    int first = snapped(from);
    int last = first + lineWidth_;
    if (to > from) {
        last = snapped(to);
    } else if (to < from) {
        first = snapped(to) + lineWidth_;
    }
    const auto window = [this](int device) { return (device - offset_) / scale_; };
    return {window(first), window(last)};
}

PenPath::PenPath(QPainter& painter)
    : painter_(painter),
      x_(painter.deviceTransform().m11(), painter.deviceTransform().dx()),
      y_(painter.deviceTransform().m22(), painter.deviceTransform().dy()) {
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

void PenPath::LineTo(QPoint point) {
    // A line to the point where the pen stands has no pixels before its end, so it draws nothing.
    if (point != position_) {
        const auto [left, right] = x_.Span(position_.x(), point.x());
        const auto [top, bottom] = y_.Span(position_.y(), point.y());
        // Its edges fall on whole device pixels, which an aliased fill keeps exactly.
        painter_.fillRect(QRectF(QPointF(left, top), QPointF(right, bottom)), Qt::black);
    }
    position_ = point;
}

}  // namespace corvalin
