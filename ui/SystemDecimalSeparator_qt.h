#pragma once

#include <QLocale>
#include <QString>

#include "DecimalSeparator.h"  // the rule, in the shell

namespace corvalin {

// The calculator's decimal separator for a locale's decimal point: that character when it is a
// single 8-bit one, '.' otherwise.
char DecimalSeparatorOf(const QString& decimalPoint);

// The separator of the user's locale as it stands now.
char SystemDecimalSeparator();

}  // namespace corvalin
