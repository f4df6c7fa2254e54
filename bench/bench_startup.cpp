// Start-up on a large register: from the start to the shown main window (the splash's own time
// aside), with its memory, on a private server holding 1,000,000 generated services.
//
//   bench_startup [services]      default 1000000; the server folder /tmp/sbs-<uid> is kept between
//                                 runs so that the register is generated once
#include "frame/Startup.h"
#include "frame/UntIntro.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>

#include <cstdio>
#include <unistd.h>

namespace {

const QString kServer = QStringLiteral(SIRPALO_SOURCE_DIR "/db/server.sh");
const QString kDb = QStringLiteral("db_bench_startup");

QString run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s %s failed\n", qPrintable(program), qPrintable(args.join(u' ')));
        std::exit(1);
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Kilobytes of a line of /proc/self/status ("VmRSS", "VmHWM").
long statusKb(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char *argv[])
{
    const long services = argc > 1 ? std::atol(argv[1]) : 1000000;
    const QString dir = QStringLiteral("/tmp/sbs-%1").arg(::getuid());
    const int port = 24000 + int(::getuid() % 1000);
    run(kServer, {QStringLiteral("start"), dir, QString::number(port)});
    run(kServer, {QStringLiteral("createdb"), dir, kDb});
    const QStringList client = {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + dir + QStringLiteral("/mysqld.sock"),
                                QStringLiteral("-uroot"), QStringLiteral("-N"), QStringLiteral("-B"), kDb};
    if (run(QStringLiteral("mariadb"), client, "SELECT COUNT(*) FROM servizi").toLong() != services)
        std::printf("%s\n", qPrintable(run(kServer, {QStringLiteral("genregister"), dir, kDb, QString::number(services)})));

    QTemporaryDir app;
    QFile odbc(app.filePath(QStringLiteral("odbc.ini")));
    odbc.open(QIODevice::WriteOnly);
    const QByteArray pw = qgetenv("SIRPALO_DB_PASSWORD").isEmpty() ? QByteArray("sirpalo") : qgetenv("SIRPALO_DB_PASSWORD");
    odbc.write(QStringLiteral("[tarvena_servizi]\nDriver=MariaDB Unicode\nSERVER=127.0.0.1\nPORT=%1\nDATABASE=%2\nUSER=sirpalo\nPASSWORD=")
                   .arg(port)
                   .arg(kDb)
                   .toUtf8()
               + pw + '\n');
    odbc.close();
    qputenv("ODBCINI", odbc.fileName().toUtf8());
    QFile ini(app.filePath(QStringLiteral("servizi.ini")));
    ini.open(QIODevice::WriteOnly);
    ini.write(QStringLiteral("[DATABASE]\nODBC DSN=tarvena_servizi\nDATABASE NAME=%1\n[OPTIONS]\nNOME ASSOCIAZIONE=Banco di prova\n"
                             "[FEED]\nFEEDRSS=False\n")
                  .arg(kDb)
                  .toUtf8());
    ini.close();

    // The mariadb client doing the home page's reading, for comparison.
    QElapsedTimer t;
    t.start();
    run(QStringLiteral("mariadb"), client,
        "select num, data_serv, ora_serv, tipo, cliente, num118, motivo, trasp_a, stato, trasp_r, deleted from servizi "
        "order by num desc limit 0,15; select count(*) from servizi;");
    const qint64 clientMs = t.elapsed();

    QApplication qapp(argc, argv);
    int failures = 0;
    platform::setMessageResponder([&failures](const platform::MsgRequest &r) {
        ++failures;
        std::fprintf(stderr, "message: %s\n", qPrintable(r.text));
        return platform::mbOK;
    });
    const long rssBefore = statusKb("VmRSS");
    t.restart();
    frame::createProgram(app.path() + u'/');
    frame::FrmAuto->showMaximized();
    QElapsedTimer wait;
    wait.start();
    while (!(frame::FrmAuto->windowHandle() && frame::FrmAuto->windowHandle()->isExposed()) && wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const bool exposed = frame::FrmAuto->windowHandle() && frame::FrmAuto->windowHandle()->isExposed();
    QCoreApplication::processEvents();
    const qint64 startMs = t.elapsed();
    const long rssAfter = statusKb("VmRSS");
    const long peak = statusKb("VmHWM");

    std::printf("services in the register:           %ld\n", services);
    std::printf("start to shown main window:         %lld ms (target < 1000 ms)%s\n", static_cast<long long>(startMs),
                exposed ? "" : " [window not exposed]");
    std::printf("mariadb client, same home queries:  %lld ms (ratio %.1f)\n", static_cast<long long>(clientMs),
                clientMs > 0 ? double(startMs) / double(clientMs) : 0.0);
    std::printf("resident memory: %.1f MB before, %.1f MB after, peak %.1f MB (target < 100 MB)\n", rssBefore / 1024.0,
                rssAfter / 1024.0, peak / 1024.0);
    std::printf("error messages during start-up:     %d\n", failures);
    std::printf("%s\n", startMs < 1000 && peak < 100 * 1024 && failures == 0 ? "PASS" : "FAIL");

    frame::destroyProgram();
    platform::setMessageResponder({});
    run(kServer, {QStringLiteral("stop"), dir});
    return 0;
}
