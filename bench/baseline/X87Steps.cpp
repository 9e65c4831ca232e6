// The core's former x87 steps, as they were; see X87Steps.h.
#include <cfenv>

#include "Errors.h"
#include "X87Steps.h"

namespace corvalin::baseline {
namespace {

constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// Clearing the flags costs a save and reload of the whole floating-point environment, several
// times the cost of a step; testing them is cheap. So they are cleared only when a fault flag is
// already up (left by other code), which keeps a keystroke's chain well under a microsecond.
void ClearStaleFaults() noexcept {
    if (std::fetestexcept(kFaults) != 0) std::feclearexcept(kFaults);
}

// Storing the step's result through a volatile keeps the compiler from moving the arithmetic past
// the flag test, which it may otherwise do: it does not know the status word is a second result.
template <class Step>
long double Checked(Step step) {
    ClearStaleFaults();
    volatile long double result = step();
    const int raised = std::fetestexcept(kFaults);
    if (raised != 0) {
        std::feclearexcept(FE_ALL_EXCEPT);
        if (raised & FE_INVALID) throw EInvalidOp();
        if (raised & FE_DIVBYZERO) throw EZeroDivide();
        throw EOverflow();
    }
    return result;
}

}  // namespace

long double Multiply(long double a, long double b) {
    return Checked([=] { return a * b; });
}

long double Divide(long double a, long double b) {
    return Checked([=] { return a / b; });
}

long double Add(long double a, long double b) {
    return Checked([=] { return a + b; });
}

double RoundToDouble(long double value) {
    ClearStaleFaults();
    volatile double result = static_cast<double>(value);
    if (std::fetestexcept(kFaults) != 0) {
        std::feclearexcept(FE_ALL_EXCEPT);
        throw EOverflow();
    }
    return result;
}

}  // namespace corvalin::baseline
