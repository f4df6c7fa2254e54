#pragma once

#include <QString>

#include <functional>

// A private server with a large generated register, shared by every benchmark: the register is
// generated once and reused by later runs.
namespace benchdb {

constexpr int kServices = 1000000;

QString dir();      // data folder of the benchmark server
QString socketPath();
int port();
QString database(); // the database holding the generated register

// Starts the server and makes sure the register holds `services` services (generated only when
// the count differs). Writes an ODBC data source "tarvena_servizi" for it and points ODBCINI at it.
void ensureRegister(int services = kServices);

// Writes servizi.ini into `folder` naming the benchmark database.
void writeSettings(const QString &folder);

long rssKb(); // resident memory of this process

// Milliseconds of `fn`, best of `runs`.
double timeMs(const std::function<void()> &fn, int runs = 5);

// Milliseconds the mariadb command-line client takes to run `sql` (process start included).
double clientMs(const QString &sql, int runs = 5);

void report(const QString &what, double ms, long kb, double targetMs, long targetKb);

} // namespace benchdb
