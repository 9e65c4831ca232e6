#pragma once

#include <optional>
#include <string>

namespace corvalin {

// Why the windows cannot be shown, when the environment names no display and no Qt platform.
std::optional<std::string> MissingDisplay();

// While it lives, a failure of Qt to start its platform (a display that is named but cannot be
// opened) ends the process with one line and exit code 1 instead of Qt's abort; Qt's other
// messages of that time are held back and printed once the platform has started.
class PlatformStartGuard {
  public:
    PlatformStartGuard();
    ~PlatformStartGuard();

    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

}  // namespace corvalin
