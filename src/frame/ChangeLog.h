#pragma once

#include <QList>
#include <QString>

namespace platform {
class Connection;
class Query;
} // namespace platform

namespace frame {

// The logs of changes (db/gestvol_versione.sql, db/soci_versione.sql): rows numbered by
// AUTO_INCREMENT as changes are written, which the program reads to follow a table, and cuts.

// Log rows kept behind the newest one a reader reflects: a reader further behind reads its table
// whole anyway. The log is cut when it holds twice as many.
constexpr qint64 kKeptLogRows = 1000;

// Runs `sql` (a column of numbers) through `query` on `db` so that it also sees the rows other
// transactions wrote and did not commit yet (the logs of changes use it to find a change still
// being written); false when this connection cannot read so now: inside a transaction (its
// snapshot, whose level cannot change) or on a link opened again meanwhile.
bool readUncommitted(platform::Connection *db, platform::Query *query, const QString &sql, QList<qint64> &values);

// Rows deleted by one cut: a log grown long (a script changing many rows) is cut over several
// readings, none of which waits long for it.
constexpr int kCutLogRows = 2000;

// Deletes the oldest rows of the log `table` numbered up to `upTo`, at most kCutLogRows of them,
// waiting at most a second for a change still being written; gives the rows deleted, or -1 when
// it did not (another workstation cutting it at the same time, the server busy, inside a
// transaction): the log only stays longer.
int cutLog(platform::Connection *db, const QString &table, qint64 upTo);

} // namespace frame
