#pragma once

#include "frame/dmMod.h"

#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// A private server with a large generated register, shared by every benchmark: the register is
// generated once and reused by later runs.
namespace benchdb {

constexpr int kServices = 1000000;

QString dir();      // folder of the benchmark server, in the build tree (bench/server)
QString socketPath();
int port();
QString database(); // the database holding the generated register

// Starts the server and makes sure the register holds `services` services (generated only when
// the count differs). Writes an ODBC data source "tarvena_servizi" for it and points ODBCINI at it.
void ensureRegister(int services = kServices);

// Writes servizi.ini into `folder` naming the benchmark database, with `extraIni` at its end.
void writeSettings(const QString &folder, const QString &extraIni = {});

// Runs offscreen when there is no display: call it before the QApplication is made.
void chooseDisplay();

// The main data module over the benchmark register (ensureRegister), made from settings in a
// folder of its own; frame::ModServ points at it while it lives.
class MainModule {
public:
    explicit MainModule(int services = kServices);
    MainModule(const MainModule &) = delete;
    MainModule &operator=(const MainModule &) = delete;
    ~MainModule();

    frame::TModServ *operator->() const { return mod_.get(); }

private:
    QTemporaryDir folder_;
    std::unique_ptr<frame::TModServ> mod_;
};

long statusKb(const char *key); // kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM")
long rssKb();                   // resident memory of this process

// Milliseconds of `fn`, best of `runs`.
double timeMs(const std::function<void()> &fn, int runs = 5);

// Milliseconds the mariadb command-line client takes to run `sql` (process start included).
double clientMs(const QString &sql, int runs = 5);

void report(const QString &what, double ms, long kb, double targetMs, long targetKb);

} // namespace benchdb
