/*
 * Prepares a private MariaDB server with generated registers, then times actions of the program on
 * it beside the same SQL run without the program. chooseDisplay() goes first, since it may replace
 * the process and takes the server's lock. MainModule and MainWindow then call ensureRegister()
 * and writeSettings(), so the ODBC source and servizi.ini name the right database before the data
 * module is built. The timing functions return Figures, which the report functions print and
 * mostly check against targets. captureStatements() collects the SQL an action sent, for
 * rawMeasure() to replay. TMPDIR, ODBCINI, frame::ModServ and frame::FrmAuto are process-wide
 * state behind all this.
 */
#include "BenchDb.h"

#include "frame/untAuto.h"
#include "platform/Allocator.h"
#include "platform/InstantMnemonics.h"
#include "platform/Dialogs.h"
#include "register/UntServizi.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardPaths>
#include <QTextStream>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <malloc.h>
#include <sys/file.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace benchdb {

QString dir() { return QStringLiteral(SIRPALO_BENCH_DIR "/server"); }
QString socketPath() { return dir() + QStringLiteral("/mysqld.sock"); }
int port() { return SIRPALO_BENCH_DB_PORT; }
int largeServices()
{
    const QByteArray v = qgetenv("SIRPALO_BENCH_SERVICES");
    // kServices is initialised from this before main runs, where no caller could catch an
    // exception, so a bad value ends the process with a message. toInt() also refuses forms such
    // as "5e6" and numbers too large for an int.
    if (v.isEmpty())
        return kRealServices;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok || n < 1) {
        std::fprintf(stderr, "SIRPALO_BENCH_SERVICES must be a number of services, not '%s'\n", v.constData());
        std::exit(2);
    }
    return n;
}

QString database() { return database(kServices); }
QString database(int services, int staff)
{
    // The real size keeps the name it always had, so its generated register is reused.
    QString name = services == kRealServices ? QStringLiteral("db_bench") : QStringLiteral("db_bench_%1").arg(services);
    // A staff of kStaff adds no suffix: database(10000) is db_bench_10000, while database(10000,
    // 20) is db_bench_10000_staff_20.
    if (staff != kStaff)
        name += QStringLiteral("_staff_%1").arg(staff);
    return name;
}

static QString script() { return QStringLiteral(SIRPALO_SOURCE_DIR "/db/server.sh"); }

// Runs a program to its end and returns its trimmed standard output; its error output goes
// straight to ours. A program that cannot start, crashes or exits with a code other than 0 ends in
// an exception, so callers need not check the result.
static QString run(const QString &program, const QStringList &args, const QByteArray &input = {})
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!input.isEmpty())
        p.write(input);
    // The child sees the end of its input only once this channel is closed; a client reading SQL
    // from standard input would otherwise wait forever, and so would the wait below, which has no
    // time limit.
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error((program + u' ' + args.join(u' ') + QStringLiteral(" failed")).toStdString());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

static QString adminSql(const QString &sql, const QString &db = database())
{
    // The SQL goes in through standard input, so it may hold several statements and needs no shell
    // quoting. --no-defaults has to be the first option to be accepted. -N and -B leave out the
    // headings and separate columns with tabs, which ensureRegister() relies on when it splits the
    // answer.
    return run(QStringLiteral("mariadb"),
               {QStringLiteral("--no-defaults"), QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--socket=") + socketPath(), QStringLiteral("-uroot"),
                QStringLiteral("-N"), QStringLiteral("-B"), db},
               sql.toUtf8());
}

QString password() { return run(script(), {QStringLiteral("password"), dir()}); }

// The password of the search's database user, which the server keeps in its data source file.
static QString searchPassword()
{
    // Reads back the SEARCH_PASSWORD line that ensureRegister() writes again each time; the 16
    // skipped characters are the length of "SEARCH_PASSWORD=". The result is a null string when
    // the file or the line is absent.
    QFile f(dir() + QStringLiteral("/odbc.ini"));
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray &line : f.readAll().split('\n'))
            if (line.trimmed().startsWith("SEARCH_PASSWORD="))
                return QString::fromUtf8(line.trimmed().mid(16));
    return {};
}

