#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Wording.h"

// The failures of the program. Each carries the message the user reads in the error report: its
// wording and the parts filled into it, kept apart so that the report can be put in the user's
// language; what() is the English sentence.
namespace corvalin {

class Exception : public std::runtime_error {
  public:
    explicit Exception(std::string_view wording, std::vector<Filling> parts = {})
        : std::runtime_error(Filled(wording, parts)), wording_(wording), parts_(std::move(parts)) {}

    const std::string& Wording() const noexcept { return wording_; }
    const std::vector<Filling>& Parts() const noexcept { return parts_; }

  private:
    std::string wording_;
    std::vector<Filling> parts_;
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
    EZeroDivide() : EMathError(Translatable("Floating point division by zero")) {}
};

class EInvalidOp : public EMathError {
  public:
    EInvalidOp() : EMathError(Translatable("Invalid floating point operation")) {}
};

class EOverflow : public EMathError {
  public:
    EOverflow() : EMathError(Translatable("Floating point overflow")) {}
};

// A file that could not be written; the message names the file and the system's reason.
class EInOutError : public Exception {
  public:
    using Exception::Exception;
};

}  // namespace corvalin
