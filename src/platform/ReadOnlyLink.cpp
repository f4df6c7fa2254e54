#include "platform/ReadOnlyLink.h"

#include "platform/Allocator.h"
#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/LinkThread.h"
#include "platform/SqlText.h"

#include <QEventLoop>
#include <QMetaObject>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>

namespace platform {

namespace {

const QStringList kBefore = {QStringLiteral("SET SESSION TRANSACTION READ ONLY"),
                             QStringLiteral("START TRANSACTION READ ONLY")};
// The transaction's locks end with it; named locks (GET_LOCK) would outlive it in the session.
const QStringList kAfter = {QStringLiteral("ROLLBACK"), QStringLiteral("DO RELEASE_ALL_LOCKS()")};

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

// Where links given to closeLater() are closed: one at a time, so that their memory goes back in
// order. Never deleted: a close may still run while the program ends.
QThreadPool &closingPool()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

} // namespace

ReadOnlyLink::ReadOnlyLink(Connection *c) : conn_(c)
{
    static int serial = 0;
    name_ = c->name() + QStringLiteral("#readonly%1").arg(++serial);
    link_ = std::make_unique<LinkThread>(name_);
    link_->call([this] { open(); }); // a failure ends the link's thread with link_
}

ReadOnlyLink::~ReadOnlyLink()
{
    try {
        link_->call([this] { close(); });
    } catch (...) {
        // Closing a link reports nothing.
    }
    link_.reset();
    Connection::closeLink(stopName()); // opened by sendInterrupt() on this thread
    // The rows were freed on the link's thread, in its own arena.
    giveMemoryBack();
}

void ReadOnlyLink::closeLater(std::unique_ptr<ReadOnlyLink> link)
{
    if (!link)
        return;
    // The stop link belongs to this thread.
    Connection::closeLink(link->stopName());
    closingPool().start([l = link.release()] { delete l; });
}

void ReadOnlyLink::waitClosed() { closingPool().waitForDone(); }

void ReadOnlyLink::open()
{
    target_ = conn_->searchTarget();
    if (target_.user.isEmpty())
        throw DbError(QStringLiteral("l'origine dati non indica l'utente del database per le ricerche"));
    QSqlDatabase db;
    try {
        db = link_->open(target_, conn_->longReadTimeout());
    } catch (const DbError &e) {
        throw Connection::noServer(e);
    }
    void *mysql = clientHandle(db);
    serverId_ = sessionId(mysql);
    QSqlQuery mode(db);
    if (!singleStatements(mysql) || serverId_ == 0 || !mode.exec(QStringLiteral("SELECT @@SESSION.sql_mode"))
        || !mode.next()) {
        mode = QSqlQuery();
        db = QSqlDatabase();
        link_->close();
        throw DbError(QStringLiteral("il collegamento per le sole letture non si è potuto preparare"));
    }
    const QStringList modes = mode.value(0).toString().split(u',');
    backslashEscapes_ = !modes.contains(QStringLiteral("NO_BACKSLASH_ESCAPES"));
    ansiQuotes_ = modes.contains(QStringLiteral("ANSI_QUOTES"));
}

void ReadOnlyLink::close()
{
    q_.reset();
    link_->close();
}

bool ReadOnlyLink::isQuery(const QString &sql)
{
    static const QStringList queries = {QStringLiteral("SELECT"), QStringLiteral("WITH"), QStringLiteral("SHOW"),
                                        QStringLiteral("EXPLAIN"), QStringLiteral("DESCRIBE"), QStringLiteral("DESC")};
    return queries.contains(leadingKeyword(sql));
}

QStringList ReadOnlyLink::statementsFor(const QString &sql) { return kBefore + QStringList{sql} + kAfter; }

void ReadOnlyLink::exec(const QString &sql)
{
    hasRows_ = false;
    columns_.clear();
    rows_ = 0;
    const QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (const QString lock = lockingPart(sql, backslashEscapes_, ansiQuotes_); !lock.isEmpty())
        throw DbError(QStringLiteral("l'istruzione chiede un blocco (%1) che farebbe attendere le altre postazioni "
                                     "finché dura: nelle ricerche non è ammesso, l'istruzione non è stata eseguita")
                          .arg(lock));
    if (!isQuery(sql)) {
        // Only parsed by the server, never run: a mistyped statement gets the server's explanation.
        QSqlQuery parsed(db);
        if (!parsed.prepare(sql) && parsed.lastError().nativeErrorCode() == QLatin1String("1064"))
            throw DbError(sqlErrorMessage(parsed));
        throw DbError(QStringLiteral("si possono eseguire solo interrogazioni (SELECT, WITH, SHOW, EXPLAIN, "
                                     "DESCRIBE): l'istruzione non è stata eseguita"));
    }
    QSqlQuery s(db);
    for (const QString &st : kBefore)
        if (!s.exec(st))
            throw DbError(sqlErrorMessage(s));
    q_ = std::make_unique<QSqlQuery>(db);
    // Random access: the rows are read in any order from the held result.
    q_->setForwardOnly(false);
    const bool ok = q_->exec(sql);
    const QString failure = ok ? QString() : sqlErrorMessage(*q_);
    // The session is left holding nothing; the rows are held by the client library.
    QString unended;
    for (const QString &st : kAfter)
        if (!s.exec(st) && unended.isEmpty())
            unended = sqlErrorMessage(s);
    if (!ok)
        throw DbError(failure);
    if (!unended.isEmpty())
        throw DbError(unended);
    hasRows_ = q_->isSelect();
    const QSqlRecord rec = q_->record();
    for (int i = 0; i < rec.count(); ++i)
        columns_ << rec.fieldName(i);
    rows_ = std::max(0, q_->size());
}

void ReadOnlyLink::run(const QString &sql)
{
    std::exception_ptr failure;
    bool done = false;
    QEventLoop wait;
    link_->post([&] {
        try {
            exec(sql);
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(
            &wait,
            [&] {
                done = true;
                wait.quit();
            },
            Qt::QueuedConnection);
    });
    QTimer again;
    again.setInterval(250);
    QObject::connect(&again, &QTimer::timeout, &wait, [this] { sendInterrupt(); });
    again.start();
    while (!done)
        wait.exec();
    if (failure)
        std::rethrow_exception(failure);
}

QList<QVariantList> ReadOnlyLink::rows(int first, int count) const
{
    QList<QVariantList> out;
    link_->call([&] {
        if (!q_ || !hasRows_)
            return;
        const int last = std::min(rows_, first + count);
        // One seek, then the rows in order: a seek walks the held rows from the first.
        int r = std::max(0, first);
        if (r >= last || !q_->seek(r))
            return;
        do {
            QVariantList values;
            values.reserve(columns_.size());
            for (int c = 0; c < columns_.size(); ++c)
                values << q_->value(c);
            out << values;
        } while (++r < last && q_->next());
    });
    return out;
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
        QSqlDatabase db = QSqlDatabase::database(stopName(), false);
        if (!db.isOpen())
            db = conn_->openLink(stopName(), conn_->readTimeout(), false, &target_);
        QSqlQuery(db).exec(QStringLiteral("KILL QUERY %1").arg(serverId_));
    } catch (const DbError &) {
        // Asked again shortly; a statement that has just ended is no longer known to the server.
    }
}

} // namespace platform
