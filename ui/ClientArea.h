#pragma once

#include <functional>
#include <utility>

#include <QWidget>

class QPainter;

namespace corvalin {

// The client area of a window that draws on itself: each paint hands a painter to the window.
class ClientArea : public QWidget {
  public:
    using QWidget::QWidget;

    void SetPaint(std::function<void(QPainter&)> paint) { paint_ = std::move(paint); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void(QPainter&)> paint_;
};

}  // namespace corvalin
