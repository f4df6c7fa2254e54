/*
 * Turns doubles into text and operator text back into doubles. formatFloat lays rounded digits
 * into a display picture, while numberText and readNumber are a pair for editable values. That
 * pair shares operatorLocale and differs in the option passed: one omits group separators when
 * writing, the other rejects them when reading.
 */
#include "platform/Format.h"

#include <QLocale>

#include <cmath>

namespace {

QLocale operatorLocale(QLocale::NumberOptions options)
{
    QLocale loc;
    loc.setNumberOptions(options);
    return loc;
}

} // namespace

namespace platform {

QString formatFloat(const QString &picture, double value)
{
    // Only the first section of a picture is used; the others (negative, zero) fall back to it.
    QString pic = picture.section(u';', 0, 0);
    int firstDigit = -1, lastDigit = -1;
    // Separators count only after the first digit mark, so "€ ##,##00.00" splits into the prefix
    // "€ " and the body "##,##00.00".
    for (int i = 0; i < pic.size(); ++i) {
        const QChar c = pic[i];
        if (c == u'0' || c == u'#' || ((c == u'.' || c == u',') && firstDigit >= 0)) {
            if (firstDigit < 0)
                firstDigit = i;
            lastDigit = i;
        }
    }
    if (firstDigit < 0)
        return pic;
    const QString prefix = pic.left(firstDigit);
    const QString suffix = pic.mid(lastDigit + 1);
    const QString body = pic.mid(firstDigit, lastDigit - firstDigit + 1);
    const int dot = body.indexOf(u'.');
    const QString intPart = dot < 0 ? body : body.left(dot);
    const QString fracPart = dot < 0 ? QString() : body.mid(dot + 1);
    const bool thousands = intPart.contains(u',');
    const int minInt = intPart.count(u'0');
    const int minFrac = fracPart.count(u'0');
    const int maxFrac = minFrac + fracPart.count(u'#');

    const QLocale loc;
    const bool negative = value < 0;
    // Rounding to the most decimals happens here, before the optional zeros go: with "0.0#", 2.5
    // becomes "2.50" and then "2.5".
    QString digits = QString::number(std::fabs(value), 'f', maxFrac);
    QString ip = digits.section(u'.', 0, 0);
    QString fp = digits.contains(u'.') ? digits.section(u'.', 1, 1) : QString();
    while (fp.size() > minFrac && fp.endsWith(u'0'))
        fp.chop(1);
    // With no '0' before the point, 0.5 under "#.##" loses its leading zero; a plain 0 leaves
    // nothing at all, and the fallback below restores "0".
    if (ip == QLatin1String("0") && minInt == 0)
        ip.clear();
    while (ip.size() < minInt)
        ip.prepend(u'0');
    if (thousands) {
        QString grouped;
        // Separators fall where the digits still to come are a multiple of three: in 1234567,
        // before positions 1 and 4.
        for (int i = 0; i < ip.size(); ++i) {
            if (i > 0 && (ip.size() - i) % 3 == 0)
                grouped += loc.groupSeparator();
            grouped += ip[i];
        }
        ip = grouped;
    }
    QString out = ip;
    if (!fp.isEmpty())
        out += loc.decimalPoint() + fp;
    if (out.isEmpty())
        out = QStringLiteral("0");
    return (negative ? QStringLiteral("-") : QString()) + prefix + out + suffix;
}

QString numberText(double value)
{
    return operatorLocale(QLocale::OmitGroupSeparator).toString(value, 'g', 15);
}

double readNumber(const QString &text, bool *ok)
{
    bool read = false;
    const double d = operatorLocale(QLocale::RejectGroupSeparator).toDouble(text.trimmed(), &read);
    // The locale also reads "inf" and "nan", and an overflow as an infinity: none is a number here.
    read = read && std::isfinite(d);
    if (ok)
        *ok = read;
    return read ? d : 0;
}

} // namespace platform
