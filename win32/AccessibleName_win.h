#pragma once

#include <string>

#include <windows.h>

namespace corvalin {

// The name a screen reader reads for `control` (MSAA and UI Automation), set where the control's
// own text is not its name: an edit box's text is its value, not its name. Where the system
// cannot take a name, the control keeps the one a screen reader finds itself, the text of the
// label made just before it.
void NameForScreenReaders(HWND control, const std::wstring& name);

}  // namespace corvalin
