// Start-up as the operator sees it: from launching the built program to its main window painted
// on the screen with the home page filled (the program says so on standard output when
// SIRPALO_READY_MARKER is set), over the benchmark register (bench/BenchDb.h). Next to it: an empty
// Qt Widgets main window launched the same way and shown the same way, full screen (what any Qt
// program pays), and the statements the program sent during its start-up (read from the server's
// log) run raw in one connection of this process. Both programs run on the display when there is
// one; without one the benchmark starts itself under xvfb-run (1024x768), offscreen only without it.
//
//   bench_startup [services] [runs]   defaults 1000000 services and 7 runs of each program
#include "BenchDb.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

// The median of the program's painted main window against the empty one's, in every run of
// the benchmark.
constexpr double kTargetRatio = 3.0;

struct Launch {
    double ms = 0;  // launch to ready
    long rssKb = 0; // resident memory when ready
    long peakKb = 0;
};

// The program in a folder of the benchmark's own, beside the servizi.ini written for it (the
// program reads its settings from its own folder). A hard link: the same file as the build's.
QString placeProgram(const QString &folder, int services)
{
    const QString exe = QDir(folder).filePath(QStringLiteral("sirpalo"));
    QFile::remove(exe);
    if (::link(SIRPALO_PROGRAM, QFile::encodeName(exe).constData()) != 0
        && !QFile::copy(QStringLiteral(SIRPALO_PROGRAM), exe))
        throw std::runtime_error("cannot place the program in " + folder.toStdString());
    benchdb::writeSettings(folder, QStringLiteral("[OPTIONS]\nNOME ASSOCIAZIONE=Banco di prova\n"), services);
    return exe;
}

// Starts `program` and waits for its ready line; the process is ended right after. What the
// program writes on standard error is shown only when it never gets ready.
Launch launch(const QString &program, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProgram(program);
    QElapsedTimer t;
    t.start();
    p.start();
    QByteArray out;
    while (!out.contains("SIRPALO READY\n")) {
        if (!p.waitForReadyRead(30000)) {
            p.kill();
            p.waitForFinished();
            throw std::runtime_error(program.toStdString() + ": no ready line within 30 s (start-up failed?)\n"
                                     + p.readAllStandardError().toStdString());
        }
        out += p.readAllStandardOutput();
    }
    Launch l;
    l.ms = t.nsecsElapsed() / 1e6;
    l.rssKb = benchdb::statusKb("VmRSS", p.processId());
    l.peakKb = benchdb::statusKb("VmHWM", p.processId());
    p.kill();
    p.waitForFinished();
    return l;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct Figures {
    double medianMs, minMs, rssMb, peakMb;
};

Figures figures(const std::vector<Launch> &runs)
{
    std::vector<double> ms, rss, peak;
    for (const Launch &l : runs) {
        ms.push_back(l.ms);
        rss.push_back(l.rssKb / 1024.0);
        peak.push_back(l.peakKb / 1024.0);
    }
    return {median(ms), *std::min_element(ms.begin(), ms.end()), median(rss), median(peak)};
}

QString admin(const QString &sql)
{
    QProcess p;
    p.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--socket=") + benchdb::socketPath(),
                                        QStringLiteral("-uroot"), QStringLiteral("-N"), QStringLiteral("-B")});
    p.write(sql.toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error("mariadb: " + p.readAllStandardError().toStdString());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The statements one start-up of the program sends, in order, as the server's general log has
// them (prepared statements with their values in place).
QStringList startupStatements(const QString &program, const QProcessEnvironment &env)
{
    admin(QStringLiteral("SET GLOBAL general_log = 0; TRUNCATE TABLE mysql.general_log;"
                         "SET GLOBAL log_output = 'TABLE'; SET GLOBAL general_log = 1;"));
    try {
        launch(program, env);
    } catch (...) {
        admin(QStringLiteral("SET GLOBAL general_log = 0;"));
        throw;
    }
    admin(QStringLiteral("SET GLOBAL general_log = 0;"));
    const QString rows = admin(QStringLiteral("SELECT command_type, HEX(argument) FROM mysql.general_log "
                                              "WHERE user_host LIKE 'sirpalo[%' AND command_type IN ('Query', 'Execute');"));
    QStringList statements;
    for (const QString &row : rows.split(u'\n', Qt::SkipEmptyParts))
        statements << QString::fromUtf8(QByteArray::fromHex(row.section(u'\t', 1).toLatin1()));
    admin(QStringLiteral("TRUNCATE TABLE mysql.general_log;"));
    return statements;
}

} // namespace

