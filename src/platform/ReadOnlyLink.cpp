#include "platform/ReadOnlyLink.h"

#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/SqlText.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace platform {

namespace {

const QStringList kBefore = {QStringLiteral("SET SESSION TRANSACTION READ ONLY"),
                             QStringLiteral("START TRANSACTION READ ONLY")};
const QString kAfter = QStringLiteral("ROLLBACK");

// Makes the server take one statement per request on `db`.
bool singleStatements(const QSqlDatabase &db)
{
    using SetServerOption = int (*)(void *, int);
    constexpr int kMultiStatementsOff = 1; // MYSQL_OPTION_MULTI_STATEMENTS_OFF
    const auto set = reinterpret_cast<SetServerOption>(Connection::clientFunction("mysql_set_server_option"));
    const QVariant h = db.driver()->handle();
    // The driver's handle is the client library's connection (named after the struct behind it).
    const QByteArray type = h.typeName();
    if (!set || (type != "MYSQL*" && type != "st_mysql*"))
        return false;
    void *mysql = *static_cast<void *const *>(h.constData());
    return mysql && set(mysql, kMultiStatementsOff) == 0;
}

} // namespace

ReadOnlyLink::ReadOnlyLink(Connection *c)
{
    static int serial = 0;
    name_ = c->name() + QStringLiteral("#readonly%1").arg(++serial);
    try {
        c->openLink(name_, c->longReadTimeout(), false);
    } catch (const DbError &e) {
        Connection::closeLink(name_);
        throw Connection::noServer(e);
    }
    if (!singleStatements(db())) {
        Connection::closeLink(name_);
        throw DbError(QStringLiteral("il collegamento per le sole letture non si è potuto preparare"));
    }
}

ReadOnlyLink::~ReadOnlyLink() { Connection::closeLink(name_); }

QSqlDatabase ReadOnlyLink::db() const { return QSqlDatabase::database(name_, false); }

bool ReadOnlyLink::isQuery(const QString &sql)
{
    static const QStringList queries = {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("SHOW"),
                                        QStringLiteral("EXPLAIN"), QStringLiteral("DESCRIBE"), QStringLiteral("DESC")};
    return queries.contains(leadingKeyword(sql));
}

QStringList ReadOnlyLink::statementsFor(const QString &sql) { return kBefore + QStringList{sql, kAfter}; }

void ReadOnlyLink::exec(QSqlQuery &q, const QString &sql)
{
    if (!isQuery(sql)) {
        // Only parsed by the server, never run: a mistyped statement gets the server's explanation.
        QSqlQuery parsed(db());
        if (!parsed.prepare(sql) && parsed.lastError().nativeErrorCode() == QLatin1String("1064"))
            throw DbError(sqlErrorMessage(parsed));
        throw DbError(QStringLiteral("si possono eseguire solo interrogazioni (SELECT, WITH, SHOW, EXPLAIN, "
                                     "DESCRIBE): l'istruzione non è stata eseguita"));
    }
    QSqlQuery s(db());
    for (const QString &st : kBefore)
        if (!s.exec(st))
            throw DbError(sqlErrorMessage(s));
    const bool ok = q.exec(sql);
    const QString failure = ok ? QString() : sqlErrorMessage(q);
    // Locks the statement took end here; its rows are held by the client library.
    const bool ended = s.exec(kAfter);
    if (!ok)
        throw DbError(failure);
    if (!ended)
        throw DbError(sqlErrorMessage(s));
}

} // namespace platform
