#pragma once

#include <QString>

namespace platform {

// Formats a number with a picture such as "€ ##,##00.00", "00.00" or "#0 %": '0' is a digit that
// is always shown, '#' a digit shown when significant, ',' anywhere in the integral part asks for
// thousands separators, '.' places the decimal separator; anything else is copied as it stands.
// Separators are the current locale's.
QString formatFloat(const QString &picture, double value);

} // namespace platform
