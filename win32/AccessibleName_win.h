#pragma once

#include <string>

#include <windows.h>

namespace corvalin {

// The name a screen reader reads for `control`, set where the control's own text is not its name:
// an edit box's text is its value, and the label beside it may be only part of its name. Given
// both ways a screen reader may ask: as the control's annotation, which the system's own UI
// Automation and MSAA objects take, and by ShownWithName below.
void NameForScreenReaders(HWND control, const std::wstring& name);

// The answer to WM_GETOBJECT (`wParam`, `lParam`) for `control`, when it asks for the control's
// MSAA object: the system's own object for the control, with `name` in place of the one it would
// find itself (a system without annotations, such as wine, would take the label's text or the
// box's value). 0 for any other object, which the system then answers.
LRESULT ShownWithName(HWND control, WPARAM wParam, LPARAM lParam, const std::wstring& name);

}  // namespace corvalin
