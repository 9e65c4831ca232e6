#include "StartupProbe_win.h"

#include <cstdio>
#include <cstdlib>

#include <psapi.h>

namespace corvalin {

namespace {

unsigned long long Ticks(const FILETIME& time) {
    return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace

void NoteFirstPaint(HWND window) {
    static bool noted = false;
    if (noted) return;
    noted = true;
    const char* path = std::getenv("CORVALIN_STARTUP_PROBE");
    if (path == nullptr || *path == '\0') return;
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    FILETIME created{};
    FILETIME unused[3]{};
    GetProcessTimes(GetCurrentProcess(), &created, &unused[0], &unused[1], &unused[2]);
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    K32GetProcessMemoryInfo(GetCurrentProcess(), &memory, sizeof memory);
    if (FILE* out = std::fopen(path, "w")) {
        // FILETIME counts tenths of a microsecond.
        std::fprintf(out, "first-paint-us %llu\npeak-working-set-bytes %llu\n",
                     (Ticks(now) - Ticks(created)) / 10,
                     static_cast<unsigned long long>(memory.PeakWorkingSetSize));
        std::fclose(out);
    }
    PostMessageW(window, WM_CLOSE, 0, 0);
}

}  // namespace corvalin
