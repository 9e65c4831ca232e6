#pragma once

#include <exception>

#include "ReportText.h"

namespace corvalin {

// The one way a failure reaches the user: a modal critical message box with the failure's message
// and a single OK button; returns when the user has pressed OK.
void ErrorReport(const std::exception& failure);

}  // namespace corvalin
