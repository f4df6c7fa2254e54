#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class QObject;
class QSqlQuery;
class QThread;

namespace platform {

class Connection;

// A link of its own to a connection's server, with its settings, for statements the operator
// types: it runs queries and changes nothing. Each statement runs alone (text after its end is
// refused by the server, not run) in a read-only transaction of a read-only session, asserted
// again before it, so the server refuses every write; and only statements that begin as a query
// are sent, as a statement that begins otherwise could switch the session back to read-write
// (SET STATEMENT ... FOR, a compound BEGIN ... END). Once the statement has ended, its session
// holds nothing: the transaction is rolled back and every named lock it took is released, so a
// result shown for long blocks no other workstation. The session dies with the link: nothing the
// operator set stays for a later link.
//
// The link is made, used and closed on a thread of its own (a database connection belongs to
// the thread that made it): the caller's thread goes on processing its events while a statement
// runs, and reads the held rows through the link's thread.
class ReadOnlyLink {
public:
    // Opens the link; ConnectionLostError when the server cannot be reached.
    explicit ReadOnlyLink(Connection *c);
    // Closes the link and gives the memory of its rows back to the system.
    ~ReadOnlyLink();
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

    // Has the server stop what the link runs, through the connection the link was opened from
    // (a link of its own to the same server), asked again until run() ends: a statement just
    // about to start is stopped too. What then ends has failed or is cut short; the link is then
    // no use for more.
    void interrupt();
    bool interrupted() const { return interrupted_; }

    // True when `sql` begins as a query: SELECT, WITH, SHOW, EXPLAIN, DESCRIBE or DESC.
    static bool isQuery(const QString &sql);
    // The statements the link sends for `sql`, in order.
    static QStringList statementsFor(const QString &sql);

private:
    // Runs `fn` on the link's thread and waits for it; its exception is thrown here.
    void onLinkThread(const std::function<void()> &fn) const;
    void open();
    void exec(const QString &sql);
    void close();
    void sendInterrupt();

    Connection *conn_;
    QString name_;
    std::unique_ptr<QThread> thread_;
    QObject *context_ = nullptr;     // lives on thread_
    std::unique_ptr<QSqlQuery> q_;   // made, used and dropped on thread_
    unsigned long serverId_ = 0;     // the server's number for the link's session
    bool interrupted_ = false;
    bool hasRows_ = false;
    QStringList columns_;
    int rows_ = 0;
};

} // namespace platform
