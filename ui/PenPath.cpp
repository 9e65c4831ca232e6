#include "PenPath.h"

#include <QPainter>
#include <QPen>

namespace corvalin {

namespace {

int Sign(int value) {
    return (value > 0) - (value < 0);
}

}  // namespace

PenPath::PenPath(QPainter& painter) : painter_(painter) {
    QPen pen(Qt::black);
    pen.setWidth(1);
    pen.setCosmetic(true);
    // A square-capped cosmetic line sets both of its end pixels, whichever way it runs; the line
    // is therefore drawn to the pixel before its end. (A flat cap would not do: Qt leaves out the
    // pixel with the larger coordinate, the start pixel of a line drawn leftwards or upwards.)
    pen.setCapStyle(Qt::SquareCap);
    painter_.setPen(pen);
    painter_.setRenderHint(QPainter::Antialiasing, false);
}

void PenPath::LineTo(QPoint point) {
    const QPoint step(Sign(point.x() - position_.x()), Sign(point.y() - position_.y()));
    // A line to the point where the pen stands has no pixels before its end, so it draws nothing.
    if (step != QPoint(0, 0)) painter_.drawLine(position_, point - step);
    position_ = point;
}

}  // namespace corvalin