void ensureRegister(int services, int staff)
{
    // The benchmark's temporary folders stay in the build tree, apart from the server's own.
    const QString tmp = dir() + QStringLiteral("/scratch");
    QDir().mkpath(tmp);
    // Set before the script runs, because child processes take their environment from this one
    // when they start.
    qputenv("TMPDIR", QFile::encodeName(tmp));
    run(script(), {QStringLiteral("start"), dir(), QString::number(port())});
    const QString db = database(services, staff);
    run(script(), {QStringLiteral("createdb"), dir(), db});
    // A register made before the persons were realistic, or without the counts per block, is
    // generated again; so is one made before its staff registry.
    const QString state = adminSql(
        QStringLiteral("SELECT (SELECT COUNT(*) FROM servizi), (SELECT COUNT(DISTINCT paese) FROM trasport),"
                       " (SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE()"
                       " AND TABLE_NAME = 'servizi_blocchi'), (SELECT COUNT(*) FROM gestvol);"),
        db);
    // The answer is one row of four counts, such as 1000000, 120, 1, 400. value() gives an empty
    // string for a missing column, which toInt() turns into 0, so a short answer counts as a
    // mismatch and leads to generation.
    const QStringList got = state.split(u'\t');
    const bool newStaff = got.value(3).toInt() != staff;
    if (newStaff) {
        std::fprintf(stderr, "generating a staff registry of %d people in %s...\n", staff, qPrintable(db));
        run(script(), {QStringLiteral("genstaff"), dir(), db, QString::number(staff)});
    }
    // A new staff forces a new register even when the service count is right, because the crews
    // are drawn from the staff. With the row 10000, 120, 1, 400 and a request for 10000 services
    // and 20 people, both are generated; with 400 people neither is.
    if (newStaff || got.value(0).toInt() != services || got.value(1).toInt() < 100 || got.value(2).toInt() != 1) {
        std::fprintf(stderr, "generating a register of %d services in %s...\n", services, qPrintable(db));
        run(script(), {QStringLiteral("genregister"), dir(), db, QString::number(services)});
    }
    // The password the server keeps, read before the file that holds it is rewritten.
    const QString pw = password();
    const QString searchPw = searchPassword();
    const QString ini = dir() + QStringLiteral("/odbc.ini");
    QFile f(ini);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write odbc.ini");
    // The temporary stream flushes into the file when it is destroyed at the end of this
    // statement, so everything is written before close().
    QTextStream(&f) << "[tarvena_servizi]\nDriver=MariaDB Unicode\nSERVER=127.0.0.1\nPORT=" << port()
                    << "\nDATABASE=" << db << "\nUSER=sirpalo\nPASSWORD=" << pw
                    << "\nSEARCH_USER=sirpalo_ricerca\nSEARCH_PASSWORD=" << searchPw << "\n";
    f.close();
    qputenv("ODBCINI", ini.toUtf8());
}

