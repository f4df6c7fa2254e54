#pragma once

#include "platform/Dataset.h"

#include <QList>
#include <QString>

class QObject;

namespace platform {
class Connection;
class Query;
} // namespace platform

namespace frame {

// Keeps the active staff list that the crew lookups of every service form share (`TModServ`'s
// `qryVolActive`) as the staff are stored, whichever workstation changed them. The staff triggers
// log each change with the person it touched (db/gestvol_versione.sql); the follower remembers the
// last log row its list reflects and, when the list is wanted, reads only the people logged since
// then. It reads the whole list instead when the log cannot tell what changed: another instance of
// the log (a dump loaded and brought up by createdb, staff replaced by a script), the row it
// remembers gone or changed (numbering gone back, log emptied or cut), a logged change lost (a hole
// no transaction is still writing), too many changes, or the list's person of the highest id gone
// with no change logged (staff emptied without the triggers).
//
// TModServ makes one with its connection and list and calls bringUpToDate() from OpenActiveStaff;
// nothing else reads the log.
class ActiveStaffFollower {
public:
    // The queries it needs are made as children of `owner`, on `db`.
    ActiveStaffFollower(platform::Connection *db, platform::Query *list, QObject *owner);

    // Opens the list, or brings the open list up to the active staff stored now.
    void bringUpToDate();

private:
    // A place in the log: the log's instance, the number of a row and the person it logged. The
    // list reflects every change up to `number`; -1: not known, the list is read whole next time.
    struct Mark {
        QString instance;
        qint64 number = -1;
        int person = 0;
    };
    // The place the list will reflect when read whole now, read before it.
    Mark markForWholeRead();
    // Brings the open list up to date by the changes logged since `seen_`; false when they cannot
    // be followed and the list must be read whole. `next` gets the place the list then reflects.
    bool follow(Mark &next);
    // Deletes old log rows, keeping enough for the lists of other workstations.
    void prune();
    // The list's row of the highest id (null when the list is empty). Kept from the last time the
    // list was gone through, and checked to be still in its place, so that a form that finds
    // nothing changed does not go through thousands of people.
    platform::RowPtr highestRow();

    platform::Connection *db_;
    platform::Query *list_;
    platform::Query *changes_;
    platform::Query *places_;
    platform::Query *marks_;
    Mark seen_;
    platform::RowPtr highest_;
    int highestAt_ = -1; // its row in the list
    qint64 oldest_ = -1; // the log's oldest row when last read (-1: none)
};

} // namespace frame
