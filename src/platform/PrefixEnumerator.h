#pragma once

#include "platform/StringEnumerator.h"

#include <QString>
#include <QVariant>

#include <memory>

namespace platform {

class Connection;

// The distinct stored values of one column that begin with a prefix (ignoring case), in the
// column's collation order, read from the server through the column's index as they are asked
// for. The same values and order as grouping the whole column and filtering the list; a null
// stored value is one empty string, offered for the empty prefix only. Clones share what was
// read for their prefix.
class PrefixEnumerator : public StringEnumerator {
public:
    // `table` and `column` are the program's own names, never typed by the operator.
    PrefixEnumerator(Connection *connection, QString table, QString column, int batch = 20);

    EnumResult next(quint32 count, QStringList &out, quint32 *fetched = nullptr) override;
    EnumResult skip(quint32 count) override;
    EnumResult clone(std::shared_ptr<StringEnumerator> *out) const override;
    bool filtersByPrefix() const override { return true; }
    // Starts over for `prefix`; clones made before keep the prefix they had. Reading (next, skip)
    // throws platform::DbError when the server refuses, ConnectionLostError when it does not answer.
    void setPrefix(const QString &prefix) override;

    // Statements sent to the server so far, by this enumerator and its clones.
    int queries() const;

private:
    struct State;
    PrefixEnumerator(std::shared_ptr<State> state, qint32 index);
    static std::shared_ptr<const QStringList> listOf(const std::shared_ptr<State> &state);
    void fill(qint64 wanted);

    std::shared_ptr<State> state_;
};

} // namespace platform
