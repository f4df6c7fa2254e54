/*
 * Runs SQL with named parameters by rewriting it to positional form and passing the values in the
 * order the names were found. Opening runs the statement once: prepareOpen() learns the columns
 * from the result and holds it, and the next fetch() takes its rows from there; later fetches run
 * the statement again. Changed rows go back through applyRow(), one statement per row, chosen by
 * the row's status. Changing the text or calling execSql() closes an open dataset first.
 */
#include "platform/Query.h"

#include "platform/Connection.h"
#include "platform/DatasetUtil.h"
#include "platform/Errors.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

namespace platform {

using namespace detail;

Query::Query(Connection *conn, const QString &name, QObject *parent) : Dataset(conn, name, parent) {}

// Parameter values survive a change of text; clearSql() is what drops them.
void Query::setSql(const QString &sql)
{
    if (isActive())
        close();
    sql_ = sql;
}

void Query::clearSql()
{
    setSql(QString());
    params_.clear();
}

void Query::addSql(const QString &line)
{
    setSql(sql_.isEmpty() ? line : sql_ + u'\n' + line);
}

// Names match whatever their case, so the list holds one entry per name and a second call replaces
// the value.
void Query::setParam(const QString &name, const QVariant &value)
{
    for (auto &p : params_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0) {
            p.second = value;
            return;
        }
    params_.append({name, value});
}

// An invalid QVariant means the parameter was never given a value; run() relies on this to turn to
// the master.
QVariant Query::param(const QString &name) const
{
    for (const auto &p : params_)
        if (p.first.compare(name, Qt::CaseInsensitive) == 0)
            return p.second;
    return {};
}

QStringList Query::paramNames() const
{
    QStringList names;
    toPositional(sql_, &names);
    return names;
}

QSqlQuery Query::run() const
{
    if (sql_.trimmed().isEmpty())
        throw Error(QStringLiteral("%1: nessuna istruzione SQL").arg(objectName()));
    // With checking off, a colon in the text is never taken for the start of a parameter.
    if (!paramCheck_)
        return exec(sql_, {});
    QStringList names;
    const QString positional = toPositional(sql_, &names);
    if (names.isEmpty())
        return exec(sql_, {});
    QVariantList vals;
    for (const QString &n : names) {
        // A value set on the query wins over the master's field of the same name. The field is
        // read at each run, so running again after the master has moved picks up its new row. A
        // name found in neither place is passed as an invalid value.
        if (hasMaster() && master()->findField(n) && !param(n).isValid())
            vals << master()->findField(n)->value();
        else
            vals << param(n);
    }
    return exec(positional, vals);
}

void Query::prepareOpen()
{
    auto q = std::make_shared<QSqlQuery>(run());
    if (!q->isSelect())
        throw Error(QStringLiteral("%1: l'istruzione non restituisce righe").arg(objectName()));
    const QSqlRecord rec = q->record();
    QList<FieldDef> defs;
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField sf = rec.field(i);
        FieldDef d;
        d.name = sf.name();
        // Types not listed, such as a time, are handled as text.
        switch (sf.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
            d.type = FieldType::Integer;
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            d.type = FieldType::Float;
            break;
        case QMetaType::QDate:
            d.type = FieldType::Date;
            break;
        case QMetaType::QDateTime:
            d.type = FieldType::DateTime;
            break;
        case QMetaType::QByteArray:
            d.type = FieldType::Blob;
            break;
        default:
            d.type = FieldType::String;
            break;
        }
        d.serverKey = sf.isAutoValue();
        // A matching entry replaces the whole definition, including the type and server key flag
        // just worked out from the result. If several match, the last one wins.
        for (const FieldDef &info : fieldInfo_)
            if (info.name.compare(d.name, Qt::CaseInsensitive) == 0) {
                const QString name = d.name; // as the server spells it
                d = info;
                d.name = name;
            }
        defs << d;
    }
    setFieldDefs(defs);
    firstResult_ = q;
}

QList<RowPtr> Query::fetch(const Fetch &)
{
    // Moving the pointer out empties the member, so the held result serves one fetch only and is
    // freed on return.
    if (firstResult_) {
        auto q = std::move(firstResult_);
        return readRows(*q);
    }
    QSqlQuery q = run();
    return readRows(q);
}

// Returns -1 when the driver cannot tell the number of rows.
int Query::execSql()
{
    if (isActive())
        close();
    QSqlQuery q = run();
    return q.numRowsAffected();
}

void Query::applyRow(const RowPtr &row)
{
    const QString *stmt = nullptr;
    switch (row->status) {
    case RowStatus::Inserted:
        stmt = &updateSql_.insertSql;
        break;
    case RowStatus::Modified:
        stmt = &updateSql_.modifySql;
        break;
    case RowStatus::Deleted:
        stmt = &updateSql_.deleteSql;
        break;
    default:
        return;
    }
    // Each kind of change falls back separately: with only modifySql given, inserts and deletes
    // still use the statements built by the dataset.
    if (stmt->trimmed().isEmpty()) {
        Dataset::applyRow(row);
        return;
    }
    QStringList names;
    const QString positional = toPositional(*stmt, &names);
    QVariantList vals;
    for (const QString &n : names) {
        // For a column "code" changed from 5 to 7, :OLD_code gives 5 and :code gives 7, so a
        // condition on the OLD_ values finds the row as it was read.
        const bool old = n.startsWith(QStringLiteral("OLD_"), Qt::CaseInsensitive);
        Field *f = findField(old ? n.mid(4) : n);
        // Thrown before anything is sent, so a misspelt parameter leaves the server untouched.
        if (!f)
            throw Error(QStringLiteral("%1: parametro '%2' senza campo").arg(objectName(), n));
        vals << (old ? row->orig[f->index()] : row->values[f->index()]);
    }
    QSqlQuery q = exec(positional, vals);
    if (row->status == RowStatus::Inserted) {
        // The key the server gave the row, as for an insert built by the dataset.
        const QVariant id = q.lastInsertId();
        // Written into the row so that a later change or delete of it can find it by key. Without
        // a valid id the row keeps the values it had.
        for (Field *f : fields())
            if (f->isServerKey() && id.isValid() && !id.isNull())
                row->values[f->index()] = id.toInt();
        return;
    }
    // No row affected means the statement's condition found nothing to change; throwing keeps the
    // change from being taken as saved.
    if (q.numRowsAffected() < 1)
        throw RecordChangedError(QStringLiteral("Impossibile applicare la modifica: il record è stato modificato "
                                                "o eliminato da un altro utente."),
                                 objectName());
}

} // namespace platform
