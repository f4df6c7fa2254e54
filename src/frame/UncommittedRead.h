#pragma once

#include <QList>
#include <QString>

namespace platform {
class Connection;
class Query;
} // namespace platform

namespace frame {

// Runs `sql` (a column of numbers) through `query` on `db` so that it also sees the rows other
// transactions wrote and did not commit yet (the logs of changes use it to find a change still
// being written); false when this connection cannot read so now: inside a transaction (its
// snapshot, whose level cannot change) or on a link opened again meanwhile.
bool readUncommitted(platform::Connection *db, platform::Query *query, const QString &sql, QList<qint64> &values);

} // namespace frame
