#include "platform/AheadCount.h"

#include "platform/Connection.h"
#include "platform/SqlText.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace platform {

namespace {

// Where the counts run: always the same thread, which owns the link (a link belongs to the thread
// that made it). Never deleted: a count may still run while the program ends.
QThreadPool &countingThread()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

struct LinkSettings {
    QString host, database, user, password, options;
    int port = -1;
    bool operator==(const LinkSettings &) const = default;
};

// On the counting thread: the link with `s`, opened or opened again as needed.
QSqlDatabase countingLink(const LinkSettings &s)
{
    static LinkSettings current;
    const QString name = QStringLiteral("aheadCount");
    QSqlDatabase db = QSqlDatabase::contains(name) ? QSqlDatabase::database(name, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    if (!(current == s)) {
        db.close();
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        db.setPassword(s.password);
        db.setConnectOptions(s.options);
        current = s;
    }
    if (!db.isOpen())
        db.open();
    return db;
}

} // namespace

AheadCount::AheadCount(Connection *c, const QString &table)
{
    if (!c || !c->isOpen())
        return;
    QSqlDatabase main;
    try {
        main = c->db();
    } catch (const std::exception &) {
        return; // the caller's own count reports the failure
    }
    // The open link's own settings: the data source is not read again.
    const LinkSettings s{main.hostName(), main.databaseName(), main.userName(), main.password(), main.connectOptions(),
                         main.port()};
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table);
    auto done = std::make_shared<std::promise<std::optional<int>>>();
    result_ = done->get_future();
    countingThread().start([s, sql, done] {
        std::optional<int> rows;
        {
            QSqlDatabase db = countingLink(s);
            if (db.isOpen()) {
                QSqlQuery q(db);
                q.setForwardOnly(true);
                if (q.exec(sql) && q.next())
                    rows = q.value(0).toInt();
                else
                    db.close(); // a broken link is opened again by the next count
            }
        }
        done->set_value(rows);
    });
}

AheadCount::~AheadCount()
{
    if (result_.valid())
        result_.wait();
}

std::optional<int> AheadCount::take()
{
    if (!result_.valid())
        return std::nullopt;
    return result_.get();
}

} // namespace platform
