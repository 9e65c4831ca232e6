/*
 * Times the process's start in FILETIME ticks and writes the figures as text. NoteEntry leaves its
 * time in a static that NoteFirstPaint reads, so it must run first, or entry-us is 0.
 */
#include "StartupProbe_win.h"

#include <cstdio>
#include <cstdlib>

#include <psapi.h>

namespace corvalin {

namespace {

unsigned long long Ticks(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Tenths of a microsecond since the process was created.
unsigned long long SinceCreation() {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    FILETIME created{};
    FILETIME unused[3]{};
    GetProcessTimes(GetCurrentProcess(), &created, &unused[0], &unused[1], &unused[2]);
    return Ticks(now) - Ticks(created);
}

unsigned long long entered = 0;

}  // namespace

void NoteFirstPaint(HWND window) {
    // Set before the variable is looked up, so later paints return at once whether or not
    // measuring is on.
    static bool noted = false;
    if (noted) return;
    noted = true;
    const char* path = std::getenv("CORVALIN_STARTUP_PROBE");
    if (path == nullptr || *path == '\0') return;
    // Taken before the memory query and the file's opening, to keep their cost out of the figure.
    const unsigned long long painted = SinceCreation();
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    if (FILE* out = std::fopen(path, "w")) {
        // FILETIME counts tenths of a microsecond.
        std::fprintf(out, "first-paint-us %llu\nentry-us %llu\npeak-working-set-bytes %llu\n",
                     painted / 10, entered / 10,
                     static_cast<unsigned long long>(memory.PeakWorkingSetSize));
        std::fclose(out);
    }
    // Posted rather than sent, so the current paint returns before the window closes.
    PostMessageW(window, WM_CLOSE, 0, 0);
}

void NoteEntry() {
    if (std::getenv("CORVALIN_STARTUP_PROBE") != nullptr) entered = SinceCreation();
}

}  // namespace corvalin
