#include "StartupProbe_qt.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

namespace corvalin {
namespace {

class FirstPaintProbe : public QObject {
  public:
    FirstPaintProbe(QWidget& window, long long startedAtNs)
        : QObject(&window), startedAtNs_(startedAtNs) {
        window.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // steady_clock is CLOCK_MONOTONIC here, the clock the launcher read.
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            const long long elapsed =
                std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - startedAtNs_;
            std::printf("first-paint-ns %lld\n", elapsed);
            std::fflush(stdout);
            // Let this paint finish and reach the screen before the loop ends.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    long long startedAtNs_;
    bool seen_ = false;
};

}  // namespace

void InstallStartupProbe(QWidget& window) {
    const char* startedAt = std::getenv("CORVALIN_STARTUP_PROBE");
    if (startedAt == nullptr || *startedAt == '\0') return;
    new FirstPaintProbe(window, std::stoll(startedAt));  // owned by the window
}

}  // namespace corvalin
