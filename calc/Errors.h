#pragma once

#include <stdexcept>
#include <string>

// The failures of the program. Each carries the message the user reads in the error report.
namespace corvalin {

class Exception : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A text that is not a number in the accepted form.
class EConvertError : public Exception {
  public:
    using Exception::Exception;
};

// Text arriving in a box at once (a paste, a drop) that holds no single amount: nothing the user
// typed was wrong, so it is reported as a warning, in plain words.
class ENoSingleAmount : public EConvertError {
  public:
    using EConvertError::EConvertError;
};

// A floating-point fault, raised before the faulting result is stored anywhere.
class EMathError : public Exception {
  public:
    using Exception::Exception;
};

class EZeroDivide : public EMathError {
  public:
    EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EInvalidOp : public EMathError {
  public:
    EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EOverflow : public EMathError {
  public:
    EOverflow() : EMathError("Floating point overflow") {}
};

// A file that could not be written; the message names the file and the system's reason.
class EInOutError : public Exception {
  public:
    using Exception::Exception;
};

}  // namespace corvalin
