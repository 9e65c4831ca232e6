#pragma once

#include <functional>
#include <utility>
#include <vector>

#include <QPoint>
#include <QWidget>

#include "FittedPosition.h"

class QPainter;

namespace corvalin {

// The client area of a window that draws on itself: each paint hands a painter to the window.
class ClientArea : public QWidget {
  public:
    using QWidget::QWidget;

    void SetPaint(std::function<void(QPainter&)> paint) { paint_ = std::move(paint); }
    // Where a control of the area stands in an area `width` wide, given where it stood when the
    // area began to keep its controls placed.
    using Placement = std::function<Rect(const QWidget& control, const Rect& atFirst, int width)>;
    // From now on, whenever the area's size changes, each of its controls is placed by
    // `placement`, from where it stands now.
    void KeepPlaced(Placement placement);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    struct Placed {
        QWidget* control;
        Rect atFirst;
    };
    std::function<void(QPainter&)> paint_;
    Placement placement_;
    std::vector<Placed> placed_;
};

// A pen that moves from point to point and draws each line up to, but not including, its end
// point, one pixel of the window wide, in black. A closed outline thus sets every one of its
// pixels exactly once, and a line that ends on another leaves no extra pixel past it.
//
// On a screen that draws a window pixel as several device pixels (1.25, 1.5, 2 ...), each line is
// as many whole device pixels wide as the scale rounds to, at least one, and starts at the device
// pixel nearest to where its window pixel starts. A window pixel covers 1 device pixel here and 2
// there at 1.25 or 1.5; filled as such, lines would be as uneven. Lines that meet still meet at
// the corners, each line running up to where the next one starts on the device grid.
class PenPath {
  public:
    explicit PenPath(QPainter& painter);

    void MoveTo(QPoint point) { position_ = point; }
    // Exact for horizontal and vertical lines, the only ones this program draws; a slanted line
    // is drawn as the rectangle its two ends span.
    void LineTo(QPoint point);

  private:
    // One axis of the painter's device pixels, in window pixels.
    class DeviceAxis {
      public:
        DeviceAxis(qreal scale, qreal offset);
        // Where a line from `from` to `to` (window pixels on this axis) starts and ends on it, in
        // window pixels that fall on whole device pixels; across a line, from == to.
        std::pair<qreal, qreal> Span(int from, int to) const;

      private:
        qreal scale_;
        qreal offset_;
        int lineWidth_;
    };

    QPainter& painter_;
    DeviceAxis x_;
    DeviceAxis y_;
    QPoint position_;
};

}  // namespace corvalin
