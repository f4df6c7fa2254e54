#pragma once

#include <QString>
#include <QStringList>

class QSqlDatabase;
class QSqlQuery;

namespace platform {

class Connection;

// A link of its own to a connection's server, with its settings, for statements the operator
// types: it runs queries and changes nothing. Each statement runs alone (text after its end is
// refused by the server, not run) in a read-only transaction of a read-only session, asserted
// again before it, so the server refuses every write; and only statements that begin as a query
// are sent, as a statement that begins otherwise could switch the session back to read-write
// (SET STATEMENT ... FOR, a compound BEGIN ... END). The session dies with the link: nothing the
// operator set stays for a later link. Rows read stay readable while the link lives.
class ReadOnlyLink {
public:
    // Opens the link; ConnectionLostError when the server cannot be reached.
    explicit ReadOnlyLink(Connection *c);
    ~ReadOnlyLink();
    ReadOnlyLink(const ReadOnlyLink &) = delete;
    ReadOnlyLink &operator=(const ReadOnlyLink &) = delete;

    QSqlDatabase db() const;

    // Runs `sql` on `q` (a query on db()) and ends its transaction; the rows stay in `q`. Throws
    // DbError with the server's message, or with the reason the statement was not sent.
    void exec(QSqlQuery &q, const QString &sql);
    // The same on a thread of its own, while this thread's events are processed until it ends:
    // the windows repaint, and an event handler may interrupt() it.
    void execWaiting(QSqlQuery &q, const QString &sql);
    // Has the server stop what the link runs, through the connection the link was opened from
    // (a link of its own to the same server), asked again until execWaiting() ends: a statement
    // just about to start is stopped too. What then ends has failed or is cut short; the link is
    // then no use for more.
    void interrupt();
    bool interrupted() const { return interrupted_; }

    // True when `sql` begins as a query: SELECT, WITH, SHOW, EXPLAIN, DESCRIBE or DESC.
    static bool isQuery(const QString &sql);
    // The statements the link sends for `sql`, in order.
    static QStringList statementsFor(const QString &sql);

private:
    void sendInterrupt();

    Connection *conn_;
    QString name_;
    unsigned long serverId_ = 0; // the server's number for the link's session
    bool interrupted_ = false;
};

} // namespace platform
