#pragma once

#include <exception>

#include <windows.h>

namespace corvalin {

// The one way a failure reaches the user: the system's modal message box with the error icon, the
// failure's message as its text, the program's title as its caption and a single OK button. It
// opens centred over the main window (SetReportOwner) and returns when the user has closed it, by
// OK, Enter, Escape or Space.
void ErrorReport(const std::exception& failure);

// The window reports open over; none until the main window exists.
void SetReportOwner(HWND owner);

// Whether a report is open now: keys pressed then belong to it.
bool ReportIsOpen();

}  // namespace corvalin