void writeSettings(const QString &folder, const QString &extraIni, int services, int staff)
{
    QFile f(folder + QStringLiteral("/servizi.ini"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write servizi.ini");
    // extraIni follows the [FEED] section directly: keys given without a section heading of their
    // own belong to [FEED].
    QTextStream(&f) << "[ALIAS]\nALIASNAME=tarvena_servizi\n[DATABASE]\nDATABASE NAME=" << database(services, staff)
                    << "\n[FEED]\nFEEDRSS=False\n"
                    << extraIni;
}

void restartUnderXvfb()
{
    // This also stops the restart from repeating: xvfb-run sets DISPLAY for the program it starts,
    // so the second pass returns here.
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    QFile cmdline(QStringLiteral("/proc/self/cmdline"));
    if (xvfb.isEmpty() || !cmdline.open(QIODevice::ReadOnly))
        return;
    // The kernel ends every argument with a zero byte, so splitting leaves one empty item after
    // the last argument. Only that one is removed; an empty argument passed on purpose stays.
    QList<QByteArray> args = cmdline.readAll().split('\0');
    if (!args.isEmpty() && args.last().isEmpty())
        args.removeLast();
    if (args.isEmpty())
        return;
    // The first argument may be a relative path or a bare name found through PATH, so the
    // executable's resolved path takes its place.
    args[0] = QFile::encodeName(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")));
    args = QList<QByteArray>{QFile::encodeName(xvfb), "-a", "-s", "-screen 0 1024x768x24"} + args;
    // xvfb-run keeps its authority file under TMPDIR: the server's scratch folder.
    const QString tmp = dir() + QStringLiteral("/scratch");
    QDir().mkpath(tmp);
    qputenv("TMPDIR", QFile::encodeName(tmp));
    // execv wants a null-terminated array of writable pointers. They point into the byte arrays of
    // args, which must therefore stay alive and unchanged until the call.
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Text still in the stdout buffer would be lost when execv replaces the process image. execv
    // returns only on failure, and the caller then carries on in this process.
    std::fflush(stdout);
    execv(argv[0], argv.data());
    std::fprintf(stderr, "cannot start xvfb-run, running offscreen\n");
}

// One benchmark at a time on the shared server: each switches the server's general log on and
// off and reads it, so another one's statements would mix into its raw side. The lock is held
// until the process ends.
static void waitForTheServer()
{
    // A benchmark's own child runs within its parent's turn.
    if (qEnvironmentVariableIsSet("SIRPALO_BENCH_TURN_HELD"))
        return;
    QDir().mkpath(dir());
    const QByteArray path = QFile::encodeName(dir() + QStringLiteral("/bench.lock"));
    // The descriptor is deliberately left open, since closing it would release the lock. O_CLOEXEC
    // keeps it out of the programs started later: a server that inherited it could hold the lock
    // after this process has ended.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    // The first attempt does not block, so the waiting message appears only when another process
    // really holds the lock; the second call then sleeps until it is free.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        std::printf("waiting for another benchmark on the server in %s to end\n", qPrintable(dir()));
        std::fflush(stdout);
        ::flock(fd, LOCK_EX);
    }
}

void settleProcess()
{
    waitForTheServer();
    // A runtime folder in the build tree when the session has none (Qt would pick a fixed one in /tmp).
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = dir() + QStringLiteral("/run");
        QDir().mkpath(runtime);
        // Qt expects a runtime folder that its owner alone can access.
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    }
}

void chooseDisplay()
{
    platform::setAllocatorLimits();
    // Buttons answer their Alt+letter at once, as in the program.
    platform::InstantMnemonics::install();
    // When this replaces the process, main starts over and comes here again with DISPLAY set. The
    // server's lock is taken only afterwards, because its close-on-exec descriptor would not
    // survive the restart.
    restartUnderXvfb();
    settleProcess();
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::printf("display: offscreen (no X server and no xvfb-run): times are lower than on a screen\n");
    } else {
        std::printf("display: X server %s\n", qgetenv("DISPLAY").constData());
    }
    std::fflush(stdout);
    // A message box would wait for an operator that a benchmark does not have.
    platform::setMessageResponder([](const platform::MsgRequest &req) -> platform::MsgButton {
        // The responder never returns a button. _Exit skips destructors and stdio's own flushing,
        // hence the explicit flushes, and the exit code 3 tells this end from the 2 of a bad
        // SIRPALO_BENCH_SERVICES.
        std::fprintf(stderr, "benchmark ended by a message box: %s\n", qPrintable(req.text));
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(3);
    });
}

QString displayName()
{
    return QGuiApplication::platformName() == QStringLiteral("xcb") ? QStringLiteral("X")
                                                                   : QGuiApplication::platformName();
}

