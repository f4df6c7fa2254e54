#pragma once

#include "platform/FieldDef.h"

#include <QDate>
#include <QString>
#include <QVariant>

namespace platform {

class Dataset;

// The first `n` characters of `s`, counted as the server counts them: by code points, so a
// character outside the basic plane (an emoji) is never cut in half.
QString leftChars(const QString &s, int n);

// One column of a dataset; values are read and written on the dataset's current row.
class Field {
public:
    Field(Dataset *ds, int index, FieldDef def);

    const QString &name() const { return def_.name; }
    FieldType type() const { return def_.type; }
    int size() const { return def_.size; }
    bool required() const { return def_.required; }
    void setRequired(bool r) { def_.required = r; }
    bool isServerKey() const { return def_.serverKey; }
    int index() const { return index_; }
    const FieldDef &def() const { return def_; }

    QString displayLabel() const { return def_.displayLabel.isEmpty() ? def_.name : def_.displayLabel; }
    void setDisplayLabel(const QString &l) { def_.displayLabel = l; }
    const QString &displayFormat() const { return displayFormat_; }
    void setDisplayFormat(const QString &f) { displayFormat_ = f; }
    const QString &editFormat() const { return editFormat_; }
    void setEditFormat(const QString &f) { editFormat_ = f; }
    bool readOnly() const { return readOnly_; }
    void setReadOnly(bool r) { readOnly_ = r; }

    QVariant value() const; // null is an invalid QVariant
    QVariant oldValue() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;
    double asFloat() const;
    QDate asDate() const;
    QString displayText() const; // with the display format
    QString editText() const;    // with the edit format

    // The dataset must be in edit or insert state. Text for a one-line column (not a memo) loses
    // its control characters, a line break or a tab becoming a blank; text wider than the column
    // is then cut to its width. A time column refuses an impossible time ("25.61"), and a number
    // typed as text outside the column's range is refused (FieldDef::minValue, maxValue).
    // A value the column cannot take (text that is not a number or a date of its kind) throws
    // FieldValueError and is held as refused text: the field keeps its value, controls show the
    // text, and the row is not posted until a value is set or the edit is cancelled.
    void setValue(const QVariant &v);
    bool isRefused() const;
    QString refusedText() const; // the text held while the field is refused
    void clear() { setValue(QVariant()); }

    // Converts a value to this column's type (null stays null; bad text throws platform::Error).
    QVariant coerce(const QVariant &v) const;

private:
    Dataset *ds_;
    int index_;
    FieldDef def_;
    QString displayFormat_;
    QString editFormat_;
    bool readOnly_ = false;
};

} // namespace platform
