// The maintenance operations and the SQL search on a register of 1,000,000 services, each next to
// the same statements the program sends for it, run raw through the client library in this
// process; and the resident memory of the search while its result is shown, after "Pulisci",
// after the window is closed, after a large statement that failed and after one stopped with Esc
// part-way through its transfer; and the longest the window stops answering (the longest gap between
// two turns of the program's event loop) while the search's rows arrive, while they reach the grid
// and on "Pulisci". A message box other than the repair's own "done" and the one a
// phase expects ends the run with its text. Exits 1 when a target is missed.
#include "BenchDb.h"

#include "frame/UntDBDump.h"
#include "frame/UntFind.h"
#include "frame/dmMod.h"
#include "platform/Connection.h"
#include "platform/Dialogs.h"
#include "platform/ReadOnlyLink.h"
#include "platform/ResultSetModel.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// The numbering check: the register read in windows of this many rows, in order of number.
constexpr int kCheckWindow = 50000;
const QString kCheckSql = QStringLiteral("select id,num from servizi where num >= ? order by num asc limit %1");
// The repair: one placeholder service per missing number, in one transaction.
const QString kRepairSql = QStringLiteral("insert into servizi (num, centralino, note, tipo,bolla,deleted) \n"
                                          "value (?,'SYSTEM','RIALLINEAMENTO NUMERO SERVIZI', 'RIALLINEAMENTO',0,1)");
const QString kSearchSql = QStringLiteral("select * from servizi");
// The whole register again, failing at its last row (the subquery gives more than one row there).
const QString kFailingSql =
    QStringLiteral("select s.*, (select t.cod from tipo_serv t where s.id = %1) as fine from servizi s");
// Resident memory that may stay once a search's result is gone.
constexpr long kKeptTargetKb = 16 * 1024;
// Runs of the failing and of the stopped search.
constexpr int kFaultRuns = 5;
// The longest the window may stop answering, and the time the whole search may take next to the
// same statements run raw.
constexpr double kGapTargetMs = 100;
constexpr double kSearchRatioTarget = 1.5;

// The longest gap between two turns of the event loop while armed: a timer that should fire every
// 10 ms notes how late it comes.
class GapMeter {
public:
    GapMeter()
    {
        timer_.setInterval(10);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            worstMs_ = std::max(worstMs_, clock_.nsecsElapsed() / 1e6);
            clock_.restart();
        });
    }
    void start()
    {
        clock_.start();
        timer_.start();
    }
    // The worst gap since start(), the time until now included.
    double stop()
    {
        worstMs_ = std::max(worstMs_, clock_.nsecsElapsed() / 1e6);
        timer_.stop();
        return worstMs_;
    }
    double worstMs() const { return worstMs_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double worstMs_ = 0;
};

// Turns the event loop for `ms`.
void turnFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the search in `find` to its whole result in the grid, painted.
void searchToTheEnd(frame::TFrmFind &find)
{
    find.SpeedButton1->click();
    QEventLoop loop;
    while (find.result()->isFilling())
        loop.processEvents(QEventLoop::AllEvents, 5);
    find.grab();
}

// The beginning of the message box the current phase expects besides the repair's "done"
// (empty: none), and the texts of those shown.
QString expectedMessage;
QStringList messagesShown;

[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "bench_maintenance: %s\n", qPrintable(what));
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(1);
}

void exec(QSqlQuery &q, const QString &sql)
{
    if (!q.exec(sql))
        fail(q.lastError().text() + QStringLiteral(" in ") + sql);
}

// The check's statements: each window from the number after the last one read.
long long rawCheck(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(kCheckSql.arg(kCheckWindow)))
        fail(q.lastError().text());
    qint64 from = INT_MIN;
    long long rows = 0;
    for (;;) {
        q.bindValue(0, from);
        if (!q.exec())
            fail(q.lastError().text());
        int read = 0, last = 0;
        while (q.next()) {
            q.value(0).toInt();
            last = q.value(1).toInt();
            ++read;
        }
        q.finish();
        rows += read;
        if (read < kCheckWindow || last == INT_MAX)
            return rows;
        from = qint64(last) + 1;
    }
}

// The repair's statements for `missing`.
void rawRepair(QSqlDatabase &db, const QList<int> &missing)
{
    QSqlQuery q(db);
    if (!q.prepare(kRepairSql))
        fail(q.lastError().text());
    QSqlQuery t(db);
    exec(t, QStringLiteral("START TRANSACTION"));
    for (const int num : missing) {
        q.bindValue(0, num);
        if (!q.exec())
            fail(q.lastError().text());
    }
    q.finish();
    exec(t, QStringLiteral("COMMIT"));
}

