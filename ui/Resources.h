#pragma once

#include <QIcon>

namespace corvalin {

// Makes the pictures compiled into this library (the logo, the program icon) available under
// ":/"; a static library's resources are not registered on their own. Safe to call again.
void InitResources();

// The program icon, in the sizes a desktop shows.
QIcon ProgramIcon();

}  // namespace corvalin
