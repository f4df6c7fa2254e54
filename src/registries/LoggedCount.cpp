#include "registries/LoggedCount.h"

#include "frame/ChangeLog.h"
#include "frame/dmMod.h"
#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/Query.h"

#include <algorithm>

namespace registries {

using namespace platform;

namespace {

// The most changes since the count's place that are followed: each is a small row of the log
// read at the showing; past them (a change of the whole table at once) the table is counted.
constexpr int kMaxFollowedChanges = 500;

} // namespace

const LoggedCount::Log &LoggedCount::staff()
{
    static const Log log{QStringLiteral("gestvol"), QStringLiteral("id"), QStringLiteral("gestvol_registro"),
                         QStringLiteral("gestvol_istanza")};
    return log;
}

const LoggedCount::Log &LoggedCount::members()
{
    static const Log log{QStringLiteral("soci"), QStringLiteral("ID_SOCIO"), QStringLiteral("soci_registro"),
                         QStringLiteral("soci_istanza")};
    return log;
}

LoggedCount *LoggedCount::keptBy(QObject *owner, Connection *db, const Log &log)
{
    for (LoggedCount *c : owner->findChildren<LoggedCount *>(QString(), Qt::FindDirectChildrenOnly))
        if (c->db_ == db && c->log_.table == log.table)
            return c;
    return new LoggedCount(db, owner, log);
}

LoggedCount::LoggedCount(Connection *db, QObject *owner, const Log &log) : QObject(owner), db_(db), log_(log)
{
    query_ = new Query(db, QStringLiteral("qryLoggedCount_") + log.table, this);
    query_->setReadOnly(true);
    query_->setParamCheck(false);
}

std::unique_ptr<AheadCount> LoggedCount::countAhead() const
{
    if (mark_.number >= 0)
        return nullptr;
    return std::make_unique<AheadCount>(db_, wholeStatement());
}

int LoggedCount::count(std::unique_ptr<AheadCount> ahead)
{
    if (ahead) {
        if (const std::optional<QVariantList> row = ahead->take())
            return takeWhole(*row);
    }
    // Inside a transaction the log shows its own changes not yet committed: they may still roll back.
    if (mark_.number >= 0 && !db_->inTransaction()) {
        int rows = 0;
        try {
            if (follow(rows)) {
                cut();
                return rows;
            }
        } catch (const ConnectionLostError &) {
            throw;
        } catch (const DbError &) {
            // The log changed under the program (dropped, another shape): the table is counted.
        }
    }
    return countWhole();
}

bool LoggedCount::follow(int &rows)
{
    Mark next = mark_;
    QString instance;
    QVariant remembered; // the key of the log row at the place, as logged now
    bool highestStored = true;
    bool highestLogged = false;
    int changes = 0;
    int since = 0; // the rows added less those deleted since the place
    {
        frame::ScratchQuery q(QStringLiteral("SELECT i.istanza,\n"
                                             "  (SELECT p.id FROM %4 p WHERE p.numero = %1),\n"
                                             "  EXISTS(SELECT 1 FROM %6 t WHERE t.%7 = %3),\n"
                                             "  m.numero, m.id, m.persone,\n"
                                             "  (SELECT MAX(h.%7) FROM %6 h)\n"
                                             "FROM %5 i\n"
                                             "LEFT JOIN (SELECT numero, id, persone FROM %4 WHERE numero > %1"
                                             " ORDER BY numero LIMIT %2) m ON TRUE\n"
                                             "WHERE i.id = 1\n"
                                             "ORDER BY m.numero")
                                  .arg(mark_.number)
                                  .arg(kMaxFollowedChanges + 1)
                                  .arg(mark_.highest)
                                  .arg(log_.log, log_.instance, log_.table, log_.key),
                              query_);
        q->open();
        if (q->isEmpty())
            return false;
        instance = q->loadedValue(0, 0).toString();
        remembered = q->loadedValue(0, 1);
        highestStored = q->loadedValue(0, 2).toBool();
        next.highest = q->loadedValue(0, 6).toInt();
        bool gap = false;
        for (int r = 0; r < q->loadedCount(); ++r) {
            if (q->loadedValue(r, 3).isNull())
                continue; // no change since
            const qint64 number = q->loadedValue(r, 3).toLongLong();
            const int key = q->loadedValue(r, 4).toInt();
            const int added = q->loadedValue(r, 5).toInt();
            ++changes;
            since += added;
            highestLogged = highestLogged || key == mark_.highest;
            // The place moves over the changes with no number missing before them.
            gap = gap || number != next.number + 1;
            if (!gap) {
                next.number = number;
                next.key = key;
                next.rows += added;
            }
        }
    }
    if (instance != mark_.instance)
        return false; // another database in this one's place
    if (mark_.number > 0 && (remembered.isNull() || remembered.toInt() != mark_.key))
        return false; // the log went back, or was emptied or cut past the place
    if (changes > kMaxFollowedChanges)
        return false;
    if (mark_.highest > 0 && !highestStored && !highestLogged)
        return false; // gone with no change logged
    rows = mark_.rows + since;
    mark_ = next;
    return true;
}

QString LoggedCount::wholeStatement() const
{
    // The table and the log's newest row as one statement sees them; the log rows up to it too,
    // for the check in takeWhole(), and the oldest, for cutting it.
    return QStringLiteral("SELECT (SELECT COUNT(*) FROM %1), (SELECT MAX(%2) FROM %1),\n"
                          "  i.istanza, r.numero, r.id,\n"
                          "  (SELECT COUNT(*) FROM %3 c WHERE c.numero <= r.numero),\n"
                          "  (SELECT MIN(o.numero) FROM %3 o)\n"
                          "FROM (SELECT 1) one\n"
                          "LEFT JOIN %4 i ON i.id = 1\n"
                          "LEFT JOIN (SELECT numero, id FROM %3 ORDER BY numero DESC LIMIT 1) r ON TRUE")
        .arg(log_.table, log_.key, log_.log, log_.instance);
}

int LoggedCount::takeWhole(const QVariantList &row)
{
    mark_ = Mark{};
    Mark mark;
    mark.rows = row.value(0).toInt();
    mark.highest = row.value(1).toInt();
    if (row.value(2).isNull())
        return mark.rows; // no instance of the log: counted every time
    mark.instance = row.value(2).toString();
    mark.number = row.value(3).isNull() ? 0 : row.value(3).toLongLong();
    mark.key = row.value(4).toInt();
    const qint64 committed = row.value(5).toLongLong();
    oldest_ = row.value(6).isNull() ? mark.number : row.value(6).toLongLong();
    if (mark.number == 0 || noneWritingUpTo(mark.number, committed))
        mark_ = mark;
    return mark.rows;
}

int LoggedCount::countWhole()
{
    mark_ = Mark{};
    const QString plain = QStringLiteral("SELECT COUNT(*) FROM ") + log_.table;
    if (db_->inTransaction()) {
        frame::ScratchQuery q(plain, query_);
        q->open();
        return q->loadedValue(0, 0).toInt();
    }
    QVariantList row;
    try {
        frame::ScratchQuery q(wholeStatement(), query_);
        q->open();
        for (int c = 0; c < 7; ++c)
            row << q->loadedValue(0, c);
    } catch (const ConnectionLostError &) {
        throw;
    } catch (const DbError &) {
        // A database without the log: counted every time.
        frame::ScratchQuery q(plain, query_);
        q->open();
        return q->loadedValue(0, 0).toInt();
    }
    return takeWhole(row);
}

bool LoggedCount::noneWritingUpTo(qint64 number, qint64 committed)
{
    QList<qint64> written;
    return frame::readUncommitted(db_, query_,
                                  QStringLiteral("SELECT COUNT(*) FROM %1 WHERE numero <= %2").arg(log_.log).arg(number),
                                  written) &&
           written.value(0, -1) == committed;
}

void LoggedCount::cut()
{
    if (mark_.number < 0 || oldest_ < 0 || mark_.number - oldest_ < 2 * frame::kKeptLogRows)
        return;
    const qint64 upTo = mark_.number - frame::kKeptLogRows;
    const int deleted = frame::cutLog(db_, log_.log, upTo);
    // All up to it, or as many of the oldest: the oldest left is at least the next number.
    if (deleted >= 0)
        oldest_ = deleted < frame::kCutLogRows ? upTo + 1 : std::min(upTo + 1, oldest_ + deleted);
}

} // namespace registries
