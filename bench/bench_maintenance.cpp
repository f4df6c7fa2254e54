// The maintenance operations and the SQL search on a register of 1,000,000 services, next to the
// same statements read raw through the client library in one connection of this process.
#include "BenchDb.h"

#include "frame/UntDBDump.h"
#include "frame/UntFind.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

#include <algorithm>
#include <cstdio>

namespace {

struct Figures {
    double medianMs = 0, minMs = 0;
    long peakKb = 0; // the highest resident memory above the start, over the runs
};

// Resets the peak of resident memory, so that VmHWM tells the peak of what follows.
void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

Figures measure(const std::function<void()> &fn, int runs = 5)
{
    Figures out;
    QList<double> ms;
    for (int i = 0; i < runs; ++i) {
        const long base = benchdb::rssKb();
        resetPeak();
        QElapsedTimer t;
        t.start();
        fn();
        ms << t.nsecsElapsed() / 1e6;
        out.peakKb = std::max(out.peakKb, benchdb::statusKb("VmHWM") - base);
    }
    std::sort(ms.begin(), ms.end());
    out.medianMs = ms[ms.size() / 2];
    out.minMs = ms.first();
    return out;
}

void print(const char *what, const Figures &f)
{
    std::printf("%-52s median %9.1f ms  min %9.1f ms  peak +%8ld KB\n", what, f.medianMs, f.minMs, f.peakKb);
}

// A connection of the client library of its own, as a raw client would have.
QSqlDatabase rawConnection()
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("raw"));
    db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + benchdb::socketPath());
    db.setDatabaseName(benchdb::database());
    db.setUserName(QStringLiteral("root"));
    if (!db.open())
        std::fprintf(stderr, "raw connection: %s\n", qPrintable(db.lastError().text()));
    return db;
}

// Reads every row of `sql` and every value, as the command-line client does to print them.
long long readAll(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(sql))
        std::fprintf(stderr, "raw: %s\n", qPrintable(q.lastError().text()));
    const int cols = q.record().count();
    long long n = 0;
    while (q.next()) {
        for (int c = 0; c < cols; ++c)
            q.value(c);
        ++n;
    }
    return n;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    benchdb::MainModule mod;
    if (!mod->Database->isOpen())
        return 1;
    platform::setMessageResponder([](const platform::MsgRequest &) { return platform::mbOK; });
    QSqlDatabase raw = rawConnection();
    QSqlQuery mq(raw);
    mq.exec(QStringLiteral("SELECT MAX(num), COUNT(*) FROM servizi"));
    mq.next();
    const int top = mq.value(0).toInt();
    std::printf("register: %d services, numbers up to %d\n", mq.value(1).toInt(), top);

    // The numbering check.
    frame::TFrmDBDump dlg;
    dlg.show();
    QString lastLine;
    const Figures check = measure([&] {
        dlg.checkconsistenza->click();
        lastLine = dlg.Memo1->toPlainText().section(u'\n', -1);
    });
    long long rawRows = 0;
    const Figures rawCheck = measure([&] { rawRows = readAll(raw, QStringLiteral("select id,num from servizi order by num")); });
    std::printf("check: \"%s\" (raw rows %lld)\n", qPrintable(lastLine), rawRows);
    print("sequence check", check);
    print("raw client: select id,num from servizi order by num", rawCheck);
    std::printf("ratio check / raw: %.2f (target < 2)\n\n", check.medianMs / rawCheck.medianMs);

    // The repair of 1,000 missing numbers: a service stored 1,000 numbers above the last leaves
    // them missing; the register is put back afterwards.
    QSqlQuery(QStringLiteral("INSERT INTO servizi (num, tipo, centralino, bolla) VALUES (%1, 'BENCH', 'BENCH', '0')")
                  .arg(top + 1001),
              raw);
    QList<double> repairMs;
    for (int run = 0; run < 3; ++run) {
        dlg.checkconsistenza->click();
        const int missing = dlg.schedeMancanti().size();
        QElapsedTimer t;
        t.start();
        dlg.correcterror->setEnabled(true);
        dlg.correcterror->click();
        repairMs << t.nsecsElapsed() / 1e6;
        std::printf("repair run %d: %d numbers in %.1f ms\n", run + 1, missing, repairMs.last());
        QSqlQuery(QStringLiteral("DELETE FROM servizi WHERE num > %1 AND num <= %2").arg(top).arg(top + 1000), raw);
    }
    QSqlQuery(QStringLiteral("DELETE FROM servizi WHERE num > %1").arg(top), raw);
    std::sort(repairMs.begin(), repairMs.end());
    std::printf("%-52s median %9.1f ms  min %9.1f ms   target < 2000 ms\n\n", "repair of 1,000 missing numbers",
                repairMs[repairMs.size() / 2], repairMs.first());

    // The SQL search of the whole register: count and first rows shown.
    frame::TFrmFind find;
    find.resize(1024, 768);
    find.show();
    find.SQL->setPlainText(QStringLiteral("select * from servizi"));
    QString count;
    const Figures search = measure(
        [&] {
            find.SpeedButton1->click();
            find.grab();
            count = find.tot->text();
        },
        3);
    find.Pulisci->click();
    const Figures rawSearch = measure([&] { rawRows = readAll(raw, QStringLiteral("select * from servizi")); }, 3);
    std::printf("search: %s rows (raw %lld)\n", qPrintable(count), rawRows);
    print("SQL search: select * from servizi", search);
    print("raw client: select * from servizi", rawSearch);
    std::printf("ratio search / raw: time %.2f (target < 2), memory %.2f\n", search.medianMs / rawSearch.medianMs,
                double(search.peakKb) / std::max(1L, rawSearch.peakKb));
    frame::ModServ = nullptr;
    return 0;
}
