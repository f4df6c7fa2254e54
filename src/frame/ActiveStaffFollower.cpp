#include "frame/ActiveStaffFollower.h"

#include "frame/ChangeLog.h"
#include "frame/dmMod.h"
#include "platform/Connection.h"
#include "platform/Errors.h"
#include "platform/Query.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <limits>

namespace frame {

using namespace platform;

namespace {

// The most staff changes since an active staff list was read that it follows one by one: each
// costs a look-up on the server, about what reading a few hundred names costs; past them the
// list is read whole.
constexpr int kMaxFollowedStaffChanges = 64;

QVariant nameParam(const QVariant &name)
{
    return name.isNull() ? QVariant(QMetaType::fromType<QString>()) : name;
}

} // namespace

ActiveStaffFollower::ActiveStaffFollower(Connection *db, Query *list, QObject *owner) : db_(db), list_(list)
{
    auto query = [&](const char *name) {
        auto *q = new Query(db, QString::fromLatin1(name), owner);
        q->setReadOnly(true);
        return q;
    };
    // The log since the list's place, with the people it touched as the list would hold them now
    // (no `attivo` when no longer in it), and what tells whether it can be followed. Its text is
    // made for each reading with the place in it: one exchange with the server.
    changes_ = query("qryActiveStaffChanges");
    // The places of the people changed (built for them, follow).
    places_ = query("qryActiveStaffPlaces");
    // The log's newest row before a whole reading, and the rows not committed yet.
    marks_ = query("qryActiveStaffMark");
    marks_->setParamCheck(false);
}

void ActiveStaffFollower::bringUpToDate()
{
    Mark next;
    if (list_->isActive() && seen_.number >= 0 && follow(next)) {
        seen_ = next;
    } else {
        // The place is read before the list: a change between the two is followed again later.
        next = markForWholeRead();
        if (list_->isActive())
            list_->refresh();
        else
            list_->open();
        seen_ = next;
        highest_.reset();
        highestRow(); // gone through now, with the rows just read, not by the next form
    }
    prune();
}

ActiveStaffFollower::Mark ActiveStaffFollower::markForWholeRead()
{
    Mark mark;
    qint64 committed = 0;
    {
        ScratchQuery q(QStringLiteral("SELECT i.istanza, r.numero, r.id,\n"
                                      "  (SELECT COUNT(*) FROM gestvol_registro c WHERE c.numero <= r.numero),\n"
                                      "  (SELECT MIN(o.numero) FROM gestvol_registro o)\n"
                                      "FROM gestvol_istanza i\n"
                                      "LEFT JOIN (SELECT numero, id FROM gestvol_registro ORDER BY numero DESC LIMIT 1) r ON TRUE\n"
                                      "WHERE i.id = 1"),
                       marks_);
        q->open();
        if (q->isEmpty())
            return mark; // no log: read whole every time
        mark.instance = q->loadedValue(0, 0).toString();
        oldest_ = q->loadedValue(0, 4).isNull() ? -1 : q->loadedValue(0, 4).toLongLong();
        if (q->loadedValue(0, 1).isNull()) {
            mark.number = 0; // nothing logged yet
            return mark;
        }
        mark.number = q->loadedValue(0, 1).toLongLong();
        mark.person = q->loadedValue(0, 2).toInt();
        committed = q->loadedValue(0, 3).toLongLong();
    }
    // A change still being written below the newest row would be missed once committed: then the
    // place stays unknown and the next reading is whole again.
    QList<qint64> written;
    if (!readUncommitted(db_, marks_, QStringLiteral("SELECT COUNT(*) FROM gestvol_registro WHERE numero <= %1").arg(mark.number),
                         written) ||
        written.value(0, -1) != committed)
        mark.number = -1;
    return mark;
}

bool ActiveStaffFollower::follow(Mark &next)
{
    struct Person {
        int id;
        QVariant name;
    };
    const int idCol = list_->fieldByName(QStringLiteral("id"))->index();
    const int nameCol = list_->fieldByName(QStringLiteral("cognome"))->index();
    // The person of the list with the highest id, looked up as the list holds it. Staff emptied
    // without the triggers (TRUNCATE) number their people from 1 again, each one logged: the people
    // read since then cover every id up to the new highest, and a person beyond them is gone.
    const int count = list_->loadedCount();
    const RowPtr highest = highestRow();
    const int highestId = highest ? highest->values[idCol].toInt() : 0;

    QList<Person> now; // the changed people in the list now, each once
    QSet<int> changed;
    QMap<qint64, int> logged; // the person of each log row since the list's place
    QString instance;
    QVariant remembered; // the person of the log row at the list's place, as logged now
    bool highestStored = true;
    {
        ScratchQuery q(QStringLiteral("SELECT i.istanza,\n"
                                      "  (SELECT p.id FROM gestvol_registro p WHERE p.numero = %1),\n"
                                      "  (SELECT MIN(o.numero) FROM gestvol_registro o),\n"
                                      "  EXISTS(SELECT 1 FROM gestvol g WHERE g.id = %3 AND g.dimiss = 0 AND g.aspett = 0"
                                      " AND BINARY g.cognome <=> BINARY :nome),\n"
                                      "  m.numero, m.id, g.id AS attivo, g.cognome\n"
                                      "FROM gestvol_istanza i\n"
                                      "LEFT JOIN (SELECT numero, id FROM gestvol_registro WHERE numero > %1"
                                      " ORDER BY numero LIMIT %2) m ON TRUE\n"
                                      "LEFT JOIN gestvol g ON g.id = m.id AND g.dimiss = 0 AND g.aspett = 0\n"
                                      "WHERE i.id = 1")
                           .arg(seen_.number)
                           .arg(kMaxFollowedStaffChanges + 1)
                           .arg(highestId),
                       changes_);
        q->setParam(QStringLiteral("nome"), nameParam(highest ? highest->values[nameCol] : QVariant()));
        q->open();
        if (q->isEmpty())
            return false;
        instance = q->loadedValue(0, 0).toString();
        remembered = q->loadedValue(0, 1);
        oldest_ = q->loadedValue(0, 2).isNull() ? -1 : q->loadedValue(0, 2).toLongLong();
        highestStored = q->loadedValue(0, 3).toBool();
        for (int r = 0; r < q->loadedCount(); ++r) {
            if (q->loadedValue(r, 4).isNull())
                continue; // no change since
            const int id = q->loadedValue(r, 5).toInt();
            logged.insert(q->loadedValue(r, 4).toLongLong(), id);
            if (!changed.contains(id) && !q->loadedValue(r, 6).isNull())
                now.append(Person{id, q->loadedValue(r, 7)});
            changed.insert(id);
        }
    }
    if (instance != seen_.instance)
        return false; // another database in this one's place
    if (seen_.number > 0 && (remembered.isNull() || remembered.toInt() != seen_.person))
        return false; // the log went back, or was emptied or cut past the list's place
    if (logged.size() > kMaxFollowedStaffChanges)
        return false;
    if (highest && !highestStored && !changed.contains(highestId))
        return false; // changed with no change logged

    // Numbers are taken when a change is written, not when it is committed. A hole among them is
    // a change still being written (the list goes no further than before it, and takes it in
    // next time) or a change lost (rolled back, or its row deleted): the list cannot tell which
    // and is read whole.
    next = seen_;
    const qint64 top = logged.isEmpty() ? seen_.number : logged.lastKey();
    qint64 reach = top;
    if (top - seen_.number != logged.size()) {
        if (top - seen_.number > 4 * kMaxFollowedStaffChanges)
            return false;
        QList<qint64> written;
        if (!readUncommitted(db_, marks_, QStringLiteral("SELECT numero FROM gestvol_registro WHERE numero > %1 AND numero <= %2")
                                 .arg(seen_.number)
                                 .arg(top),
                             written))
            return false;
        const QSet<qint64> writing(written.cbegin(), written.cend());
        for (qint64 n = seen_.number + 1; n <= top; ++n) {
            if (logged.contains(n))
                continue;
            if (!writing.contains(n))
                return false;
            reach = std::min(reach, n - 1);
        }
    }
    if (reach > seen_.number) {
        next.number = reach;
        next.person = logged.value(reach);
    }
    if (logged.isEmpty())
        return true;

    // Where each of them goes: after the person before them in the list's order (surname, then
    // id; no surname first), found through the index on the server; null when first. Read with
    // the log's newest row again: the same row means the staff the changes above were read in.
    constexpr qint64 kFirst = std::numeric_limits<qint64>::min(); // the place before every person
    QHash<qint64, Person> byPlace; // by the id of the person before, or kFirst
    if (!now.isEmpty()) {
        QString sql = QStringLiteral("SELECT (SELECT MAX(numero) FROM gestvol_registro)");
        for (int i = 0; i < now.size(); ++i) {
            sql += QStringLiteral(",\n  COALESCE((SELECT h.id FROM gestvol h WHERE h.dimiss = 0 AND h.aspett = 0"
                                  " AND h.cognome <= :n%1 AND (h.cognome < :n%1 OR h.id < :i%1)"
                                  " ORDER BY h.cognome DESC, h.id DESC LIMIT 1),"
                                  " (SELECT MAX(h.id) FROM gestvol h WHERE h.dimiss = 0 AND h.aspett = 0"
                                  " AND h.cognome IS NULL AND (:n%1 IS NOT NULL OR h.id < :i%1)))")
                       .arg(i);
        }
        ScratchQuery q(sql, places_);
        for (int i = 0; i < now.size(); ++i) {
            q->setParam(QStringLiteral("n%1").arg(i), nameParam(now[i].name));
            q->setParam(QStringLiteral("i%1").arg(i), now[i].id);
        }
        q->open();
        if (q->isEmpty() || q->loadedValue(0, 0).toLongLong() != top)
            return false; // changed again meanwhile: read it whole
        for (int i = 0; i < now.size(); ++i) {
            const QVariant before = q->loadedValue(0, i + 1);
            const qint64 place = before.isNull() ? kFirst : before.toLongLong();
            if (byPlace.contains(place))
                return false; // two people in one place: not this list
            byPlace.insert(place, now[i]);
        }
    }

    // The people not changed keep their order; each changed one goes after the person before it.
    QVector<QVariant> values(list_->fields().size());
    QList<RowPtr> rows;
    rows.reserve(count + byPlace.size());
    RowPtr newHighest;
    int newHighestAt = -1;
    auto append = [&](const RowPtr &row, int id) {
        if (!newHighest || id > newHighest->values[idCol].toInt()) {
            newHighest = row;
            newHighestAt = int(rows.size());
        }
        rows.append(row);
    };
    auto placeAfter = [&](qint64 place) {
        for (auto at = byPlace.find(place); at != byPlace.end(); at = byPlace.find(place)) {
            values[idCol] = at->id;
            values[nameCol] = at->name;
            append(list_->makeRow(values), at->id);
            place = at->id;
            byPlace.erase(at);
        }
    };
    placeAfter(kFirst);
    for (int r = 0; r < count; ++r) {
        const RowPtr row = list_->loadedRow(r);
        const int id = row->values[idCol].toInt();
        if (changed.contains(id))
            continue;
        append(row, id);
        placeAfter(id);
    }
    if (!byPlace.isEmpty())
        return false; // the person before one of them is not in this list: read it whole
    list_->replaceRows(std::move(rows));
    highest_ = newHighest;
    highestAt_ = newHighestAt;
    return true;
}

RowPtr ActiveStaffFollower::highestRow()
{
    if (highest_ && list_->loadedRow(highestAt_) == highest_)
        return highest_;
    const int idCol = list_->fieldByName(QStringLiteral("id"))->index();
    highest_.reset();
    highestAt_ = -1;
    for (int r = 0, count = list_->loadedCount(); r < count; ++r) {
        const RowPtr row = list_->loadedRow(r);
        if (!highest_ || row->values[idCol].toInt() > highest_->values[idCol].toInt()) {
            highest_ = row;
            highestAt_ = r;
        }
    }
    return highest_;
}

void ActiveStaffFollower::prune()
{
    if (seen_.number < 0 || oldest_ < 0 || seen_.number - oldest_ < 2 * kKeptLogRows)
        return;
    // Not cut now, or not all of it: the next reading, which reads the oldest row again, cuts on.
    if (cutLog(db_, QStringLiteral("gestvol_registro"), seen_.number - kKeptLogRows) >= 0)
        oldest_ = seen_.number - kKeptLogRows + 1;
}

} // namespace frame
