#include "platform/Field.h"

#include "platform/Dataset.h"
#include "platform/DatasetUtil.h"
#include "platform/Errors.h"
#include "platform/Format.h"

namespace platform {

using namespace detail;

QString leftChars(const QString &s, int n)
{
    // The server counts characters (code points): a pair of UTF-16 surrogates is one of them.
    qsizetype i = 0;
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
    if (def_.type == FieldType::Float && !editFormat_.isEmpty())
        return formatFloat(editFormat_, value().toDouble());
    return asString();
}

QVariant Field::coerce(const QVariant &in) const
{
    if (!in.isValid() || in.isNull())
        return {};
    auto bad = [&](const QString &text) {
        const QString message = QStringLiteral("'%1' non è un valore valido per il campo '%2'");
        return FieldValueError(def_.name, message.arg(text, displayLabel()));
    };
    const bool isStr = in.typeId() == QMetaType::QString;
    switch (def_.type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::Memo: {
        QString s = in.typeId() == QMetaType::QByteArray ? QString::fromUtf8(in.toByteArray()) : in.toString();
        if (def_.type == FieldType::FixedChar)
            while (s.endsWith(u' '))
                s.chop(1);
        if (def_.size > 0 && s.size() > def_.size)
            s = leftChars(s, def_.size);
        return s;
    }
    case FieldType::Integer:
    case FieldType::SmallInt: {
        const auto fits = [this](int n) { return def_.type != FieldType::SmallInt || (n >= -32768 && n <= 32767); };
        if (isStr) {
            const QString t = in.toString().trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            const int n = t.toInt(&ok);
            if (!ok || !fits(n))
                throw bad(t);
            return n;
        }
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
    if (!ds_->isEditing())
        throw Error(QStringLiteral("Il dataset %1 non è in modifica o inserimento").arg(ds_->objectName()));
    QVariant value;
    try {
        value = coerce(v);
    } catch (const FieldValueError &e) {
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
