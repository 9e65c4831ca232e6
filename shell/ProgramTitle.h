#pragma once

#include <string>

#include "Version.h"

// The program's name as its windows show it, from the project version, so that the windows and
// the build cannot disagree.
namespace corvalin {

// "Corvalin - v<major>.<minor>": the main window's caption and the About box's title line.
inline std::string ProgramTitle() {
    return std::string("Corvalin - v") + kVersionNumber;
}

// "Version <major>.<minor>": the About box's version line.
inline std::string VersionLine() {
    return std::string("Version ") + kVersionNumber;
}

}  // namespace corvalin
