#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace platform {

class Dataset;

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
    QSqlDatabase db() const; // opens on first use, like a dataset that needs the connection

    void startTransaction();
    void commit();
    void rollback(); // never throws
    bool inTransaction() const { return inTransaction_; }

    // Applies the cached updates of the datasets in one transaction, then empties their caches.
    // On failure everything is rolled back, the caches stay as they were, and the error is rethrown.
    void applyUpdates(const QList<Dataset *> &datasets);

    // Runs a statement with bound positional values; returns the affected row count.
    int execute(const QString &sql, const QVariantList &values = {});

    struct Target {
        QString host, socket, database, user, password;
        int port = 0;
    };
    // Where the connection would go with its current alias, driver and parameters.
    Target resolve() const;

private:
    QString name_;
    QString alias_;
    QString driver_;
    QStringList params_;
    bool inTransaction_ = false;
};

// Reads one key of an ODBC data source (user odbc.ini, then the system one). Empty when absent.
QString odbcDataSourceValue(const QString &dsn, const QString &key);
bool odbcDataSourceExists(const QString &dsn);

} // namespace platform
