/*
 * Keeps two key sets: one decides whether a release counts, the other whether one is still
 * awaited.
 */
#include "KeyReleaseRule.h"

namespace corvalin {

void KeyReleaseRule::Pressed(int key, bool autoRepeat, bool reportOpen, bool inRateBox) {
    if (autoRepeat) return;
    if (inRateBox) held_.insert(key);
    if (reportOpen) {
        pressedUnderReport_.insert(key);
    } else {
        // Clears a mark left when the earlier release went elsewhere, since ReleasedElsewhere
        // keeps it.
        pressedUnderReport_.erase(key);
    }
}

bool KeyReleaseRule::Released(int key, bool autoRepeat) {
    if (autoRepeat) return false;
    held_.erase(key);
    return pressedUnderReport_.erase(key) == 0;
}

void KeyReleaseRule::ReleasedElsewhere(int key, bool autoRepeat) {
    if (!autoRepeat) held_.erase(key);
}

}  // namespace corvalin
