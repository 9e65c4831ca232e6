#pragma once

#include <exception>
#include <functional>

#include "Errors.h"

namespace corvalin {

// Where a failure goes once it is caught: in the program, the modal error report.
using Report = std::function<void(const std::exception&)>;

// Runs one event handler the way the event loop must: a failure ends the handler and is reported
// here, where the handler was entered, and nothing escapes to the caller. A handler entered by a
// write into a box is run through this too, so the handler that wrote goes on with its next step.
template <class Handler>
void RunGuarded(Handler&& handler, const Report& report) noexcept {
    try {
        std::forward<Handler>(handler)();
    } catch (const std::exception& failure) {
        report(failure);
    } catch (...) {
        report(Exception("Unknown failure"));
    }
}

}  // namespace corvalin
