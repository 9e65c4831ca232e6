#pragma once

#include <chrono>

#include <windows.h>

#include "RateKeeper.h"

namespace corvalin {

// A one-shot timer of a window: WM_TIMER with `id` reaches the window when the time has passed,
// and the window stops it (or starts it again) there.
class WindowTimer : public OneShotTimer {
  public:
    explicit WindowTimer(UINT_PTR id) noexcept : id_(id) {}
    // The window the timer's message goes to; before it is set, the timer does nothing.
    void SetWindow(HWND window) noexcept { window_ = window; }
    UINT_PTR Id() const noexcept { return id_; }

    void Start(std::chrono::milliseconds after) override {
        if (window_ != nullptr) SetTimer(window_, id_, static_cast<UINT>(after.count()), nullptr);
    }
    void Stop() override {
        if (window_ != nullptr) KillTimer(window_, id_);
    }

  private:
    HWND window_ = nullptr;
    UINT_PTR id_;
};

}  // namespace corvalin
