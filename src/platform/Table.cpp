#include "platform/Table.h"

#include "platform/Connection.h"
#include "platform/DatasetUtil.h"
#include "platform/Errors.h"

#include <QSqlQuery>

namespace platform {

using namespace detail;

namespace {

// `v` written as a literal that the server reads as the same value, nothing of it as code: a whole
// number in digits, a text as the hexadecimal of its UTF-8 bytes with the utf8mb4 introducer (a
// literal the column's collation compares, as a bound text). False for other types.
bool writeLiteral(const QVariant &v, QString &out)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        out += v.toString();
        return true;
    case QMetaType::QString:
        out += QStringLiteral("_utf8mb4 X'") + QString::fromLatin1(v.toString().toUtf8().toHex()) + u'\'';
        return true;
    default:
        return false;
    }
}

// `condition` (names in backquotes, a "?" for each value) with `values` written in; empty when
// one of them has no literal.
QString withLiterals(const QString &condition, const QVariantList &values)
{
    QString out;
    int next = 0;
    bool quoted = false;
    for (const QChar c : condition) {
        if (c == u'`')
            quoted = !quoted;
        if (c != u'?' || quoted) {
            out += c;
        } else if (next >= values.size() || !writeLiteral(values[next++], out)) {
            return {};
        }
    }
    return next == values.size() ? out : QString();
}

} // namespace

Table::Table(Connection *conn, const QString &name, const TableDef &def, QObject *parent)
    : Dataset(conn, name, parent), def_(def)
{
    setFieldDefs(def.fields);
}

QString Table::columnList() const
{
    QStringList cols;
    for (Field *f : fields())
        cols << quoteIdentifier(f->name());
    return cols.join(u',');
}

QString Table::orderClause(bool descending) const
{
    QStringList order = orderBy_;
    if (windowed() || order.isEmpty()) {
        const QStringList k = keyFields();
        if (windowed() || !k.isEmpty())
            order = k;
    }
    if (order.isEmpty())
        return {};
    QStringList parts;
    for (const QString &c : order)
        parts << quoteIdentifier(c) + (descending ? QStringLiteral(" DESC") : QString());
    return QStringLiteral(" ORDER BY ") + parts.join(u',');
}

QList<RowPtr> Table::fetch(const Fetch &f)
{
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(columnList(), quoteIdentifier(def_.name));
    QStringList where;
    QVariantList vals;
    if (hasMaster()) {
        const QVariant mv = masterValue();
        if (!mv.isValid() || mv.isNull()) {
            // Still check the columns exist, so a wrong schema is found at open.
            QSqlQuery q = exec(sql + QStringLiteral(" LIMIT 0"), {});
            return {};
        }
        where << quoteIdentifier(masterDetailField()) + QStringLiteral(" = ?");
        vals << mv;
    }
    const int ki = keyIndex();
    const QString key = ki >= 0 ? quoteIdentifier(fields()[ki]->name()) : QString();
    bool desc = false;
    switch (f.kind) {
    case Fetch::After:
        where << key + QStringLiteral(" > ?");
        vals << f.key;
        break;
    case Fetch::Before:
        where << key + QStringLiteral(" < ?");
        vals << f.key;
        desc = true;
        break;
    case Fetch::AtOrAfter:
        where << key + QStringLiteral(" >= ?");
        vals << f.key;
        break;
    case Fetch::FromEnd:
        desc = true;
        break;
    default:
        break;
    }
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    sql += orderClause(desc);
    if (f.limit > 0)
        sql += QStringLiteral(" LIMIT %1").arg(f.limit);
    QSqlQuery q = exec(sql, vals);
    QList<RowPtr> rows = readRows(q);
    if (desc)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

void Table::prepareOpen()
{
    // Reading nothing still proves that every column exists.
    if (!fetchOnOpen_)
        exec(QStringLiteral("SELECT %1 FROM %2 LIMIT 0").arg(columnList(), quoteIdentifier(def_.name)), {});
}

int Table::serverCount() const
{
    QSqlQuery q = exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(quoteIdentifier(def_.name)), {});
    return q.next() ? q.value(0).toInt() : 0;
}

