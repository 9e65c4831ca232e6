#include "ClientArea.h"

#include <QPainter>

namespace corvalin {

void ClientArea::paintEvent(QPaintEvent* /*event*/) {
    if (!paint_) return;
    QPainter painter(this);
    paint_(painter);
}

}  // namespace corvalin
