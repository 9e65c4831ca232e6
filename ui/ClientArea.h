#pragma once

#include <functional>
#include <utility>

#include <QPoint>
#include <QWidget>

class QPainter;

namespace corvalin {

// The client area of a window that draws on itself: each paint hands a painter to the window.
class ClientArea : public QWidget {
  public:
    using QWidget::QWidget;

    void SetPaint(std::function<void(QPainter&)> paint) { paint_ = std::move(paint); }
    // Called with the new width whenever the area changes its size.
    void SetResize(std::function<void(int)> resized) { resized_ = std::move(resized); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::function<void(QPainter&)> paint_;
    std::function<void(int)> resized_;
};

// A pen that moves from point to point and draws each line up to, but not including, its end
// point, one pixel of the window wide, in black. A closed outline thus sets every one of its
// pixels exactly once, and a line that ends on another leaves no extra pixel past it.
//
// Each line fills the window pixels it covers as a rectangle, rather than stroking a hairline:
// on a screen that draws a window pixel as several device pixels (1.25, 1.5, 2 ...), rectangles
// that share an edge share it exactly, so the lines meet at the corners at every scale.
class PenPath {
  public:
    explicit PenPath(QPainter& painter);

    void MoveTo(QPoint point) { position_ = point; }
    // Exact for horizontal and vertical lines, the only ones this program draws; a slanted line
    // is drawn as the rectangle its two ends span.
    void LineTo(QPoint point);

  private:
    QPainter& painter_;
    QPoint position_;
};

}  // namespace corvalin
