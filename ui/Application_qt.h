#pragma once

#include <QIcon>

namespace corvalin {

// What every window needs of the application before the first one is made, run once from the
// program's main and from the widget tests' main: the font substitutes, the pictures compiled
// into this library (a static library's resources are not registered on their own), and the
// screen reader's interfaces. Safe to call again.
void SetUpApplication();

// The program icon, in the sizes a desktop shows.
QIcon ProgramIcon();

}  // namespace corvalin
