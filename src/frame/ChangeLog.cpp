#include "frame/ChangeLog.h"

#include "frame/dmMod.h"
#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/Query.h"

namespace frame {

using namespace platform;

bool readUncommitted(Connection *db, Query *query, const QString &sql, QList<qint64> &values)
{
    if (db->inTransaction())
        return false;
    // For the next transaction only: the statement below, on its own in autocommit.
    db->execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL READ UNCOMMITTED"));
    const int link = db->generation();
    ScratchQuery q(sql, query);
    try {
        q->open();
    } catch (const DbError &) {
        // Refused before it ran: the level must not pass on to the next transaction (a save).
        if (db->generation() == link && !db->linkLost())
            db->execute(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"));
        throw;
    }
    if (db->generation() != link)
        return false; // read on a new link, at its own level
    for (int r = 0; r < q->loadedCount(); ++r)
        values << q->loadedValue(r, 0).toLongLong();
    return true;
}

int cutLog(Connection *db, const QString &table, qint64 upTo)
{
    if (db->inTransaction())
        return -1;
    try {
        // Old rows are committed; one still being written would hold it: then it gives up soon.
        return db->execute(QStringLiteral("SET STATEMENT innodb_lock_wait_timeout = 1 FOR "
                                   "DELETE FROM %1 WHERE numero <= %2 ORDER BY numero LIMIT %3")
                        .arg(table)
                        .arg(upTo)
                        .arg(kCutLogRows));
    } catch (const DbError &) {
        return -1;
    }
}

} // namespace frame
