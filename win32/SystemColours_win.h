#pragma once

#include <windows.h>

namespace corvalin {

// Whether the windows are drawn in the system's colours rather than their designed ones: while
// high contrast is on, which a user turns on because the designed colours are hard for them to
// read. Then the client areas take the face colour, boxes and labels the colours the system gives
// controls, and lines the window text's colour.
bool UsesSystemColours();

// Reads the setting again, after the system said its colours or settings changed; true when it
// changed, and the windows are to be painted again.
bool ReadColourSetting();

// The brush the windows' lines are drawn with: black as designed, the window text's colour in the
// system's colours. Not to be deleted.
HBRUSH LineBrush();

}  // namespace corvalin
