#pragma once

#include <string>

#include "Catalogue.h"
#include "Version.h"
#include "Wording.h"

// The program's name as its windows show it, from the project version, so that the windows and
// the build cannot disagree.
namespace corvalin {

// "Corvalin - v<major>.<minor>": the main window's caption and the About box's title line.
inline std::string ProgramTitle() {
    return Filled(Translated("Corvalin - v%1"), {std::string_view(kVersionNumber)});
}

// "Version <major>.<minor>": the About box's version line.
inline std::string VersionLine() {
    return Filled(Translated("Version %1"), {std::string_view(kVersionNumber)});
}

}  // namespace corvalin
