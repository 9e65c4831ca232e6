#pragma once

#include <chrono>
#include <optional>

#include "RateKeeper.h"

namespace corvalin::testing_support {

// A timer that only remembers whether it runs and for how long: a test runs its event itself.
class FakeTimer : public OneShotTimer {
  public:
    void Start(std::chrono::milliseconds after) override { running = after; }
    void Stop() override { running.reset(); }
    std::optional<std::chrono::milliseconds> running;
};

}  // namespace corvalin::testing_support
