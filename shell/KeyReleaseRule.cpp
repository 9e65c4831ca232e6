#include "KeyReleaseRule.h"

namespace corvalin {

void KeyReleaseRule::Pressed(int key, bool autoRepeat, bool reportOpen) {
    if (autoRepeat) return;
    if (reportOpen) {
        pressedUnderReport_.insert(key);
    } else {
        pressedUnderReport_.erase(key);
    }
}

bool KeyReleaseRule::Released(int key, bool autoRepeat) {
    if (autoRepeat) return false;
    return pressedUnderReport_.erase(key) == 0;
}

}  // namespace corvalin
