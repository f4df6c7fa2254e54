/*
 * Gives typed access to one column of the dataset's current row. A Field keeps no value itself:
 * the readers fetch it from the dataset by column index and turn it into text, a number or a date.
 * Writing goes through setValue, which has coerce convert and check the input, then hands the
 * result to the dataset's edit buffer. Input that coerce refuses goes to the dataset as held text
 * instead, where isRefused and refusedText find it.
 */
#include "platform/Field.h"

#include "platform/Dataset.h"
#include "platform/DatasetUtil.h"
#include "platform/Errors.h"
#include "platform/Format.h"

#include <QRegularExpression>

#include <algorithm>

namespace platform {

using namespace detail;

namespace {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar::LineSeparator
           || c == QChar::ParagraphSeparator;
}

// Text for a one-line column, as pasted from a document or a mail: a line break (CR LF is one) or
// a tab becomes a blank, any other control character is dropped. Line breaks before the first
// and after the last line (a copied line or cell brings one along) are dropped, not left as blanks.
QString singleLine(const QString &s)
{
    // The line and paragraph separators are not control characters in Unicode's categories, so
    // isLineBreak has to be asked as well.
    const auto special = [](QChar c) { return c.category() == QChar::Other_Control || isLineBreak(c); };
    if (std::none_of(s.cbegin(), s.cend(), special))
        return s;
    qsizetype from = 0, to = s.size();
    // Text made of line breaks alone ends with from equal to to, and gives an empty string.
    while (from < to && isLineBreak(s[from]))
        ++from;
    while (to > from && isLineBreak(s[to - 1]))
        --to;
    QString out;
    out.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = s[i];
        // The CR of a CR LF pair is skipped and its LF then gives the blank, so "a\r\nb" becomes
        // "a b" with one blank, not two.
        if (c == u'\r' && i + 1 < to && s[i + 1] == u'\n')
            continue;
        if (isLineBreak(c) || c == u'\t')
            out += u' ';
        else if (!special(c))
            out += c;
    }
    return out;
}

// A time of day in the form the time mask gives ("hh.mm", also half typed) whose hours pass 23
// or whose minutes pass 59. Text of any other form is not a typed time and is left alone.
bool impossibleTime(const QString &t)
{
    // Both groups are optional, so a half typed "7." or an empty mask matches too. A missing part
    // is captured as empty text and reads as 0, which passes the limits; "25.61" fails on its
    // hours, "12.75" on its minutes.
    static const QRegularExpression form(QStringLiteral(R"(^\s*(\d{1,2})?\s*(?:[.:]\s*(\d{0,2}))?\s*$)"));
    const QRegularExpressionMatch m = form.match(t);
    if (!m.hasMatch())
        return false;
    return m.captured(1).toInt() > 23 || m.captured(2).toInt() > 59;
}

} // namespace

QString leftChars(const QString &s, int n)
{
    // The server counts characters (code points): a pair of UTF-16 surrogates is one of them.
    qsizetype i = 0;
    // A surrogate without its partner counts as one character, so malformed text still moves the
    // loop forward.
    for (int count = 0; i < s.size() && count < n; ++count)
        i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
    return i < s.size() ? s.left(i) : s;
}

Field::Field(Dataset *ds, int index, FieldDef def) : ds_(ds), index_(index), def_(std::move(def)) {}

QVariant Field::value() const { return ds_->currentValue(index_); }
QVariant Field::oldValue() const { return ds_->currentOldValue(index_); }
bool Field::isNull() const
{
    const QVariant v = value();
    return !v.isValid() || v.isNull();
}

QString Field::asString() const
{
    const QVariant v = value();
    if (!v.isValid() || v.isNull())
        return {};
    // Dates are written day first, the form coerce tries first when it reads text, so a date with
    // a four-digit year survives the trip through text.
    switch (def_.type) {
    case FieldType::Blob:
        return QString::fromUtf8(v.toByteArray());
    case FieldType::Date:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case FieldType::Float:
        return numberText(v.toDouble());
    default:
        return v.toString();
    }
}

// A null reads as 0 here and in asFloat, and as an invalid date in asDate; isNull tells a null
// from a real zero.
int Field::asInteger() const { return value().toInt(); }
double Field::asFloat() const { return value().toDouble(); }
QDate Field::asDate() const { return value().toDate(); }

QString Field::displayText() const
{
    if (isNull())
        return {};
    if (def_.type == FieldType::Float || def_.type == FieldType::Integer || def_.type == FieldType::SmallInt) {
        if (!displayFormat_.isEmpty())
            return formatFloat(displayFormat_, value().toDouble());
    }
    if (def_.type == FieldType::Date && !displayFormat_.isEmpty())
        return value().toDate().toString(displayFormat_);
    return asString();
}

QString Field::editText() const
{
    if (isNull())
        return {};
    // The edit format applies to Float alone; integers and dates are edited as asString gives
    // them.
    if (def_.type == FieldType::Float && !editFormat_.isEmpty())
        return formatFloat(editFormat_, value().toDouble());
    return asString();
}