MainModule::MainModule(int services, int staff) : services_(services)
{
    // The order matters: ensureRegister() sets ODBCINI and writeSettings() creates servizi.ini,
    // and both must be in place before the module is built on that folder. The folder is declared
    // before the module, so it is removed after the module is destroyed.
    ensureRegister(services, staff);
    writeSettings(folder_.path(), {}, services, staff);
    mod_ = std::make_unique<frame::TModServ>(folder_.path() + QStringLiteral("/"));
    frame::ModServ = mod_.get();
}

MainModule::~MainModule()
{
    // Cleared only while it still points at this module, so that a module made later keeps its own
    // registration. The body runs before the members are destroyed, so the global is already null
    // when the module goes.
    if (frame::ModServ == mod_.get())
        frame::ModServ = nullptr;
}

MainWindow::MainWindow(int services, int staff) : mod_(services, staff)
{
    // main_ then stays null, so callers must check isOpen() before they use operator-> or
    // newMission(). mod_ is declared first and thus outlives the window.
    if (!mod_->Database->isOpen())
        return;
    main_ = std::make_unique<frame::TFrmAuto>();
    frame::FrmAuto = main_.get();
    // As the operator finds it: painted, and what the program does once it is on the screen
    // (reading the active staff ahead of the first service form) done.
    toPaint([this] { main_->show(); }, within(main_.get()));
    QApplication::processEvents();
}

MainWindow::~MainWindow()
{
    if (main_ && frame::FrmAuto == main_.get())
        frame::FrmAuto = nullptr;
}

reg::TfrmServizi *MainWindow::newMission()
{
    // The form does not exist until the action runs, so the target looks up reg::frmServizi at
    // each paint instead of capturing a pointer beforehand.
    toPaint([this] { main_->acnNewMission->trigger(); },
            [](QWidget *w) { return reg::frmServizi && (w == reg::frmServizi || reg::frmServizi->isAncestorOf(w)); });
    return reg::frmServizi;
}

void chooseType(reg::TfrmServizi *form, const QString &type)
{
    const int i = form->TIPO->findText(type);
    toPaint(
        [&] {
            // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the
            // user, so the signal is emitted by hand for the handlers that listen to it.
            form->TIPO->setCurrentIndex(i);
            emit form->TIPO->activated(i);
        },
        within(form));
}

