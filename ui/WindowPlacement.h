#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace corvalin {

// Where a window of `frame` size goes that is designed to open at `designed`: there, when it fits
// into the `available` area of its screen; otherwise moved just enough to fit, and, when it is
// larger than the area, with its top left corner in the area's.
QPoint FittedPosition(QPoint designed, QSize frame, const QRect& available);

// Opens `window` at its designed position, kept within the available area of the screen it opens
// on. The position is fitted when the window is first shown, and again as the window manager
// frames and places it, until it stands where it fits with its frame; the user moves it freely
// after that.
class DesignedPlacement : public QObject {
  public:
    DesignedPlacement(QWidget& window, QPoint designed);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Moves the window where it fits; whether it had to.
    bool Fit();

    QWidget& window_;
    QPoint designed_;
    bool shown_ = false;
    bool settled_ = false;
};

}  // namespace corvalin
