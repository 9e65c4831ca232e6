#pragma once

#include <exception>

namespace corvalin {

// The report of a failure while Windows ends the session: no window may wait for the user then
// (the shutdown screen would kill the program behind it, unseen), so the failure's sentence goes
// to the Application event log under the source "Corvalin", where the user or an administrator
// finds it in the Event Viewer.
void EventLogReport(const std::exception& failure);

}  // namespace corvalin
