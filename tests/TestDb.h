#pragma once

#include "platform/Connection.h"

#include <QString>
#include <QStringList>

#include <memory>

// The private test server started by the CTest fixture, and fresh databases on it.
namespace testdb {

QString socketPath();
int port();
QString user();
QString password();

// Drops and creates `database` with the schema and lookup rows.
void freshDatabase(const QString &database);

// Writes an ODBC data source `dsn` naming `database` on the test server into a private odbc.ini
// and points unixODBC at it (ODBCINI).
void writeDataSource(const QString &dsn, const QString &database);

// A connection through an ODBC data source written for `database`.
std::unique_ptr<platform::Connection> connect(const QString &database, const QString &name = QStringLiteral("SERV"));

// Runs statements as the server's administrator through the command-line client.
QString adminSql(const QString &database, const QString &statements);

// A value of one statement on a second, independent connection (a fresh one each call).
QVariant scalar(const QString &database, const QString &sql);

} // namespace testdb
