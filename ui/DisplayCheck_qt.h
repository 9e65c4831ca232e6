#pragma once

#include <optional>
#include <string>

namespace corvalin {

// The line about a missing display, in the language in use: "Corvalin needs a graphical display:
// <causes>.", the causes given in that language too.
std::string NeedsDisplay(const std::string& causes);

// Why the windows cannot be shown, when the environment names no display and no Qt platform.
// The environment is POSIX's: DisplayCheck_qt_posix.cpp.
std::optional<std::string> MissingDisplay();

// Qt 6.4: a failure to start the platform aborts the process after several lines; a later Qt no
// longer needs this guard when it exits with one line of its own and a failing code.
// While it lives, a failure of Qt to start its platform ends the process with one line and exit
// code 1 instead of Qt's abort. The line names the cause Qt gave for each platform it tried: a
// display that is named but cannot be opened (X or Wayland), no X display named, or a platform
// plugin that is not installed. Qt's other messages of that time are held back and printed once the
// platform has started.
class PlatformStartGuard {
  public:
    PlatformStartGuard();
    ~PlatformStartGuard();

    PlatformStartGuard(const PlatformStartGuard&) = delete;
    PlatformStartGuard& operator=(const PlatformStartGuard&) = delete;
};

}  // namespace corvalin
