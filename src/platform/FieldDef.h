#pragma once

#include <QList>
#include <QString>

namespace platform {

// Column kinds as the datasets see them; the server's own types may be wider.
enum class FieldType {
    String,    // variable text of at most `size` characters
    FixedChar, // fixed-width text; the server pads it, we compare trimmed values
    Integer,   // 32-bit signed
    SmallInt,  // 16-bit signed
    Float,     // double precision
    Date,      // calendar date without time
    DateTime,
    Memo,      // large text
    Blob,      // large raw bytes (also used for plain-text notes)
};

struct FieldDef {
    QString name;
    FieldType type = FieldType::String;
    int size = 0;           // characters, for String and FixedChar
    bool required = false;  // post refuses an empty value
    bool serverKey = false; // auto-increment: never sent on insert, read back after it
    QString displayLabel;   // caption shown by grids and messages; empty means the name
    bool timeOfDay = false; // text "hh.mm": typed hours past 23 or minutes past 59 are refused
    // Numbers typed by the operator must lie in [minValue, maxValue]; both 0: any the type holds.
    double minValue = 0;
    double maxValue = 0;
};

struct TableDef {
    QString name;
    QList<FieldDef> fields;

    const FieldDef *find(const QString &fieldName) const
    {
        for (const FieldDef &f : fields)
            if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
                return &f;
        return nullptr;
    }
};

} // namespace platform
