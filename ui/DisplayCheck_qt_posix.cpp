// The display check on Linux and other POSIX systems: the windows need an X or Wayland display,
// or a Qt platform named outright.
#include "DisplayCheck_qt.h"

#include <QtGlobal>

#include "Catalogue.h"

namespace corvalin {

std::optional<std::string> MissingDisplay() {
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        if (!qEnvironmentVariableIsEmpty(name)) return std::nullopt;
    }
    return NeedsDisplay(std::string(Translated("neither DISPLAY nor WAYLAND_DISPLAY is set")));
}

}  // namespace corvalin
