#pragma once

class QWidget;

namespace corvalin {

// The start-up measurement mode. When CORVALIN_STARTUP_PROBE holds a steady-clock time in
// nanoseconds (bench/startup.py sets it just before it starts the program), the first paint of
// `window` prints "first-paint-ns <elapsed since then>" to standard output and ends the event loop.
// Without the variable it does nothing, so the program otherwise runs exactly as a user starts it.
void InstallStartupProbe(QWidget& window);

}  // namespace corvalin
