#pragma once

#include <QPoint>

class QPainter;

namespace corvalin {

// A pen that moves from point to point and draws each line up to, but not including, its end
// point, with a solid black pen one pixel wide. A closed outline thus sets every one of its pixels
// exactly once, and a line that ends on another leaves no extra pixel past it.
class PenPath {
  public:
    explicit PenPath(QPainter& painter);

    void MoveTo(QPoint point) { position_ = point; }
    // Exact for horizontal and vertical lines, the only ones this program draws; a slanted line
    // would stop one step short of its end on both axes.
    void LineTo(QPoint point);

  private:
    QPainter& painter_;
    QPoint position_;
};

}  // namespace corvalin
