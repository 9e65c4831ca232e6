#pragma once

namespace corvalin {

// The rate file is kept in the working folder. A program started from its own folder (a
// double-click on corvalin.exe in Explorer, or a shortcut made to it without a "Start in") would
// keep it beside the program, in Program Files, which a user can't write and the uninstall would
// leave behind: then the working folder becomes the user's profile folder, where the Start menu's
// shortcut starts the program. Any other working folder is left as it is. Called before the main
// window is made.
void LeaveProgramFolder();

}  // namespace corvalin