// The search's statements as the program sends them, each row of the result read through the
// client library as the program holds it; no value converted (the program converts only the rows
// in sight). Returns the rows read.
long long rawSearch(QSqlDatabase &db, const QStringList &statements)
{
    long long rows = 0;
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        exec(q, sql);
        while (q.next())
            ++rows;
    }
    return rows;
}

// The same statements through the command-line client, as an operator would run them at a
// terminal: every row read and written out as text (--quick: row by row, as it arrives), the
// output thrown away. The password goes in an options file readable by this account only.
// Returns the milliseconds, or -1 without the client or when it fails.
double cliSearchMs(const platform::Connection::Target &target, const QStringList &statements)
{
    QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty())
        client = QStandardPaths::findExecutable(QStringLiteral("mysql"));
    QTemporaryDir folder;
    if (client.isEmpty() || !folder.isValid())
        return -1;
    QFile options(folder.filePath(QStringLiteral("client.cnf")));
    if (!options.open(QIODevice::WriteOnly))
        return -1;
    options.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QTextStream(&options) << "[client]\nuser=" << target.user << "\npassword=" << target.password << "\n"
                          << (target.socket.isEmpty() ? QStringLiteral("host=%1\nport=%2\n").arg(target.host).arg(target.port)
                                                      : QStringLiteral("socket=%1\n").arg(target.socket));
    options.close();
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(client, {QStringLiteral("--defaults-extra-file=") + options.fileName(), QStringLiteral("--batch"),
                     QStringLiteral("--quick"), target.database});
    p.write((statements.join(QStringLiteral(";\n")) + QStringLiteral(";\n")).toUtf8());
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::printf("  the command-line client failed: %s\n", p.readAllStandardError().constData());
        return -1;
    }
    return t.nsecsElapsed() / 1e6;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Runs the search of `sql` in `find` and waits until it has ended; with `stopAfterMs` >= 0, Esc is
// pressed that long after the click. The message it shows must begin with `message`.
void searchWithMessage(frame::TFrmFind &find, const QString &sql, const QString &message, int stopAfterMs = -1)
{
    find.SQL->setPlainText(sql);
    expectedMessage = message;
    messagesShown.clear();
    if (stopAfterMs >= 0)
        QTimer::singleShot(stopAfterMs, [&find] {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(find.SQL, &press);
        });
    find.SpeedButton1->click();
    find.grab();
    expectedMessage.clear();
    if (messagesShown.size() != 1)
        fail(QStringLiteral("the search of \"%1\" did not end with \"%2\" but with: %3")
                 .arg(sql, message, messagesShown.join(QStringLiteral(" / "))));
}