QString Table::matchCondition(const QStringList &names, const QVariantList &values, const LocateOptions &o,
                              QVariantList &vals) const
{
    QStringList where;
    for (int i = 0; i < names.size(); ++i) {
        const Field *f = fieldByName(names[i]);
        const QString col = quoteIdentifier(f->name());
        const QVariant v = values.value(i);
        // The plain comparison keeps the column's index in use; a case-sensitive text search
        // narrows its rows with a byte comparison on top.
        const bool exactCase = !o.caseInsensitive && isText(f->type());
        if (!v.isValid() || v.isNull()) {
            where << col + QStringLiteral(" IS NULL");
        } else if (o.partialKey) {
            const QString pattern = escapeLike(v.toString()) + u'%';
            where << col + QStringLiteral(" LIKE ?");
            vals << pattern;
            if (exactCase) {
                where << QStringLiteral("BINARY ") + col + QStringLiteral(" LIKE ?");
                vals << pattern;
            }
        } else {
            where << col + QStringLiteral(" = ?");
            vals << v;
            if (exactCase) {
                where << QStringLiteral("BINARY ") + col + QStringLiteral(" = ?");
                vals << v;
            }
        }
    }
    return where.join(QStringLiteral(" AND "));
}

QVariant Table::locateOnServer(const QStringList &names, const QVariantList &values, const LocateOptions &o)
{
    QVariantList vals;
    const QString match = matchCondition(names, values, o, vals);
    const QString key = quoteIdentifier(fields()[keyIndex()]->name());
    QSqlQuery q = exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %1 LIMIT 1").arg(key, quoteIdentifier(def_.name), match),
                       vals);
    return q.next() ? q.value(0) : QVariant();
}

// One statement: the first match's key found inside it, then its window, in one round trip.
QList<RowPtr> Table::fetchFromFirstMatch(const QStringList &names, const QVariantList &values, const LocateOptions &o)
{
    QVariantList vals;
    QString match = matchCondition(names, values, o, vals);
    // Sent as text with the values written in, it is one exchange with the server where bound
    // values take two (prepare, execute).
    if (const QString written = withLiterals(match, vals); !written.isEmpty()) {
        match = written;
        vals.clear();
    }
    const QString key = quoteIdentifier(fields()[keyIndex()]->name());
    const QString table = quoteIdentifier(def_.name);
    QSqlQuery q = exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 >= (SELECT %3 FROM %2 WHERE %4 ORDER BY %3 LIMIT 1)%5 LIMIT %6")
                           .arg(columnList(), table, key, match, orderClause(false))
                           .arg(windowSize()),
                       vals);
    return readRows(q);
}

Table::ReadAgain Table::readCurrentAgain()
{
    const int ki = keyIndex();
    const RowPtr row = isActive() && !isEditing() ? loadedRow(currentIndex()) : RowPtr();
    if (!row || ki < 0 || row->status != RowStatus::Unmodified || row->orig.value(ki).isNull())
        return ReadAgain::Same;
    QSqlQuery q = exec(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                           .arg(columnList(), quoteIdentifier(def_.name), quoteIdentifier(fields()[ki]->name())),
                       {row->orig[ki]});
    const QList<RowPtr> found = readRows(q);
    if (found.isEmpty()) {
        refresh();
        return ReadAgain::Gone;
    }
    const QVector<QVariant> &stored = found.first()->values;
    bool same = stored.size() == row->values.size();
    for (int i = 0; same && i < stored.size(); ++i)
        same = sameValue(stored[i], row->values[i]);
    if (same)
        return ReadAgain::Same;
    // The stored values become the row's own, also as the old values an update looks for.
    row->values = stored;
    row->orig = stored;
    emit rowChanged(currentIndex());
    emit currentChanged();
    return ReadAgain::Changed;
}

} // namespace platform
