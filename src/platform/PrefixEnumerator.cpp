/*
 * Lists a column's distinct values that begin with a prefix, querying the server only as far as
 * the caller has read. next() and skip() first have fill() read batches until the shared list
 * reaches the wanted position, then leave the stepping to the base class. Clones share the list
 * and what was read, each with its own position. A new prefix starts a new list for this
 * enumerator alone.
 */
#include "platform/PrefixEnumerator.h"

#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/Errors.h"

#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <new>

namespace platform {

// What an enumerator and its clones have in common: a batch read for one serves the others.
struct PrefixEnumerator::State {
    Connection *connection = nullptr;
    QString table, column;
    int batch = 100;
    QString prefix;
    QStringList read;   // the matching values read so far, in order
    QVariant last;      // the last value read from the server, where the next batch starts
    bool nullDone = false;
    bool done = false;
    // Held by pointer so that the count goes on across setPrefix(), which replaces the rest of the
    // state.
    std::shared_ptr<int> queries = std::make_shared<int>(0);

    void readBatch();
};

namespace {

// `text` as the start of a LIKE pattern, its wildcards taken literally ('!' escapes).
QString likePrefix(const QString &text)
{
    // The prefix "a_b%" becomes "a!_b!%%": only the final percent sign is a wildcard.
    QString p;
    for (const QChar c : text) {
        if (c == u'!' || c == u'%' || c == u'_')
            p += u'!';
        p += c;
    }
    return p + u'%';
}

} // namespace

void PrefixEnumerator::State::readBatch()
{
    QSqlQuery q(connection->db());
    q.setForwardOnly(true);
    const QString col = quoteIdentifier(column), tab = quoteIdentifier(table);
    // LIKE never matches a null, so it is looked for separately, once, and only when the prefix is
    // empty.
    if (prefix.isEmpty() && !nullDone) {
        // A stored null groups as one empty value, before every other.
        ++*queries;
        if (!q.exec(QStringLiteral("SELECT 1 FROM %1 WHERE %2 IS NULL LIMIT 1").arg(tab, col)))
            connection->throwFailure(q.lastError());
        if (q.next())
            read << QString();
        nullDone = true;
        q.finish();
    }
    // The server's match (its collation) holds every value that begins with the prefix ignoring
    // case, and may hold more (accents): those are left out here, as a list filter would.
    QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE ? ESCAPE '!'").arg(col, tab);
    // Starting after the last value, instead of skipping a number of rows, neither repeats nor
    // loses a value when rows are added or deleted between batches.
    if (last.isValid())
        sql += QStringLiteral(" AND %1 > ?").arg(col);
    sql += QStringLiteral(" GROUP BY %1 ORDER BY %1 LIMIT %2").arg(col).arg(batch);
    ++*queries;
    bool ok = q.prepare(sql);
    if (ok) {
        q.bindValue(0, likePrefix(prefix));
        if (last.isValid())
            q.bindValue(1, last);
        ok = q.exec();
    }
    if (!ok)
        connection->throwFailure(q.lastError());
    int n = 0;
    while (q.next()) {
        ++n;
        // Moves on for values left out below too; otherwise the next batch would read them again.
        last = q.value(0);
        const QString v = last.toString();
        if (v.startsWith(prefix, Qt::CaseInsensitive))
            read << v;
    }
    // Counts the rows the server sent, not those kept: 100 of 100 with 40 kept means there may be
    // more, 99 means the end.
    if (n < batch)
        done = true;
}

std::shared_ptr<const QStringList> PrefixEnumerator::listOf(const std::shared_ptr<State> &state)
{
    // Points at the list but shares ownership of the whole state, so the base class's pointer
    // keeps both alive.
    return std::shared_ptr<const QStringList>(state, &state->read);
}

PrefixEnumerator::PrefixEnumerator(Connection *connection, QString table, QString column, int batch)
    : PrefixEnumerator(std::make_shared<State>(), 0)
{
    state_->connection = connection;
    state_->table = std::move(table);
    state_->column = std::move(column);
    state_->batch = std::max(1, batch);
}

// The base class is initialised before state_, so the state is still in the parameter when
// listOf() uses it.
PrefixEnumerator::PrefixEnumerator(std::shared_ptr<State> state, qint32 index)
    : StringEnumerator(listOf(state), index), state_(std::move(state))
{
}

void PrefixEnumerator::fill(qint64 wanted)
{
    // One batch may add nothing when all its values are left out, hence the loop.
    while (!state_->done && state_->read.size() < wanted)
        state_->readBatch();
}

EnumResult PrefixEnumerator::next(quint32 count, QStringList &out, quint32 *fetched)
{
    // Added in 64 bits, since a large count would take a 32-bit sum past its range; such a count
    // reads the column to its end.
    fill(qint64(position()) + count);
    return StringEnumerator::next(count, out, fetched);
}

EnumResult PrefixEnumerator::skip(quint32 count)
{
    fill(qint64(position()) + count);
    return StringEnumerator::skip(count);
}

EnumResult PrefixEnumerator::clone(std::shared_ptr<StringEnumerator> *out) const
{
    if (!out)
        return EnumResult::Unexpected;
    out->reset();
    try {
        *out = std::shared_ptr<StringEnumerator>(new PrefixEnumerator(state_, position()));
    } catch (const std::bad_alloc &) {
        return EnumResult::Unexpected;
    }
    return EnumResult::Ok;
}

void PrefixEnumerator::setPrefix(const QString &prefix)
{
    // The old state is left untouched, because clones made earlier may still be reading from it.
    auto fresh = std::make_shared<State>();
    fresh->connection = state_->connection;
    fresh->table = state_->table;
    fresh->column = state_->column;
    fresh->batch = state_->batch;
    fresh->queries = state_->queries;
    fresh->prefix = prefix;
    *this = PrefixEnumerator(fresh, 0);
}

int PrefixEnumerator::queries() const { return *state_->queries; }

} // namespace platform