// Returns false when a target is missed.
bool run()
{
    bool ok = true;
    benchdb::MainModule mod;
    if (!mod->Database->isOpen())
        fail(QStringLiteral("the program's connection did not open"));
    QSqlDatabase raw = benchdb::rawConnection();
    QSqlQuery mq(raw);
    exec(mq, QStringLiteral("SELECT MAX(num), COUNT(*) FROM servizi"));
    mq.next();
    const int top = mq.value(0).toInt();
    std::printf("register: %d services, numbers up to %d\n\n", mq.value(1).toInt(), top);

    // The numbering check.
    frame::TFrmDBDump dlg;
    dlg.show();
    QString lastLine;
    const benchdb::Figures check = benchdb::measure(
        [&] {
            dlg.checkconsistenza->click();
            lastLine = dlg.Memo1->toPlainText().section(u'\n', -1);
        },
        5);
    long long rawRows = 0;
    const benchdb::Figures rawChecked = benchdb::measure([&] { rawRows = rawCheck(raw); }, 5);
    std::printf("check: \"%s\" (raw rows %lld)\n", qPrintable(lastLine), rawRows);
    ok &= benchdb::report(QStringLiteral("numbering check"), check, 2 * rawChecked.medianMs, 64 * 1024);
    benchdb::reportRaw(QStringLiteral("the check's windows"), rawChecked, check);
    std::printf("\n");

    // The repair of 1,000 missing numbers: a service stored 1,000 numbers above the last leaves
    // them missing; the register is put back after each run.
    const auto makeGap = [&] {
        exec(mq, QStringLiteral("INSERT INTO servizi (num, tipo, centralino, bolla) VALUES (%1, 'BENCH', 'BENCH', '0')")
                     .arg(top + 1001));
    };
    const auto putBack = [&] { exec(mq, QStringLiteral("DELETE FROM servizi WHERE num > %1").arg(top)); };
    QList<double> repairMs, rawRepairMs;
    int repaired = 0;
    for (int i = 0; i < 3; ++i) {
        makeGap();
        dlg.checkconsistenza->click();
        repaired = int(dlg.schedeMancanti().size());
        QElapsedTimer t;
        t.start();
        dlg.correcterror->setEnabled(true);
        dlg.correcterror->click();
        repairMs << t.nsecsElapsed() / 1e6;
        putBack();

        makeGap();
        QList<int> missing;
        for (int n = top + 1; n <= top + 1000; ++n)
            missing << n;
        t.restart();
        rawRepair(raw, missing);
        rawRepairMs << t.nsecsElapsed() / 1e6;
        putBack();
    }
    std::printf("repair: %d numbers a run\n", repaired);
    ok &= median(repairMs) < 2000;
    std::printf("%-56s median %8.2f ms  min %8.2f ms   target < 2000 ms   %s\n", "repair of 1,000 missing numbers",
                median(repairMs), *std::min_element(repairMs.begin(), repairMs.end()),
                median(repairMs) < 2000 ? "OK" : "OVER TARGET");
    std::printf("  %-54s median %8.2f ms  min %8.2f ms   ratio %.2f\n\n", "raw, same statements: the repair's inserts",
                median(rawRepairMs), *std::min_element(rawRepairMs.begin(), rawRepairMs.end()),
                median(repairMs) / median(rawRepairMs));

    // The SQL search of the whole register: count and first rows shown.
    frame::TFrmFind find;
    find.show();
    QApplication::processEvents();
    find.SQL->setPlainText(kSearchSql);
    const long before = benchdb::rssKb();
    QString count;
    GapMeter searchGap, clearGap;
    const benchdb::Figures search = benchdb::measure(
        [&] {
            searchGap.start();
            searchToTheEnd(find);
            searchGap.stop();
            count = find.tot->text();
            if (find.result()->rowCount() != count.toInt())
                fail(QStringLiteral("the grid has %1 rows, the count says %2").arg(find.result()->rowCount()).arg(count));
        },
        3, false, [&] {
            // Each run from an empty grid, the last result given back.
            find.result()->clear();
            platform::ReadOnlyLink::waitClosed();
        });
    if (count.toLongLong() <= 0)
        fail(QStringLiteral("the search showed no rows"));
    const long shown = benchdb::rssKb() - before;
    QElapsedTimer clearing;
    clearGap.start();
    clearing.start();
    find.Pulisci->click();
    const double clearMs = clearing.nsecsElapsed() / 1e6;
    turnFor(1000); // the result given back meanwhile
    clearGap.stop();
    platform::ReadOnlyLink::waitClosed();
    const long cleared = benchdb::rssKb() - before;
    find.SQL->setPlainText(kSearchSql);
    searchToTheEnd(find);
    const long shownAgain = benchdb::rssKb() - before;
    clearGap.start();
    find.close();
    turnFor(1000);
    clearGap.stop();
    platform::ReadOnlyLink::waitClosed();
    const long closed = benchdb::rssKb() - before;

    // A large statement that fails at its last row, and the whole register's search stopped with
    // Esc about halfway through its transfer: what each leaves once it has ended.
    find.show();
    QApplication::processEvents();
    mq.exec(QStringLiteral("SELECT MAX(id) FROM servizi"));
    mq.next();
    const QString failing = kFailingSql.arg(mq.value(0).toLongLong());
    long failedKb = 0, stoppedKb = 0;
    for (int i = 0; i < kFaultRuns; ++i) {
        searchWithMessage(find, failing, QStringLiteral("Codice SQL non corretto: "));
        platform::ReadOnlyLink::waitClosed();
        failedKb = std::max(failedKb, benchdb::rssKb() - before);
    }
    const QString failure = messagesShown.value(0);
    if (!failure.contains(QStringLiteral("more than 1 row")))
        fail(QStringLiteral("the failing search failed otherwise: ") + failure);
    for (int i = 0; i < kFaultRuns; ++i) {
        searchWithMessage(find, kSearchSql, QStringLiteral("Ricerca interrotta"), int(search.medianMs / 4));
        platform::ReadOnlyLink::waitClosed();
        stoppedKb = std::max(stoppedKb, benchdb::rssKb() - before);
    }
    find.close();
    platform::ReadOnlyLink::waitClosed();
    const long closedAfterFaults = benchdb::rssKb() - before;

    // The raw side on a connection of its own, as the search's link: the same account, reached the
    // same way (its session stays read-only).
    const platform::Connection::Target searchTarget = mod->Database->searchTarget();
    QSqlDatabase rawSearchDb = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("raw_search"));
    rawSearchDb.setHostName(searchTarget.host);
    rawSearchDb.setPort(searchTarget.port > 0 ? searchTarget.port : -1);
    rawSearchDb.setDatabaseName(searchTarget.database);
    rawSearchDb.setUserName(searchTarget.user);
    rawSearchDb.setPassword(searchTarget.password);
    if (!searchTarget.socket.isEmpty())
        rawSearchDb.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + searchTarget.socket);
    if (!rawSearchDb.open())
        fail(rawSearchDb.lastError().text());
    const QStringList statements = platform::ReadOnlyLink::statementsFor(kSearchSql);
    const benchdb::Figures rawSearched = benchdb::measure([&] { rawRows = rawSearch(rawSearchDb, statements); }, 3);
    QList<double> cli;
    for (int i = 0; i < 3; ++i)
        cli << cliSearchMs(searchTarget, statements);
    const double cliMs = median(cli);
    std::printf("search: %s rows (raw %lld)\n", qPrintable(count), rawRows);
    // The target follows the faster of the two raw sides: the client library in this process, and
    // the command-line client.
    const double rawMs = cliMs > 0 ? std::min(cliMs, rawSearched.medianMs) : rawSearched.medianMs;
    ok &= benchdb::report(QStringLiteral("SQL search: ") + kSearchSql, search, kSearchRatioTarget * rawMs,
                          rawSearched.peakKb + rawSearched.peakKb / 10);
    std::printf("search's statements: %s\n", qPrintable(statements.join(QStringLiteral("; "))));
    benchdb::reportRaw(QStringLiteral("the search's, every row read"), rawSearched, search);
    if (cliMs > 0)
        std::printf("  %-54s median %8.2f ms                    ratio %.2f\n",
                    "raw, the command-line client (--batch --quick)", cliMs, search.medianMs / cliMs);
    else
        ok = false;
    std::printf("  held result: peak +%ld KB, raw +%ld KB (ratio %.2f)\n", search.peakKb, rawSearched.peakKb,
                double(search.peakKb) / std::max(1L, rawSearched.peakKb));
    const bool answering = searchGap.worstMs() <= kGapTargetMs && clearGap.worstMs() <= kGapTargetMs;
    std::printf("  longest the window stopped answering: while the rows arrived and reached the grid %.1f ms,\n"
                "  on Pulisci and closing %.1f ms (Pulisci returned in %.1f ms)   target <= %.0f ms   %s\n",
                searchGap.worstMs(), clearGap.worstMs(), clearMs, kGapTargetMs, answering ? "OK" : "OVER TARGET");
    const bool given = cleared < kKeptTargetKb && closed < kKeptTargetKb;
    std::printf("  resident memory above the shown window: result shown +%ld KB, after Pulisci +%ld KB,\n"
                "  shown again +%ld KB, after closing +%ld KB   target after Pulisci and closing < %ld KB   %s\n",
                shown, cleared, shownAgain, closed, kKeptTargetKb, given ? "OK" : "OVER TARGET");
    std::printf("  failing statement: \"%s\"\n    (%s)\n", qPrintable(failing), qPrintable(failure));
    const bool failedGiven = failedKb < kKeptTargetKb;
    const bool stoppedGiven = stoppedKb < kKeptTargetKb && closedAfterFaults < kKeptTargetKb;
    std::printf("  after a failed statement, worst of %d runs +%ld KB   target < %ld KB   %s\n", kFaultRuns, failedKb,
                kKeptTargetKb, failedGiven ? "OK" : "OVER TARGET");
    std::printf("  after a statement stopped with Esc at %.0f ms, worst of %d runs +%ld KB, then closing +%ld KB"
                "   target < %ld KB   %s\n",
                search.medianMs / 4, kFaultRuns, stoppedKb, closedAfterFaults, kKeptTargetKb,
                stoppedGiven ? "OK" : "OVER TARGET");
    return ok && answering && given && failedGiven && stoppedGiven;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay(); // with the program's allocator limits
    QApplication app(argc, argv);
    // No box waits for an answer: the repair's own word that it is done goes by, anything else
    // is a failure that ends the run.
    platform::setMessageResponder([](const platform::MsgRequest &r) {
        if (r.text == QStringLiteral("Errori corretti."))
            return platform::mbOK;
        if (!expectedMessage.isEmpty() && r.text.startsWith(expectedMessage)) {
            messagesShown << r.text;
            return platform::mbOK;
        }
        fail(QStringLiteral("message box: ") + r.text);
    });
    bool ok = false;
    try {
        ok = run();
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }
    frame::ModServ = nullptr;
    if (!ok)
        std::printf("\nsome targets were missed\n");
    return ok ? 0 : 1;
}
