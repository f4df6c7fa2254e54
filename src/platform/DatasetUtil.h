#pragma once

#include "platform/FieldDef.h"

#include <QString>
#include <QVariant>

// Small helpers shared by the dataset classes' sources.
namespace platform::detail {

inline bool isText(FieldType t) { return t == FieldType::String || t == FieldType::FixedChar || t == FieldType::Memo; }

inline bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool an = !a.isValid() || a.isNull(), bn = !b.isValid() || b.isNull();
    if (an || bn)
        return an == bn;
    return a == b;
}

// True when a value goes to the server as NULL (the driver binds a null string as NULL too).
inline bool boundAsNull(const QVariant &v)
{
    return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().isNull());
}

inline QString escapeLike(const QString &s)
{
    QString out;
    for (QChar c : s) {
        if (c == u'%' || c == u'_' || c == u'\\')
            out += u'\\';
        out += c;
    }
    return out;
}

} // namespace platform::detail
