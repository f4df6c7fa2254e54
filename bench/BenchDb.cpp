#include "BenchDb.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <cstdio>
#include <stdexcept>

namespace benchdb {

QString dir() { return QStringLiteral(SIRPALO_BENCH_DIR "/server"); }
QString socketPath() { return dir() + QStringLiteral("/mysqld.sock"); }
int port() { return SIRPALO_BENCH_DB_PORT; }
QString database() { return QStringLiteral("db_bench"); }

static QString script() { return QStringLiteral(SIRPALO_SOURCE_DIR "/db/server.sh"); }

static QString run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!input.isEmpty())
        p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error((program + u' ' + args.join(u' ') + QStringLiteral(" failed")).toStdString());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

static QString adminSql(const QString &sql)
{
    return run(QStringLiteral("mariadb"),
               {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socketPath(), QStringLiteral("-uroot"),
                QStringLiteral("-N"), QStringLiteral("-B"), database()},
               sql.toUtf8());
}

void ensureRegister(int services)
{
    // The server's temporary tables and the benchmark's temporary folders stay in the build tree.
    const QString tmp = dir() + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    run(script(), {QStringLiteral("start"), dir(), QString::number(port())});
    run(script(), {QStringLiteral("createdb"), dir(), database()});
    if (adminSql(QStringLiteral("SELECT COUNT(*) FROM servizi;")).toInt() != services) {
        std::fprintf(stderr, "generating a register of %d services...\n", services);
        run(script(), {QStringLiteral("genregister"), dir(), database(), QString::number(services)});
    }
    // The password the server keeps, read before the file that holds it is rewritten.
    const QString pw = run(script(), {QStringLiteral("password"), dir()});
    const QString ini = dir() + QStringLiteral("/odbc.ini");
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write odbc.ini");
    QTextStream(&f) << "[tarvena_servizi]\nDriver=MariaDB Unicode\nSERVER=127.0.0.1\nPORT=" << port()
                    << "\nDATABASE=" << database() << "\nUSER=sirpalo\nPASSWORD=" << pw << "\n";
    f.close();
    qputenv("ODBCINI", ini.toUtf8());
}

void writeSettings(const QString &folder, const QString &extraIni)
{
    QFile f(folder + QStringLiteral("/servizi.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write servizi.ini");
    QTextStream(&f) << "[ALIAS]\nALIASNAME=tarvena_servizi\n[DATABASE]\nDATABASE NAME=" << database()
                    << "\n[FEED]\nFEEDRSS=False\n"
                    << extraIni;
}

void chooseDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

MainModule::MainModule(int services)
{
    ensureRegister(services);
    writeSettings(folder_.path());
    mod_ = std::make_unique<frame::TModServ>(folder_.path() + QStringLiteral("/"));
    frame::ModServ = mod_.get();
}

MainModule::~MainModule()
{
    if (frame::ModServ == mod_.get())
        frame::ModServ = nullptr;
}

long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

long rssKb() { return statusKb("VmRSS"); }

double timeMs(const std::function<void()> &fn, int runs)
{
    double best = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

double clientMs(const QString &sql, int runs)
{
    return timeMs([&] { adminSql(sql); }, runs);
}

void report(const QString &what, double ms, long kb, double targetMs, long targetKb)
{
    const bool ok = ms < targetMs && kb < targetKb;
    std::printf("%-58s %8.2f ms %8ld KB   target < %.0f ms, < %ld KB   %s\n", qPrintable(what), ms, kb, targetMs,
                targetKb, ok ? "OK" : "OVER TARGET");
}

} // namespace benchdb