long statusKb(const char *key, qint64 pid)
{
    QFile f(pid > 0 ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The colon makes the name match whole. For "VmRSS" a line reading "VmRSS:   123456 kB" loses
    // its prefix, is trimmed and split at the blank, and gives 123456. The result is -1 when the
    // file cannot be read or has no such line.
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

long rssKb() { return statusKb("VmRSS"); }

// Resets the peak of resident memory, so that VmHWM tells the peak of what follows.
static void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

Figures measure(const std::function<void()> &fn, int runs, bool warm, const std::function<void()> &before)
{
    if (warm) {
        if (before)
            before();
        fn();
    }
    Figures out;
    QList<double> ms;
    // At least one run is made even for zero or less, so the list of times is never empty when the
    // median is taken.
    for (int i = 0; i < std::max(1, runs); ++i) {
        if (before)
            before();
        // The base is read and the peak reset before the timer starts, so neither adds to the
        // time. Each run has its own base, and peakKb keeps the largest rise of them all.
        const long base = rssKb();
        resetPeak();
        QElapsedTimer t;
        t.start();
        fn();
        ms << t.nsecsElapsed() / 1e6;
        out.peakKb = std::max(out.peakKb, statusKb("VmHWM") - base);
    }
    std::sort(ms.begin(), ms.end());
    // With 7 runs this is the fourth smallest time; with an even number it is the upper of the two
    // middle ones, with no averaging.
    out.medianMs = ms[ms.size() / 2];
    out.minMs = ms.first();
    return out;
}

Figures measureHeld(const std::function<void()> &fn, const std::function<void()> &undo, int runs, bool warm,
                    const std::function<void()> &prepare)
{
    if (warm) {
        if (prepare)
            prepare();
        fn();
        undo();
    }
    runs = std::max(1, runs);
    Figures out;
    QList<double> ms;
    QList<long> held;
    // Hands freed heap pages back to the system first. Otherwise the first results could fill
    // memory that is already resident, and their growth would read as too small.
    malloc_trim(0);
    long before = rssKb();
    const long base = before;
    resetPeak();
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer t;
        t.start();
        fn();
        ms << t.nsecsElapsed() / 1e6;
        // Growth is taken from one run to the next. Readings of 100000, 103000, 105000 and 107100
        // KB give 3000, 2000 and 2100, whose median is 2100. What prepare() allocates between two
        // runs counts too, since the earlier reading predates it.
        const long now = rssKb();
        held << now - before;
        before = now;
    }
    // Unlike measure(), this is a single peak over all the runs together, with every result still
    // in place, so it grows with the number of runs.
    out.peakKb = statusKb("VmHWM") - base;
    // undo() must be callable once per run, in a row, each call removing one result; the measuring
    // is over by now.
    for (int i = 0; i < runs; ++i)
        undo();
    std::sort(ms.begin(), ms.end());
    std::sort(held.begin(), held.end());
    out.medianMs = ms[ms.size() / 2];
    out.minMs = ms.first();
    out.heldKb = held[held.size() / 2];
    return out;
}

namespace {
// Notes the first paint of a target widget.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(const std::function<bool(QWidget *)> &target) : target_(target)
    {
        // A filter on the application sees the events of every widget, including those created
        // after the watch begins.
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted() const { return painted_; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override
    {
        // The flag is set just before the widget receives its paint event, and once set it stays.
        // Returning false lets the event go on, so the watch does not alter what is painted.
        if (!painted_ && e->type() == QEvent::Paint && o->isWidgetType() && target_(static_cast<QWidget *>(o)))
            painted_ = true;
        return false;
    }

private:
    std::function<bool(QWidget *)> target_;
    bool painted_ = false;
};
} // namespace

double toPaint(const std::function<void()> &input, const std::function<bool(QWidget *)> &target, int timeoutMs)
{
    // The watch is installed before the input, so a paint that happens inside input() itself is
    // counted.
    PaintWatch watch(target);
    QElapsedTimer t;
    t.start();
    input();
    // The flag is checked between passes of the event loop, so the time includes the painting
    // itself. A single long handler can overrun timeoutMs, because the limit is checked only here.
    while (!watch.painted() && t.elapsed() < timeoutMs)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = t.nsecsElapsed() / 1e6;
    return watch.painted() ? ms : -1;
}

Figures measurePaint(const std::function<void()> &input, const std::function<bool(QWidget *)> &target, int runs,
                     bool warm, const std::function<void()> &before)
{
    if (warm) {
        if (before)
            before();
        toPaint(input, target);
    }
    Figures out;
    QList<double> ms;
    for (int i = 0; i < std::max(1, runs); ++i) {
        if (before)
            before();
        // What the preparation left to paint is painted before the input.
        QApplication::processEvents();
        const long base = rssKb();
        resetPeak();
        double t = toPaint(input, target);
        if (t < 0) {
            std::printf("  nothing painted after the input within 30 s\n");
            // A run without a paint counts as a huge time instead of being dropped. One such run
            // out of seven sorts last and leaves the median alone; four of them make the median
            // 1e9 and miss any sensible target.
            t = 1e9;
        }
        ms << t;
        out.peakKb = std::max(out.peakKb, statusKb("VmHWM") - base);
    }
    std::sort(ms.begin(), ms.end());
    out.medianMs = ms[ms.size() / 2];
    out.minMs = ms.first();
    return out;
}

std::function<bool(QWidget *)> within(const QWidget *w)
{
    // Holds a plain pointer, so the widget must outlive the returned function.
    return [w](QWidget *painted) { return painted == w || w->isAncestorOf(painted); };
}

std::function<bool(QWidget *)> inWindow(const QString &objectName)
{
    return [objectName](QWidget *painted) { return painted->window()->objectName() == objectName; };
}

double timeMs(const std::function<void()> &fn, int runs) { return measure(fn, runs).medianMs; }

// A client-library connection of this process to `db` as root, kept open for later calls.
static QSqlDatabase rootConnection(const QString &db)
{
    // The connection name comes from the database name, so each database has one connection in the
    // process and later calls reuse it. Only a closed connection is configured and opened, as the
    // options take effect on opening.
    const QString name = QStringLiteral("raw_") + db;
    QSqlDatabase c = QSqlDatabase::contains(name) ? QSqlDatabase::database(name)
                                                  : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
    if (!c.isOpen()) {
        c.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + socketPath());
        c.setDatabaseName(db);
        c.setUserName(QStringLiteral("root"));
        if (!c.open())
            throw std::runtime_error(("raw connection to " + db + ": " + c.lastError().text()).toStdString());
    }
    return c;
}

QStringList captureStatements(const std::function<void()> &fn)
{
    const QString root = QStringLiteral("mysql");
    adminSql(QStringLiteral("SET GLOBAL log_output = 'TABLE'; TRUNCATE TABLE general_log; SET GLOBAL general_log = 1;"),
             root);
    try {
        fn();
    } catch (...) {
        // The log is a global server setting that would outlast this process, so it is switched
        // off before the exception travels on.
        adminSql(QStringLiteral("SET GLOBAL general_log = 0;"), root);
        throw;
    }
    adminSql(QStringLiteral("SET GLOBAL general_log = 0;"), root);
    // The program's own user only: not this process's raw connections, nor these statements.
    QSqlQuery q(rootConnection(root));
    // The bracket in the pattern marks the end of the user name: sirpalo matches, sirpalo_ricerca
    // does not. 'Execute' rows carry the prepared statements with their values filled in, so the
    // separate 'Prepare' rows are not needed.
    if (!q.exec(QStringLiteral("SELECT argument FROM mysql.general_log WHERE command_type IN ('Query', 'Execute')"
                               " AND user_host LIKE 'sirpalo[%'")))
        throw std::runtime_error(("reading the general log: " + q.lastError().text()).toStdString());
    QStringList statements;
    while (q.next())
        statements << QString::fromUtf8(q.value(0).toByteArray());
    adminSql(QStringLiteral("TRUNCATE TABLE general_log;"), root);
    return statements;
}

QSqlDatabase rawConnection(int services, int staff) { return rootConnection(database(services, staff)); }
QSqlDatabase rawConnection(const QString &database) { return rootConnection(database); }

long long rawRun(QSqlDatabase &db, const QStringList &statements, const QVariantList &values)
{
    long long n = 0;
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        bool ok = true;
        // Captured statements already contain their values, and a question mark in one may be
        // plain text, so without values nothing is prepared or bound.
        if (values.isEmpty() || !sql.contains(u'?')) {
            ok = q.exec(sql);
        } else {
            ok = q.prepare(sql);
            // Each statement binds from the first value again and takes no more than it has
            // question marks: with three values, a statement with two marks gets the first two.
            for (int i = 0; ok && i < values.size() && i < sql.count(u'?'); ++i)
                q.bindValue(i, values[i]);
            ok = ok && q.exec();
        }
        if (!ok)
            throw std::runtime_error(("raw: " + q.lastError().text() + " in " + sql).toStdString());
        const int cols = q.record().count();
        while (q.next()) {
            // Each value is fetched and thrown away, so that the cost of reading the result is in
            // the time. A statement without a result set has no columns and no rows, and adds
            // nothing to the count.
            for (int c = 0; c < cols; ++c)
                q.value(c);
            ++n;
        }
    }
    return n;
}

