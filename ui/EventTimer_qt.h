#pragma once

#include <chrono>
#include <functional>
#include <utility>

#include <QTimer>

#include "RateKeeper.h"

namespace corvalin {

// A one-shot timer of the event loop that runs `event` when its time has passed.
class EventTimer : public OneShotTimer {
  public:
    explicit EventTimer(std::function<void()> event) {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(event));
    }
    void Start(std::chrono::milliseconds after) override { timer_.start(after); }
    void Stop() override { timer_.stop(); }

  private:
    QTimer timer_;
};

}  // namespace corvalin
