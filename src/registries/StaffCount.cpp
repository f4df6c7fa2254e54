#include "registries/StaffCount.h"

#include "frame/UncommittedRead.h"
#include "frame/dmMod.h"
#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/Query.h"

namespace registries {

using namespace platform;

namespace {

// The most changes since the count's place that are followed: each is a small row of the log
// read at the showing; past them (a change of the whole staff at once) the staff are counted.
constexpr int kMaxFollowedChanges = 500;

} // namespace

StaffCount::StaffCount(Connection *db, QObject *owner) : db_(db)
{
    query_ = new Query(db, QStringLiteral("qryStaffCount"), owner);
    query_->setReadOnly(true);
    query_->setParamCheck(false);
}

int StaffCount::count()
{
    // Inside a transaction the log shows its own changes not yet committed: they may still roll back.
    if (mark_.number >= 0 && !db_->inTransaction()) {
        int people = 0;
        try {
            if (follow(people))
                return people;
        } catch (const ConnectionLostError &) {
            throw;
        } catch (const DbError &) {
            // The log changed under the program (dropped, another shape): the staff are counted.
        }
    }
    return countWhole();
}

bool StaffCount::follow(int &people)
{
    Mark next = mark_;
    QString instance;
    QVariant remembered; // the person of the log row at the place, as logged now
    bool highestStored = true;
    bool highestLogged = false;
    int changes = 0;
    int since = 0; // the people added less those deleted since the place
    {
        frame::ScratchQuery q(QStringLiteral("SELECT i.istanza,\n"
                                             "  (SELECT p.id FROM gestvol_registro p WHERE p.numero = %1),\n"
                                             "  EXISTS(SELECT 1 FROM gestvol g WHERE g.id = %3),\n"
                                             "  m.numero, m.id, m.persone\n"
                                             "FROM gestvol_istanza i\n"
                                             "LEFT JOIN (SELECT numero, id, persone FROM gestvol_registro WHERE numero > %1"
                                             " ORDER BY numero LIMIT %2) m ON TRUE\n"
                                             "WHERE i.id = 1\n"
                                             "ORDER BY m.numero")
                                  .arg(mark_.number)
                                  .arg(kMaxFollowedChanges + 1)
                                  .arg(mark_.highest),
                              query_);
        q->open();
        if (q->isEmpty())
            return false;
        instance = q->loadedValue(0, 0).toString();
        remembered = q->loadedValue(0, 1);
        highestStored = q->loadedValue(0, 2).toBool();
        bool gap = false;
        for (int r = 0; r < q->loadedCount(); ++r) {
            if (q->loadedValue(r, 3).isNull())
                continue; // no change since
            const qint64 number = q->loadedValue(r, 3).toLongLong();
            const int id = q->loadedValue(r, 4).toInt();
            const int added = q->loadedValue(r, 5).toInt();
            ++changes;
            since += added;
            highestLogged = highestLogged || id == mark_.highest;
            // The place moves over the changes with no number missing before them.
            gap = gap || number != next.number + 1;
            if (!gap) {
                next.number = number;
                next.person = id;
                next.people += added;
                if (added > 0 && id > next.highest)
                    next.highest = id;
            }
        }
    }
    if (instance != mark_.instance)
        return false; // another database in this one's place
    if (mark_.number > 0 && (remembered.isNull() || remembered.toInt() != mark_.person))
        return false; // the log went back, or was emptied or cut past the place
    if (changes > kMaxFollowedChanges)
        return false;
    if (mark_.highest > 0 && !highestStored && !highestLogged)
        return false; // gone with no change logged
    people = mark_.people + since;
    mark_ = next;
    return true;
}

int StaffCount::countWhole()
{
    mark_ = Mark{};
    if (db_->inTransaction()) {
        frame::ScratchQuery q(QStringLiteral("SELECT COUNT(*) FROM gestvol"), query_);
        q->open();
        return q->loadedValue(0, 0).toInt();
    }
    // The staff and the log's newest row as one statement sees them; the log rows up to it too,
    // for the check below.
    Mark mark;
    qint64 committed = 0;
    try {
        frame::ScratchQuery q(QStringLiteral("SELECT (SELECT COUNT(*) FROM gestvol), (SELECT MAX(id) FROM gestvol),\n"
                                             "  i.istanza, r.numero, r.id,\n"
                                             "  (SELECT COUNT(*) FROM gestvol_registro c WHERE c.numero <= r.numero)\n"
                                             "FROM (SELECT 1) one\n"
                                             "LEFT JOIN gestvol_istanza i ON i.id = 1\n"
                                             "LEFT JOIN (SELECT numero, id FROM gestvol_registro ORDER BY numero DESC LIMIT 1) r"
                                             " ON TRUE"),
                              query_);
        q->open();
        mark.people = q->loadedValue(0, 0).toInt();
        mark.highest = q->loadedValue(0, 1).toInt();
        if (q->loadedValue(0, 2).isNull())
            return mark.people; // no instance of the log: counted every time
        mark.instance = q->loadedValue(0, 2).toString();
        mark.number = q->loadedValue(0, 3).isNull() ? 0 : q->loadedValue(0, 3).toLongLong();
        mark.person = q->loadedValue(0, 4).toInt();
        committed = q->loadedValue(0, 5).toLongLong();
    } catch (const ConnectionLostError &) {
        throw;
    } catch (const DbError &) {
        // A database without the log: counted every time.
        frame::ScratchQuery q(QStringLiteral("SELECT COUNT(*) FROM gestvol"), query_);
        q->open();
        return q->loadedValue(0, 0).toInt();
    }
    if (mark.number == 0 || noneWritingUpTo(mark.number, committed))
        mark_ = mark;
    return mark.people;
}

bool StaffCount::noneWritingUpTo(qint64 number, qint64 committed)
{
    QList<qint64> written;
    return frame::readUncommitted(db_, query_,
                                  QStringLiteral("SELECT COUNT(*) FROM gestvol_registro WHERE numero <= %1").arg(number),
                                  written) &&
           written.value(0, -1) == committed;
}

} // namespace registries
