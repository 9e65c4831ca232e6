#pragma once

#include <exception>

#include "ReportText.h"

namespace corvalin {

// The one way a failure reaches the user: a modal critical message box with the failure's message
// and a single OK button; returns when the user has pressed OK, or when CloseReportsOnQuit closed
// it.
void ErrorReport(const std::exception& failure);

// Closes every report that is open, as its OK would, for a program that is ending on a signal:
// nobody may be there to press OK, and the program must not wait. Each one's text goes to standard
// error first, so that a logout never hides a failure.
void CloseReportsOnQuit();

// A failure as one line on standard error, worded as the error report words it: for the ways out
// on which nobody may be there to close a box.
void ReportOnStandardError(const std::exception& failure);

}  // namespace corvalin
