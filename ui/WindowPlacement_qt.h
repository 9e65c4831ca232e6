#pragma once

#include <functional>

#include <QObject>
#include <QPoint>

class QWidget;

namespace corvalin {

// The program's main window while it is shown, or nullptr: what reports and the About box open
// over.
QWidget* ShownMainWindow();

// Opens `window` at its designed position, kept within the available area of the screen it opens
// on. The position is fitted when the window is first shown, and again as the window manager
// frames and places it, until it stands where it fits with its frame; the user moves it freely
// after that.
class DesignedPlacement : public QObject {
  public:
    DesignedPlacement(QWidget& window, QPoint designed);
    // Opens `window` centred over the window `owner` gives each time it is shown (CentredOver),
    // or at `designed` while there is none.
    DesignedPlacement(QWidget& window, QPoint designed, std::function<const QWidget*()> owner);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Moves the window where it fits; whether it had to.
    bool Fit();

    QWidget& window_;
    QPoint designed_;
    std::function<const QWidget*()> owner_;
    bool shown_ = false;
    bool settled_ = false;
};

}  // namespace corvalin
