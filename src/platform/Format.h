#pragma once

#include <QString>

namespace platform {

// Formats a number with a picture such as "€ ##,##00.00", "00.00" or "#0 %": '0' is a digit that
// is always shown, '#' a digit shown when significant, ',' anywhere in the integral part asks for
// thousands separators, '.' places the decimal separator; anything else is copied as it stands.
// Separators are the current locale's.
QString formatFloat(const QString &picture, double value);

// A number as the operator reads and types it: the current locale's decimal separator, no
// thousands separators, up to 15 significant digits.
QString numberText(double value);

// A number typed by the operator, read as numberText writes it: the locale's decimal separator
// and no thousands separators ("1.500" and "1.5" are not numbers where the comma is the decimal
// separator). `ok` is false for any other text, and for what does not fit a double.
double readNumber(const QString &text, bool *ok);

} // namespace platform
