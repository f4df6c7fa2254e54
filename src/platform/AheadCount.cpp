#include "platform/AheadCount.h"

#include "platform/Connection.h"
#include "platform/LinkThread.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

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

AheadCount::AheadCount(Connection *c, const QString &statement)
{
    if (!c || !c->isOpen())
        return;
    // The open connection's own server, database and account: the program's account reads every
    // table (the search's does not), and the data source is not read again.
    const Connection::Target target = c->linkTarget();
    const int readTimeout = c->readTimeout();
    auto done = std::make_shared<std::promise<std::optional<QVariantList>>>();
    result_ = done->get_future();
    LinkThread *link = &countingLink();
    link->post([link, target, readTimeout, statement, done] {
        std::optional<QVariantList> row;
        try {
            QSqlQuery q(link->open(target, readTimeout));
            q.setForwardOnly(true);
            if (q.exec(statement) && q.next()) {
                row.emplace();
                for (int c = 0, n = q.record().count(); c < n; ++c)
                    *row << q.value(c);
            } else if (Connection::isLinkError(q.lastError())) {
                q = QSqlQuery();
                link->close(); // the server closed it: the next count makes a new one
            }
        } catch (...) {
            // No link: the caller counts on its own connection, which reports the failure.
        }
        done->set_value(row);
    });
}

AheadCount::~AheadCount()
{
    if (result_.valid())
        result_.wait();
}

std::optional<QVariantList> AheadCount::take()
{
    if (!result_.valid())
        return std::nullopt;
    return result_.get();
}

} // namespace platform
