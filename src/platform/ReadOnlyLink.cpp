#include "platform/ReadOnlyLink.h"

#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/SqlText.h"

#include <QEventLoop>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QTimer>

#include <exception>
#include <memory>

#include <malloc.h>

namespace platform {

namespace {

const QStringList kBefore = {QStringLiteral("SET SESSION TRANSACTION READ ONLY"),
                             QStringLiteral("START TRANSACTION READ ONLY")};
const QString kAfter = QStringLiteral("ROLLBACK");

// A search's rows are read on a worker thread. In an allocator arena of that thread's own, the
// freed rows would stay resident at the top of the arena's heap (malloc_trim gives back the top
// of the main arena only), up to tens of megabytes after Pulisci. So every thread allocates from
// the main arena; set before main() runs, so before any thread exists. The program's work runs
// on one thread and its other threads are few, so they hardly wait on each other.
const int kOneArena = mallopt(M_ARENA_MAX, 1);

// The client library's connection under `db`, null when the driver does not give it (the
// handle is named after the struct behind it).
void *clientHandle(const QSqlDatabase &db)
{
    const QVariant h = db.driver()->handle();
    const QByteArray type = h.typeName();
    if (type != "MYSQL*" && type != "st_mysql*")
        return nullptr;
    return *static_cast<void *const *>(h.constData());
}

// Makes the server take one statement per request on the client connection `mysql`.
bool singleStatements(void *mysql)
{
    using SetServerOption = int (*)(void *, int);
    constexpr int kMultiStatementsOff = 1; // MYSQL_OPTION_MULTI_STATEMENTS_OFF
    const auto set = reinterpret_cast<SetServerOption>(Connection::clientFunction("mysql_set_server_option"));
    return mysql && set && set(mysql, kMultiStatementsOff) == 0;
}

// The server's number for the session of the client connection `mysql` (as KILL takes it);
// 0 when unknown.
unsigned long sessionId(void *mysql)
{
    using ThreadId = unsigned long (*)(void *);
    const auto id = reinterpret_cast<ThreadId>(Connection::clientFunction("mysql_thread_id"));
    return mysql && id ? id(mysql) : 0;
}

} // namespace

ReadOnlyLink::ReadOnlyLink(Connection *c) : conn_(c)
{
    static int serial = 0;
    name_ = c->name() + QStringLiteral("#readonly%1").arg(++serial);
    try {
        c->openLink(name_, c->longReadTimeout(), false);
    } catch (const DbError &e) {
        Connection::closeLink(name_);
        throw Connection::noServer(e);
    }
    void *mysql = clientHandle(db());
    serverId_ = sessionId(mysql);
    if (!singleStatements(mysql) || serverId_ == 0) {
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

void ReadOnlyLink::execWaiting(QSqlQuery &q, const QString &sql)
{
    // A link is used by one thread at a time: its driver goes to the thread that runs the
    // statements and is handed back by it when they end.
    QSqlDriver *driver = db().driver();
    QThread *home = QThread::currentThread();
    std::exception_ptr failure;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            exec(q, sql);
        } catch (...) {
            failure = std::current_exception();
        }
        driver->moveToThread(home);
    }));
    driver->moveToThread(worker.get());
    QEventLoop wait;
    QObject::connect(worker.get(), &QThread::finished, &wait, &QEventLoop::quit);
    QTimer again;
    again.setInterval(250);
    QObject::connect(&again, &QTimer::timeout, &wait, [this] { sendInterrupt(); });
    again.start();
    worker->start();
    wait.exec();
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

void ReadOnlyLink::interrupt()
{
    interrupted_ = true;
    sendInterrupt();
}

void ReadOnlyLink::sendInterrupt()
{
    if (!interrupted_)
        return;
    try {
        conn_->execute(QStringLiteral("KILL QUERY %1").arg(serverId_));
    } catch (const DbError &) {
        // Asked again shortly; a statement that has just ended is no longer known to the server.
    }
}

} // namespace platform
