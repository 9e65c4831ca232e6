#pragma once

#include <windows.h>

namespace corvalin {

// The start-up measurement mode that the benchmark (bench/windows_startup.py) starts a program in:
// with CORVALIN_STARTUP_PROBE naming a file, the window's first paint writes there the time from
// the process's creation to the end of that paint and the process's peak working set, and closes
// the window. Otherwise nothing happens. Shared with the bare window the figures are measured
// against. The time the process took to reach its entry point (NoteEntry), which wine's loading
// of the process spreads over tens of milliseconds from one start to the next, goes there too, so
// that the program's own work can be told from the loader's.
void NoteFirstPaint(HWND window);
// Called first thing in WinMain.
void NoteEntry();

}  // namespace corvalin