QVariant Field::coerce(const QVariant &in) const
{
    if (!in.isValid() || in.isNull())
        return {};
    // Builds the error and leaves the throw to the caller. Both texts go into one arg call, so a
    // "%2" typed by the operator is not taken for a placeholder.
    auto bad = [&](const QString &text) {
        const QString message = QStringLiteral("'%1' non è un valore valido per il campo '%2'");
        return FieldValueError(def_.name, message.arg(text, displayLabel()));
    };
    // What the operator types must also lie in the column's range, when it has one.
    const auto inRange = [&](double d, const QString &text) {
        // Both limits at 0 mean the column has no range. With limits 0 and 100, "150" is refused
        // while "0" and "100" pass.
        if ((def_.minValue != 0 || def_.maxValue != 0) && (d < def_.minValue || d > def_.maxValue)) {
            const QString message =
                QStringLiteral("'%1' non è un valore valido per il campo '%2': deve essere compreso tra %3 e %4");
            const QString picture = QStringLiteral("#,##0.##");
            throw FieldValueError(def_.name, message.arg(text, displayLabel(), formatFloat(picture, def_.minValue),
                                                         formatFloat(picture, def_.maxValue)));
        }
    };
    const bool isStr = in.typeId() == QMetaType::QString;
    switch (def_.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo: {
        QString s = in.typeId() == QMetaType::QByteArray ? QString::fromUtf8(in.toByteArray()) : in.toString();
        if (def_.type != FieldType::Memo)
            s = singleLine(s);
        // Done after singleLine, which can turn a trailing tab into a blank, and before the width
        // check, so that padding does not count: "AB   " fits a width of 3.
        if (def_.type == FieldType::FixedChar)
            while (s.endsWith(u' '))
                s.chop(1);
        // size() counts UTF-16 units, never fewer than the characters, so it serves as a quick
        // test and leftChars decides. With a width of 3, a letter, an emoji and a letter are 4
        // units but 3 characters, and stay whole.
        if (def_.size > 0 && s.size() > def_.size)
            s = leftChars(s, def_.size);
        if (def_.timeOfDay && impossibleTime(s)) {
            const QString message = QStringLiteral("'%1' non è un'ora valida per il campo '%2': le ore vanno da 0 a 23, "
                                                   "i minuti da 00 a 59");
            throw FieldValueError(def_.name, message.arg(s.trimmed(), displayLabel()));
        }
        return s;
    }
    case FieldType::Integer:
    case FieldType::SmallInt: {
        const auto fits = [this](int n) { return def_.type != FieldType::SmallInt || (n >= -32768 && n <= 32767); };
        if (isStr) {
            const QString t = in.toString().trimmed();
            // Blank text empties the column: it becomes null, not 0, and skips the range check.
            if (t.isEmpty())
                return {};
            bool ok = false;
            const int n = t.toInt(&ok);
            if (!ok || !fits(n))
                throw bad(t);
            inRange(n, t);
            return n;
        }
        // A value that does not come as text must still convert and fit the type, but the column's
        // range is not applied to it.
        bool ok = false;
        const int n = in.toInt(&ok);
        if (!ok || !fits(n))
            throw bad(in.toString());
        return n;
    }
    case FieldType::Float: {
        if (isStr) {
            const QString t = in.toString().trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            const double d = readNumber(t, &ok);
            if (!ok)
                throw bad(t);
            inRange(d, t);
            return d;
        }
        return in.toDouble();
    }
    case FieldType::Date: {
        if (in.typeId() == QMetaType::QDate)
            return in;
        if (in.typeId() == QMetaType::QDateTime)
            return in.toDateTime().date();
        const QString t = in.toString().trimmed();
        if (t.isEmpty())
            return {};
        // Day first is tried before ISO: "03/04/2024" is 3 April, and "2024-04-03" gives the same
        // day through the second attempt.
        QDate d = QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
        if (!d.isValid())
            d = QDate::fromString(t, Qt::ISODate);
        if (!d.isValid())
            throw bad(t);
        return d;
    }
    case FieldType::DateTime:
        return in.toDateTime();
    case FieldType::Blob:
        return in.typeId() == QMetaType::QByteArray ? in : QVariant(in.toString().toUtf8());
    }
    return in;
}

void Field::setValue(const QVariant &v)
{
    // Checked before coerce, so that outside an edit bad input is not held as refused text.
    if (!ds_->isEditing())
        throw Error(QStringLiteral("Il dataset %1 non è in modifica o inserimento").arg(ds_->objectName()));
    QVariant value;
    try {
        value = coerce(v);
    } catch (const FieldValueError &e) {
        // The buffer is not touched on this path, so the field keeps its earlier value. The
        // rethrow lets the caller report the same error.
        ds_->holdRefused(index_, v.toString(), e.message());
        throw;
    }
    ds_->setBufferValue(index_, value);
}

bool Field::isRefused() const { return ds_->refusedAt(index_) != nullptr; }

QString Field::refusedText() const
{
    const auto *r = ds_->refusedAt(index_);
    return r ? r->text : QString();
}

} // namespace platform
