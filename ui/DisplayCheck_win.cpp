// The display check on Windows: a program started in a user's session always has the desktop to
// show its windows on.
#include "DisplayCheck.h"

namespace corvalin {

std::optional<std::string> MissingDisplay() {
    return std::nullopt;
}

}  // namespace corvalin
