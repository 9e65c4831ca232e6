#pragma once

#include "DecimalSeparator.h"  // the rule, in the shell

namespace corvalin {

// The separator of the user's locale as it stands now.
char SystemDecimalSeparator();

}  // namespace corvalin