Figures rawMeasure(const QStringList &statements, int services, int runs, const QVariantList &values, int staff)
{
    QSqlDatabase db = rawConnection(services, staff);
    // Connecting happens outside the measured function, and the unmeasured first run warms the
    // server's caches.
    return measure([&] { rawRun(db, statements, values); }, runs, true);
}

double clientMs(const QString &sql, int runs)
{
    QStringList statements;
    // The text is cut at every semicolon, so none may stand inside a quoted value. Blank pieces,
    // such as the one after a final semicolon, are dropped.
    for (const QString &s : sql.split(u';'))
        if (!s.trimmed().isEmpty())
            statements << s.trimmed();
    return rawMeasure(statements, kServices, runs).medianMs;
}

bool report(const QString &what, const Figures &f, double targetMs, long targetKb)
{
    // What an action that stays done holds; otherwise its peak.
    const long kb = f.heldKb >= 0 ? f.heldKb : f.peakKb;
    // Both limits are inclusive here, while the overload below is strict: exactly 50 ms against a
    // target of 50 passes here and fails there.
    const bool ok = f.medianMs <= targetMs && kb <= targetKb;
    std::printf("%-56s median %8.2f ms  min %8.2f ms %8ld KB %s  target <= %.0f ms, <= %ld KB   %s\n", qPrintable(what),
                f.medianMs, f.minMs, kb, f.heldKb >= 0 ? "held" : "peak", targetMs, targetKb, ok ? "OK" : "OVER TARGET");
    return ok;
}

