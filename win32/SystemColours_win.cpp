#include "SystemColours_win.h"

#include <utility>

namespace corvalin {

namespace {

bool HighContrastOn() {
    HIGHCONTRASTW setting{};
    setting.cbSize = sizeof setting;
    return SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof setting, &setting, 0) != FALSE &&
           (setting.dwFlags & HCF_HIGHCONTRASTON) != 0;
}

// Read once at the first paint and again at each change: it is asked at every control's paint.
bool& Current() {
    static bool current = HighContrastOn();
    return current;
}

}  // namespace

bool UsesSystemColours() {
    return Current();
}

bool ReadColourSetting() {
    const bool now = HighContrastOn();
    return std::exchange(Current(), now) != now;
}

HBRUSH LineBrush() {
    return UsesSystemColours() ? GetSysColorBrush(COLOR_WINDOWTEXT)
                               : static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
}

}  // namespace corvalin
