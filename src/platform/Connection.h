#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSqlDriver;
class QSqlError;

namespace platform {

class ConnectionLostError;
class Dataset;
class DbError;
struct RefusedChange;

// The program's one database connection. It is named either by an alias (an ODBC data-source
// name, whose server, port, socket, database, user and password are read through unixODBC) or by a
// driver name with parameters; the parameter list ("DATABASE NAME=...", "USER NAME=...",
// "PASSWORD=...", "SERVER NAME=...", "PORT=...", "SOCKET=...", "ODBC DSN=...") overrides what the
// data source says. Underneath it always speaks the MariaDB protocol.
class Connection {
public:
    explicit Connection(QString name);
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    const QString &name() const { return name_; }

    void setAliasName(const QString &alias);   // clears the driver name
    void setDriverName(const QString &driver); // clears the alias
    const QString &aliasName() const { return alias_; }
    const QString &driverName() const { return driver_; }

    void setParams(const QStringList &keyValueLines);
    const QStringList &params() const { return params_; }
    // The value of a parameter (key compared without regard to case); empty when absent.
    QString param(const QString &key) const;

    // Throws DbError with the failure's own message; gives up within a few seconds.
    void open();
    void close();
    bool isOpen() const;
    // Opens on first use, like a dataset that needs the connection, and opens again when the link
    // was found broken (ConnectionLostError when the server still cannot be reached). Inside a
    // LongStatement outside a transaction it is the connection for long statements.
    QSqlDatabase db() const;

    // Seconds an interactive statement may wait for the server's answer before the link counts as
    // broken; a frozen server so holds the program only that long. Applies from the next (re)open.
    void setReadTimeout(int seconds) { readTimeout_ = seconds; }
    int readTimeout() const { return readTimeout_; }
    // The same for statements run inside a LongStatement.
    void setLongReadTimeout(int seconds) { longReadTimeout_ = seconds; }
    int longReadTimeout() const { return longReadTimeout_; }

    // True once a failure showed the link broken; the next db() reconnects.
    bool linkLost() const { return lost_; }
    // Counts the opens: datasets and callers can tell that statements they kept belong to an old link.
    int generation() const { return generation_; }
    // Looks at a failure of a statement on this connection: a broken link is marked for a reconnect
    // (and any transaction counts as rolled back by the server). True when the link broke.
    bool noteFailure(const QSqlError &e);
    // Throws the error for a failed statement: ConnectionLostError (plain words, the server's text
    // after them) when the link broke, otherwise DbError with the server's message.
    [[noreturn]] void throwFailure(const QSqlError &e);
    // The connection that owns a driver (of its main or long-statement link), null when none.
    static Connection *ofDriver(const QSqlDriver *driver);
    // Loads the database driver's libraries and sets up its client library on a thread of its
    // own, so that the first open() finds them ready; open() waits for that thread.
    static void preloadDriver();
    static void waitForDriver();
    // True when the error says the link to the server broke.
    static bool isLinkError(const QSqlError &e);
    // The function `name` of the client library under the database driver; null when not found.
    static void *clientFunction(const char *name);

    void startTransaction();
    void commit();
    void rollback(); // never throws
    bool inTransaction() const { return inTransaction_; }

    // Applies the cached updates of the datasets in one transaction, `inside` run first in it, then
    // empties their caches. On failure everything is rolled back, the caches stay as they were, and
    // the error is rethrown. Each save also writes a token of its own in its transaction: when the
    // answer to the commit is lost (CommitUnknownError) the next save first looks the token up, so
    // that changes the server did store leave the caches instead of being written twice.
    void applyUpdates(const QList<Dataset *> &datasets, const std::function<void()> &inside = {});
    // The same, but a change refused because another workstation changed or deleted its row is
    // dropped from its cache (the row shown as the server now has it) and the others are written.
    QList<RefusedChange> applyUpdatesDroppingRefused(const QList<Dataset *> &datasets,
                                                     const std::function<void()> &inside = {});

    // Runs a statement with bound positional values; returns the affected row count.
    int execute(const QString &sql, const QVariantList &values = {});

    struct Target {
        QString host, socket, database, user, password;
        int port = 0;
        bool operator==(const Target &) const = default;
    };
    // Where the connection would go with its current alias, driver and parameters.
    Target resolve() const;
    // Where its link went when it was last opened: the server, database and account the open
    // connection uses, without reading the data source again.
    const Target &linkTarget() const { return linkTarget_; }
    // The same server and database with the account of the SQL search, named by the keys
    // SEARCH_USER and SEARCH_PASSWORD of the same data source: an account that reads the tables
    // but not the section passwords, and nothing of the server's accounts. Its user is empty when
    // the data source names none (the search then does not run: never as the program's account).
    Target searchTarget() const;

private:
    friend class LongStatement;
    friend class LinkThread;
    friend class ReadOnlyLink;
    // Opens (or opens again) the link `linkName` with this connection's settings, or with
    // `target` when given. A link that is not `owned` is left out of ofDriver(): its failures say
    // nothing of this connection's links.
    QSqlDatabase openLink(const QString &linkName, int readTimeout, bool owned = true, const Target *target = nullptr);
    // The same to `target`, from any thread; with an `owner`, ofDriver() gives it for the link.
    static QSqlDatabase openLinkTo(const QString &linkName, const Target &target, int readTimeout,
                                   Connection *owner = nullptr);
    // The ODBC data source the settings name (the alias, or the parameter "ODBC DSN"); may be empty.
    QString dataSourceName() const;
    static void closeLink(const QString &linkName);
    // The failure to reach the server for a link of its own, in plain words with the server's.
    static ConnectionLostError noServer(const DbError &e);
    QString longName() const { return name_ + QStringLiteral("#long"); }
    void reconnect() const;
    struct UnknownSave;
    void settleUnknownSave();
    bool tokenStored(const QString &token);
    void forgetToken(const QString &token);

    QString name_;
    QString alias_;
    QString driver_;
    QStringList params_;
    Target linkTarget_;
    bool inTransaction_ = false;
    bool lost_ = false;
    int generation_ = 0;
    int readTimeout_ = 5;
    int longReadTimeout_ = 3600;
    int longDepth_ = 0;
    std::shared_ptr<UnknownSave> unknownSave_; // shared: its type is known only where it is used
};

// While it lives, statements that the operator started on purpose and that may take long (a check
// over the whole register) run on a link of their own with the long read timeout, so the short
// timeout of interactive statements does not cut them. Inside a transaction they stay on the main
// link, with its timeout.
class LongStatement {
public:
    explicit LongStatement(Connection *c);
    ~LongStatement();
    LongStatement(const LongStatement &) = delete;
    LongStatement &operator=(const LongStatement &) = delete;

private:
    Connection *c_;
};

// Reads one key of an ODBC data source (user odbc.ini, then the system one). Empty when absent.
QString odbcDataSourceValue(const QString &dsn, const QString &key);
bool odbcDataSourceExists(const QString &dsn);

} // namespace platform