bool report(const QString &what, double ms, long kb, double targetMs, long targetKb)
{
    const bool ok = ms < targetMs && kb < targetKb;
    std::printf("%-56s median %8.2f ms %8ld KB   target < %.0f ms, < %ld KB   %s\n", qPrintable(what), ms, kb,
                targetMs, targetKb, ok ? "OK" : "OVER TARGET");
    return ok;
}

void reportRaw(const QString &what, const Figures &raw, const Figures &action)
{
    // An action that sends nothing has no raw side to compare with.
    if (raw.medianMs < 0.005) {
        std::printf("  %-54s nothing sent to the server\n", qPrintable("raw, same statements: " + what));
        return;
    }
    std::printf("  %-54s median %8.2f ms  min %8.2f ms   ratio %.2f\n", qPrintable("raw, same statements: " + what),
                raw.medianMs, raw.minMs, action.medianMs / raw.medianMs);
}

QString statements(int n) { return n == 1 ? QStringLiteral("the statement") : QStringLiteral("the %1 statements").arg(n); }

bool reportStaffGrowth(const QString &what, const Figures &few, const Figures &many, double maxRatio)
{
    // Only the times decide: 20 ms growing to 28 ms is x1.40 and holds against 1.5, while 32 ms is
    // x1.60 and does not. Memory is printed for information.
    const double ratio = few.medianMs > 0 ? many.medianMs / few.medianMs : 0.0;
    const auto kb = [](const Figures &f) { return f.heldKb >= 0 ? f.heldKb : f.peakKb; };
    const bool ok = ratio <= maxRatio;
    std::printf("  %-54s %8.2f ms with %d -> %8.2f ms with %d people   x%.2f (target <= x%.1f %s), memory %ld -> %ld KB\n",
                qPrintable("growth with the staff: " + what), few.medianMs, kFewStaff, many.medianMs, kManyStaff, ratio,
                maxRatio, ok ? "OK" : "OVER TARGET", kb(few), kb(many));
    return ok;
}

bool reportGrowth(const QString &what, const Figures &small, const Figures &large, double maxRatio)
{
    // The sizes in the line are the constants kSmall and kServices, not taken from the figures, so
    // the caller must pass results measured on those two registers, in that order. The memory
    // shown is the peak, even for figures that have a held value.
    const double ratio = small.medianMs > 0 ? large.medianMs / small.medianMs : 0.0;
    const bool ok = ratio <= maxRatio;
    std::printf("  %-54s %8.2f ms at %d -> %8.2f ms at %d   x%.2f (target <= x%.1f %s), memory %ld -> %ld KB\n",
                qPrintable("growth: " + what), small.medianMs, kSmall, large.medianMs, kServices, ratio, maxRatio,
                ok ? "OK" : "OVER TARGET", small.peakKb, large.peakKb);
    return ok;
}

} // namespace benchdb
