#include "platform/AheadCount.h"

#include "platform/Connection.h"
#include "platform/LinkThread.h"
#include "platform/SqlText.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>
#include <utility>

namespace platform {

namespace {

LinkThread *&countingSlot()
{
    static LinkThread *link = nullptr;
    return link;
}

// Where the counts run, one after the other: one link for the program, kept open between counts
// and closed as the program ends, after a count still running.
LinkThread &countingLink()
{
    LinkThread *&link = countingSlot();
    if (!link) {
        link = new LinkThread(QStringLiteral("aheadCount"));
        qAddPostRoutine([] { delete std::exchange(countingSlot(), nullptr); });
    }
    return *link;
}

} // namespace

AheadCount::AheadCount(Connection *c, const QString &table)
{
    if (!c || !c->isOpen())
        return;
    // The open connection's own server, database and account: the program's account reads every
    // table (the search's does not), and the data source is not read again.
    const Connection::Target target = c->linkTarget();
    const int readTimeout = c->readTimeout();
    const QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + quoteIdentifier(table);
    auto done = std::make_shared<std::promise<std::optional<int>>>();
    result_ = done->get_future();
    LinkThread *link = &countingLink();
    link->post([link, target, readTimeout, sql, done] {
        std::optional<int> rows;
        try {
            QSqlQuery q(link->open(target, readTimeout));
            q.setForwardOnly(true);
            if (q.exec(sql) && q.next()) {
                rows = q.value(0).toInt();
            } else if (Connection::isLinkError(q.lastError())) {
                q = QSqlQuery();
                link->close(); // the server closed it: the next count makes a new one
            }
        } catch (...) {
            // No link: the caller counts on its own connection, which reports the failure.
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
