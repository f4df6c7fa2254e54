#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

#include "platform/Connection.h"

class QSqlQuery;

namespace platform {

class LinkThread;

// A link of its own to a connection's server, with its settings but the account of the SQL
// search (Connection::searchTarget, which cannot read the section passwords nor the server's
// accounts), for statements the operator types: it runs queries and changes nothing. A statement
// that would take a lock another session can wait on (a locking read, a named lock) is not sent:
// a search that runs for long must hold up no workstation. Each statement runs alone (text after its end is
// refused by the server, not run) in a read-only transaction of a read-only session, asserted
// again before it, so the server refuses every write; and only statements that begin as a query
// are sent, as a statement that begins otherwise could switch the session back to read-write
// (SET STATEMENT ... FOR, a compound BEGIN ... END). Once the statement has ended, its session
// holds nothing: the transaction is rolled back and every named lock it took is released, so a
// result shown for long blocks no other workstation. The session dies with the link: nothing the
// operator set stays for a later link.
//
// The link is made, used and closed on a thread of its own (a LinkThread): the caller's thread
// goes on processing its events while a statement runs, and reads the held rows through the
// link's thread.
class ReadOnlyLink {
public:
    // Opens the link; ConnectionLostError when the server cannot be reached, DbError when the data
    // source names no search account.
    explicit ReadOnlyLink(Connection *c);
    // Closes the link and gives the memory of its rows back to the system.
    ~ReadOnlyLink();
    // The same without waiting for it: a large result takes long to free. The caller's own part
    // ends here; the rest is done in the background, one link after the other.
    static void closeLater(std::unique_ptr<ReadOnlyLink> link);
    // Waits until every link given to closeLater() is closed and its memory given back.
    static void waitClosed();
    ReadOnlyLink(const ReadOnlyLink &) = delete;
    ReadOnlyLink &operator=(const ReadOnlyLink &) = delete;

    // The link's name among the program's database connections.
    const QString &name() const { return name_; }

    // Runs `sql` and ends its transaction; the rows stay held on the link. Meanwhile the caller's
    // events are processed: the windows repaint, and an event handler may interrupt(). Throws
    // DbError with the server's message, or with the reason the statement was not sent.
    void run(const QString &sql);
    // What the last run() gave: whether it returned rows, their columns and their number.
    bool hasRows() const { return hasRows_; }
    const QStringList &columns() const { return columns_; }
    int rowCount() const { return rows_; }
    // The values of the rows from `first`, at most `count` of them, as the held result has them.
    QList<QVariantList> rows(int first, int count) const;

    // Has the server stop what the link runs, through a second link of the same account opened
    // from the caller's thread (an account may stop only its own statements), asked again until
    // run() ends: a statement just about to start is stopped too. What then ends has failed or is
    // cut short; the link is then no use for more.
    void interrupt();
    bool interrupted() const { return interrupted_; }

    // True when `sql` begins as a query: SELECT, WITH, SHOW, EXPLAIN, DESCRIBE or DESC.
    static bool isQuery(const QString &sql);
    // The statements the link sends for `sql`, in order.
    static QStringList statementsFor(const QString &sql);

private:
    void open();
    void exec(const QString &sql);
    void close();
    void sendInterrupt();
    // The link sendInterrupt() stops the statement through.
    QString stopName() const { return name_ + QStringLiteral("#stop"); }

    Connection *conn_;
    QString name_;
    Connection::Target target_; // the search account's
    std::unique_ptr<LinkThread> link_;
    std::unique_ptr<QSqlQuery> q_;   // made, used and dropped on the link's thread
    unsigned long serverId_ = 0;     // the server's number for the link's session
    bool backslashEscapes_ = true;   // how the session reads quotes (its sql_mode)
    bool ansiQuotes_ = false;
    bool interrupted_ = false;
    bool hasRows_ = false;
    QStringList columns_;
    int rows_ = 0;
};

} // namespace platform
