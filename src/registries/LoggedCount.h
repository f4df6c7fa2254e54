#pragma once

#include "platform/AheadCount.h"

#include <QObject>
#include <QString>
#include <QVariantList>

#include <memory>

namespace platform {
class Connection;
class Query;
} // namespace platform

namespace registries {

// The rows of a table as COUNT(*) would give them now, without counting the table at each
// showing of its registry: counted once, then kept by the table's log of changes
// (db/gestvol_versione.sql, db/soci_versione.sql), whose rows say whether a change added or
// deleted a row. Nothing is written or locked for it, so no workstation's change waits for
// another's; it cuts the log's old rows now and then, as the staff follower does.
//
// It counts again when the log cannot tell: no log (an older database), another instance of the
// log (a dump loaded and brought up by createdb, the rows replaced by a script), the log row it
// remembers gone or logging another row (numbering gone back, log emptied or cut), too many
// changes since, or the row of the highest key gone with no change logged (table emptied by
// TRUNCATE, which no trigger sees).
// Numbers are taken when a change is written, not at commit. A number missing from the log is a
// change still being written or one rolled back: the count takes the committed changes after it,
// as COUNT(*) would, and keeps its place before it, so that the change is taken when it commits.
// A change still being written below the newest row when the table is counted would commit with
// a number already passed: then the count keeps no place and counts again next time.
//
// How it plugs in: a registry takes the count kept by the object that lives as long as the counts
// are wanted (keptBy(): the data module for the members, whose form is made at each opening; the
// staff registry itself), and asks count() at each showing. A form shown at once starts
// countAhead() before it is made and hands what it gives to count().
class LoggedCount : public QObject {
    Q_OBJECT
public:
    // A table, its integer key and its log.
    struct Log {
        QString table;
        QString key;
        QString log;      // the changes: numero, the key changed, +1/-1/0 rows
        QString instance; // the log's instance mark (one row, id 1)
    };
    static const Log &staff();   // gestvol
    static const Log &members(); // soci

    // The count of `log`'s table on `db` that `owner` keeps: a child of it, made at the first call.
    static LoggedCount *keptBy(QObject *owner, platform::Connection *db, const Log &log);

    // The table counted on a link of its own, started now, when the count has no place in the
    // log yet (its first showing, or the log could not tell last time); nothing otherwise.
    std::unique_ptr<platform::AheadCount> countAhead() const;
    // The rows stored now: from `ahead` when it gave its count, by the log where it can tell,
    // else counted on the server.
    int count(std::unique_ptr<platform::AheadCount> ahead = {});

private:
    LoggedCount(platform::Connection *db, QObject *owner, const Log &log);

    // A place in the log and the rows stored with every change up to it. number -1: no place,
    // the next count() counts.
    struct Mark {
        QString instance;
        qint64 number = -1;
        int key = 0;     // the key logged at `number`
        int rows = 0;    // the rows stored then
        int highest = 0; // the highest key stored then (0: none)
    };
    // The rows now from the changes logged since `mark_`, which moves as far as the log has no
    // gap; false when the log cannot tell.
    bool follow(int &rows);
    // The statement that counts the table and finds its place in the log, one row.
    QString wholeStatement() const;
    // The rows counted by wholeStatement() (run now, on any link to the same database), its
    // place in the log taken as the next count's start.
    int takeWhole(const QVariantList &row);
    // Counts the table and takes the log's newest row as the new place.
    int countWhole();
    // Whether no change numbered up to `number` is still being written: the log holds as many
    // rows up to it read uncommitted as `committed`.
    bool noneWritingUpTo(qint64 number, qint64 committed);
    // Cuts the log's rows far behind the place.
    void cut();

    platform::Connection *db_;
    platform::Query *query_;
    Log log_;
    Mark mark_;
    qint64 oldest_ = -1; // the oldest log row, as last seen (-1: unknown)
};

} // namespace registries
