#pragma once

#include <QString>

class QObject;

namespace platform {
class Connection;
class Query;
} // namespace platform

namespace registries {

// The number of people stored in `gestvol`, as COUNT(*) would give it now, without counting the
// staff at each showing of the staff registry: counted once, then kept by the log of staff changes
// (db/gestvol_versione.sql), whose rows say whether a change added or deleted a person. Nothing
// is written or locked for it, so no workstation's staff change waits for another's.
//
// It counts the staff again when the log cannot tell: no log (an older database), another
// instance of the log (a dump loaded and brought up by createdb, staff replaced by a script), the
// row it remembers gone or logging another person (numbering gone back, log emptied or cut), too
// many changes since, or the person of the highest id gone with no change logged (staff emptied
// by TRUNCATE, which no trigger sees).
// Numbers are taken when a change is written, not at commit. A number missing from the log is a
// change still being written or one rolled back: the count takes the committed changes after it,
// as COUNT(*) would, and keeps its place before it, so that the change is taken when it commits.
// A change still being written below the newest row when the staff are counted would commit with
// a number already passed: then the count keeps no place and counts again next time.
//
// TFrmInsertVol makes one on the main connection and asks it at each showing.
class StaffCount {
public:
    // Its query is made as a child of `owner`, on `db`.
    StaffCount(platform::Connection *db, QObject *owner);

    // The people stored now; counted on the server when the log cannot tell.
    int count();

private:
    // A place in the log and the people stored with every change up to it. number -1: no place,
    // the next count() counts.
    struct Mark {
        QString instance;
        qint64 number = -1;
        int person = 0;  // the person logged at `number`
        int people = 0;  // the people stored then
        int highest = 0; // the highest id stored then (0: none)
    };
    // The people now from the changes logged since `mark_`, which moves as far as the log has
    // no gap; false when the log cannot tell.
    bool follow(int &people);
    // Counts the staff and takes the log's newest row as the new place.
    int countWhole();
    // Whether no change numbered up to `number` is still being written: the log holds as many
    // rows up to it read uncommitted as `committed`.
    bool noneWritingUpTo(qint64 number, qint64 committed);

    platform::Connection *db_;
    platform::Query *query_;
    Mark mark_;
};

} // namespace registries
