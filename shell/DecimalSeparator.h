#pragma once

#include <string_view>

namespace corvalin {

// The decimal separator the boxes use for the locale's, given as the system gives it (UTF-16, as
// both Qt and Windows hand it over): its one character when it is one ASCII character, else '.'.
// The box texts are 8-bit; a separator outside ASCII could not be typed into them or shown.
char DecimalSeparatorOf(std::u16string_view decimalPoint);

}  // namespace corvalin
