#pragma once

#include <exception>
#include <string>

#include <QString>

namespace corvalin {

// The message as the report shows it: a full stop is appended when the last character sorts after
// '.' (so "... value" gains one, while "... value." and "... done!" stay as they are).
std::string WithFullStop(std::string message);

// The caption of every report: the executable's file name without its folder, cut at its first
// '.', the first character as it is and every other one in lower case.
QString ApplicationTitle(const QString& executablePath);

// The one way a failure reaches the user: a modal critical message box with the failure's message
// and a single OK button; returns when the user has pressed OK, or when CloseReportsOnQuit closed it.
void ErrorReport(const std::exception& failure);

// Closes every report that is open, as its OK would, for a program that is ending on a signal:
// nobody may be there to press OK, and the program must not wait. Each one's text goes to standard
// error first, so that a logout never hides a failure.
void CloseReportsOnQuit();

}  // namespace corvalin