int main(int argc, char *argv[])
{
    benchdb::restartUnderXvfb();
    benchdb::settleProcess();
    const long services = argc > 1 ? std::atol(argv[1]) : benchdb::kServices;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    // On a display this process holds a connection to it all along, so that the X server does not
    // reset between two launches (xvfb-run's server does when its last client leaves).
    std::unique_ptr<QCoreApplication> app;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        app = std::make_unique<QCoreApplication>(argc, argv);
    else
        app = std::make_unique<QGuiApplication>(argc, argv);
    try {
        benchdb::ensureRegister(int(services)); // also points ODBCINI at the benchmark's data source

        const QString folder = QStringLiteral(SIRPALO_BENCH_DIR "/startup");
        for (const char *sub : {"", "/tmp", "/run"})
            QDir().mkpath(folder + QLatin1String(sub));
        QFile::setPermissions(folder + QStringLiteral("/run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString program = placeProgram(folder, int(services));

        // Both programs alike: the same display (offscreen without one), temporary and runtime
        // folders of their own (so neither meets a running program's single-instance socket).
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const bool onDisplay = env.contains(QStringLiteral("DISPLAY")) && !env.value(QStringLiteral("DISPLAY")).isEmpty();
        if (!onDisplay)
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SIRPALO_READY_MARKER"), QStringLiteral("1"));
        env.insert(QStringLiteral("TMPDIR"), folder + QStringLiteral("/tmp"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder + QStringLiteral("/run"));

        launch(program, env); // warm-up: files in the page cache, server buffers filled
        launch(QStringLiteral(SIRPALO_EMPTY_WINDOW), env);
        QProcessEnvironment labelEnv = env;
        labelEnv.insert(QStringLiteral("SIRPALO_EMPTY_WINDOW_LABEL"), QStringLiteral("1"));
        std::vector<Launch> prog, empty, label;
        for (int i = 0; i < runs; ++i) {
            prog.push_back(launch(program, env));
            empty.push_back(launch(QStringLiteral(SIRPALO_EMPTY_WINDOW), env));
            label.push_back(launch(QStringLiteral(SIRPALO_EMPTY_WINDOW), labelEnv));
        }
        const QStringList statements = startupStatements(program, env);
        const benchdb::Figures raw = benchdb::rawMeasure(statements, int(services), runs);

        const Figures p = figures(prog), e = figures(empty), l = figures(label);
        const double ratio = p.medianMs / e.medianMs;
        // For information: the slowest launch of the program against the empty window's median.
        double worst = 0;
        for (const Launch &l : prog)
            worst = std::max(worst, l.ms / e.medianMs);
        const double extraMb = p.rssMb - e.rssMb;
        std::printf("services in the register: %ld; %d runs of each program after one warm-up, %s\n", services, runs,
                    onDisplay ? "on the display" : "offscreen");
        std::printf("%-40s %9s %9s %14s %10s\n", "", "median", "min", "resident", "peak");
        std::printf("%-40s %6.0f ms %6.0f ms %11.1f MB %7.1f MB\n", "program: launch to painted home page", p.medianMs,
                    p.minMs, p.rssMb, p.peakMb);
        std::printf("%-40s %6.0f ms %6.0f ms %11.1f MB %7.1f MB\n", "empty full-screen window, same launch", e.medianMs,
                    e.minMs, e.rssMb, e.peakMb);
        std::printf("%-40s %6.0f ms %6.0f ms %11.1f MB %7.1f MB\n", "  for reference: the same with one label", l.medianMs,
                    l.minMs, l.rssMb, l.peakMb);
        std::printf("%-40s %6.1f ms %6.1f ms\n",
                    qPrintable(QStringLiteral("its %1 start-up statements, raw").arg(statements.size())), raw.medianMs,
                    raw.minMs);
        const bool timeOk = ratio <= kTargetRatio;
        std::printf("time: %.2f x the empty window (target <= %.1f x), its slowest launch %.2f x   %s\n", ratio,
                    kTargetRatio, worst, timeOk ? "OK" : "OVER TARGET");
        std::printf("memory: %.1f MB above the empty window (target <= 40 MB)   %s\n", extraMb,
                    extraMb <= 40 ? "OK" : "OVER TARGET");
        std::printf("statements the program sent during start-up:\n");
        for (const QString &s : statements)
            std::printf("  %s\n", qPrintable(s.simplified().left(150)));
        const bool pass = timeOk && extraMb <= 40;
        std::printf("%s\n", pass ? "PASS" : "FAIL");
        if (!pass)
            return 2;
    } catch (const std::exception &ex) {
        std::fprintf(stderr, "bench_startup: %s\n", ex.what());
        return 1;
    }
    return 0;
}
