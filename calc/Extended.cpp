#include "Extended.h"

#include <cfenv>

#include "Errors.h"

namespace corvalin::extended {
namespace {

constexpr int kFaults = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW;

// The step runs between clearing and testing the flags. Storing its result through a volatile
// keeps the compiler from moving the arithmetic past the flag test, which it may otherwise do:
// it does not know that the status word is the step's second result.
template <class Step>
long double Checked(Step step) {
    std::feclearexcept(kFaults);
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
    std::feclearexcept(kFaults);
    volatile double result = static_cast<double>(value);
    if (std::fetestexcept(kFaults) != 0) {
        std::feclearexcept(FE_ALL_EXCEPT);
        throw EOverflow();
    }
    return result;
}

}  // namespace corvalin::extended
