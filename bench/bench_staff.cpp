// The staff registry with 20 and with 20,000 people: "Gestione Personale" to the painted form (the
// list opened, counted and its first page read, the selected person located) and a search by name
// to the painted person, each from the action to the form's first paint (target 50 ms, growth from
// 20 to 20,000 people at most 1.5), next to the same statements run raw through the client library in this process;
// and all 20,000 people changed in one statement, with the log of staff changes that the crew lists
// follow and without it (its triggers dropped).
#include "BenchDb.h"

#include "frame/dmMod.h"
#include "platform/WindowedModel.h"
#include "registries/UntGestionePersonale.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kRuns = 9;

QString run(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(SIRPALO_SOURCE_DIR "/db/server.sh"), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        throw std::runtime_error(("server.sh " + args.join(' ') + " failed").toStdString());
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Median of `runs` timings of `fn`, with `before` run untimed ahead of each.
double medianMs(const std::function<void()> &fn, const std::function<void()> &before = {}, int runs = kRuns)
{
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        QElapsedTimer timer;
        timer.start();
        fn();
        t.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// A raw connection of the client library to the same database, for the statements alone.
class Raw {
public:
    explicit Raw(const QString &db) : name_("raw_" + db)
    {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
        d.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + benchdb::socketPath());
        d.setDatabaseName(db);
        d.setUserName(QStringLiteral("root"));
        if (!d.open())
            throw std::runtime_error(d.lastError().text().toStdString());
    }
    ~Raw() { QSqlDatabase::removeDatabase(name_); }
    // Runs the statement and reads every row and column, as a dataset would: with values bound,
    // prepared; without, as text, as the program sends a statement with its values written in
    // (prepared, the server may plan it otherwise).
    QVariant exec(const QString &sql, const QVariantList &values = {})
    {
        QSqlQuery q(QSqlDatabase::database(name_, false));
        q.setForwardOnly(true);
        if (values.isEmpty()) {
            if (!q.exec(sql))
                throw std::runtime_error(q.lastError().text().toStdString());
        } else {
            if (!q.prepare(sql))
                throw std::runtime_error(q.lastError().text().toStdString());
            for (int i = 0; i < values.size(); ++i)
                q.bindValue(i, values[i]);
            if (!q.exec())
                throw std::runtime_error(q.lastError().text().toStdString());
        }
        QVariant first;
        const int columns = q.record().count(); // a record is made at each call
        while (q.next())
            for (int c = 0; c < columns; ++c)
                if (!first.isValid())
                    first = q.value(c);
                else
                    q.value(c);
        return first;
    }

private:
    QString name_;
};

struct Result {
    double formMs = 0, formRawMs = 0, searchMs = 0, searchRawMs = 0;
    double searchIdleRawMs = 0; // the search's statements raw, each after 20 ms of idle
    int listRows = 0;
};

Result measure(int people)
{
    const QString db = QStringLiteral("db_staff_%1").arg(people);
    run({"start", benchdb::dir(), QString::number(benchdb::port())});
    run({"createdb", benchdb::dir(), db});
    Raw raw(db);
    if (raw.exec(QStringLiteral("SELECT COUNT(*) FROM gestvol")).toInt() != people) {
        std::fprintf(stderr, "generating %d people...\n", people);
        run({"genstaff", benchdb::dir(), db, QString::number(people)});
    }

    // The program's settings for this database, through its ODBC data source.
    QTemporaryDir folder;
    const QString pw = benchdb::password();
    {
        QFile odbc(folder.filePath("odbc.ini"));
        QFile ini(folder.filePath("servizi.ini"));
        if (!odbc.open(QIODevice::WriteOnly) || !ini.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the settings");
        QTextStream(&odbc) << "[tarvena_servizi]\nDriver=MariaDB Unicode\nSERVER=127.0.0.1\nPORT=" << benchdb::port()
                           << "\nDATABASE=" << db << "\nUSER=sirpalo\nPASSWORD=" << pw << "\n";
        QTextStream(&ini) << "[ALIAS]\nALIASNAME=tarvena_servizi\n[DATABASE]\nDATABASE NAME=" << db
                          << "\n[FEED]\nFEEDRSS=False\n";
    }
    qputenv("ODBCINI", folder.filePath("odbc.ini").toUtf8());
    auto mod = std::make_unique<frame::TModServ>(folder.path() + "/");
    frame::ModServ = mod.get();
    if (!mod->Database->isOpen())
        throw std::runtime_error("no connection");
    mod->OpenDatasets(); // start-up
    auto *form = new registries::TFrmInsertVol; // created at start-up, not timed
    registries::FrmInsertVol = form;

    Result r;
    // "Gestione Personale" as after start-up: the list not yet open, the person shown located.
    r.formMs = benchdb::measurePaint([&] { form->show(); }, benchdb::within(form), kRuns, false,
                                     [&] {
                                         form->hide();
                                         mod->qryVolunteerList->close();
                                         QApplication::processEvents();
                                     })
                   .medianMs;
    r.listRows = form->listModel()->rowCount();
    // The raw side: the statements the form sent, run again.
    form->hide();
    mod->qryVolunteerList->close();
    QApplication::processEvents();
    const QStringList formSql = benchdb::captureStatements([&] {
        benchdb::toPaint([&] { form->show(); }, benchdb::within(form));
        QApplication::processEvents();
    });
    r.formRawMs = medianMs([&] {
        for (const QString &sql : formSql)
            raw.exec(sql);
    });

    // Searches for names spread over the registry, each from the registry's first window.
    QStringList names;
    for (int i = 1; i <= kRuns; ++i)
        names << raw.exec(QStringLiteral("SELECT LEFT(cognome, 8) FROM gestvol WHERE id >= ? ORDER BY id LIMIT 1"),
                          {qMax(1, people * i / (kRuns + 1))})
                     .toString();
    int next = 0;
    r.searchMs = benchdb::measurePaint([&] { form->acnSearch->trigger(); }, benchdb::within(form), kRuns, false,
                                       [&] {
                                           mod->TblGestVol->first();
                                           form->edSearch->setText(names[next++ % names.size()]);
                                       })
                     .medianMs;
    // The statements each search sent, run again in the same turn.
    QList<QStringList> searchSql;
    for (const QString &name : names) {
        mod->TblGestVol->first();
        form->edSearch->setText(name);
        QApplication::processEvents();
        searchSql << benchdb::captureStatements([&] {
            benchdb::toPaint([&] { form->acnSearch->trigger(); }, benchdb::within(form));
            QApplication::processEvents();
        });
    }
    next = 0;
    r.searchRawMs = medianMs([&] {
        for (const QString &sql : searchSql[next++ % searchSql.size()])
            raw.exec(sql);
    });
    // The same after the server has been idle as long as between two searches of the operator:
    // its first answer after a pause takes longer than one of several in a row.
    next = 0;
    r.searchIdleRawMs = medianMs(
        [&] {
            for (const QString &sql : searchSql[next++ % searchSql.size()])
                raw.exec(sql);
        },
        [] { QThread::msleep(20); });

    form->hide();
    delete form;
    mod->CloseDatasets();
    frame::ModServ = nullptr;
    return r;
}

struct BulkResult {
    double loggedMs = 0, plainMs = 0, loggedMinMs = 0, plainMinMs = 0; // medians and minimums
};

// Staff written in bulk, as the server's administrator would, with the staff triggers and then
// with them dropped: every person of db_staff_<people> put on leave or back in one statement
// (an even number of runs, so the staff end as they were), and the same number of people added
// in one statement (removed again after each run, untimed). createdb puts the triggers back.
std::pair<BulkResult, BulkResult> measureBulk(int people)
{
    const QString db = QStringLiteral("db_staff_%1").arg(people);
    BulkResult changed, added;
    {
        Raw raw(db);
        const QString columns =
            raw.exec(QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM information_schema.COLUMNS"
                                    " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'gestvol' AND COLUMN_NAME <> 'id'"))
                .toString();
        const int last = raw.exec(QStringLiteral("SELECT MAX(id) FROM gestvol")).toInt();
        raw.exec(QStringLiteral("DROP TABLE IF EXISTS copia_staff"));
        raw.exec(QStringLiteral("CREATE TABLE copia_staff AS SELECT * FROM gestvol"));
        auto runs = [&](const QString &timed, const QString &after, double &median, double &minimum) {
            std::vector<double> t;
            for (int i = 0; i < 6; ++i) {
                QElapsedTimer timer;
                timer.start();
                raw.exec(timed);
                t.push_back(timer.nsecsElapsed() / 1e6);
                if (!after.isEmpty())
                    raw.exec(after);
            }
            std::sort(t.begin(), t.end());
            median = t[t.size() / 2];
            minimum = t.front();
        };
        const QString flip = QStringLiteral("UPDATE gestvol SET aspett = 1 - aspett");
        const QString add = QStringLiteral("INSERT INTO gestvol (%1) SELECT %1 FROM copia_staff").arg(columns);
        const QString removeAdded = QStringLiteral("DELETE FROM gestvol WHERE id > %1").arg(last);
        runs(flip, {}, changed.loggedMs, changed.loggedMinMs);
        runs(add, removeAdded, added.loggedMs, added.loggedMinMs);
        for (const char *t : {"gestvol_versione_ins", "gestvol_versione_upd", "gestvol_versione_del"})
            raw.exec(QStringLiteral("DROP TRIGGER %1").arg(QString::fromLatin1(t)));
        runs(flip, {}, changed.plainMs, changed.plainMinMs);
        runs(add, removeAdded, added.plainMs, added.plainMinMs);
        raw.exec(QStringLiteral("DROP TABLE copia_staff"));
        raw.exec(QStringLiteral("TRUNCATE TABLE gestvol_registro")); // the changes logged above
    }
    run({"createdb", benchdb::dir(), db});
    return {changed, added};
}

bool line(const char *what, double ms, double rawMs, double target)
{
    const QString raw = rawMs < 0.005 ? QStringLiteral("nothing sent to the server")
                                      : QString::asprintf("raw client %7.2f ms   ratio %5.1f", rawMs, ms / rawMs);
    std::printf("  %-34s %8.2f ms   %-34s   target < %.0f ms  %s\n", what, ms, qPrintable(raw), target,
                ms < target ? "OK" : "OVER TARGET");
    return ms < target;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    try {
        const Result small = measure(20);
        const Result large = measure(20000);
        bool ok = true;
        for (const auto &[people, r] : {std::pair{20, small}, std::pair{20000, large}}) {
            std::printf("staff registry of %d people (list rows %d), medians of %d runs:\n", people, r.listRows, kRuns);
            ok &= line("Gestione Personale to painted form", r.formMs, r.formRawMs, benchdb::kActionMs);
            ok &= line("search by name to painted person", r.searchMs, r.searchRawMs, benchdb::kActionMs);
            if (r.searchRawMs >= 0.005)
                std::printf("    its statements raw, each after 20 ms with the server idle: %.2f ms\n", r.searchIdleRawMs);
        }
        const double formGrowth = large.formMs / small.formMs, searchGrowth = large.searchMs / small.searchMs;
        const bool flat = formGrowth <= benchdb::kMaxGrowth && searchGrowth <= benchdb::kMaxGrowth;
        std::printf("growth 20 -> 20,000 people: shown form x%.2f, search x%.2f   target <= x%.1f  %s\n", formGrowth,
                    searchGrowth, benchdb::kMaxGrowth, flat ? "OK" : "OVER TARGET");
        ok &= flat;
        const auto [changed, added] = measureBulk(20000);
        for (const auto &[what, bulk] : {std::pair{"changed", changed}, std::pair{"added", added}}) {
            const double ratio = bulk.loggedMs / bulk.plainMs;
            std::printf("20,000 people %s in one statement, medians (minimums) of 6 runs: %.0f ms (%.0f), without the "
                        "change log %.0f ms (%.0f), ratio %.2f   target at most 2  %s\n",
                        what, bulk.loggedMs, bulk.loggedMinMs, bulk.plainMs, bulk.plainMinMs, ratio,
                        ratio <= 2 ? "OK" : "OVER TARGET");
            ok &= ratio <= 2;
        }
        if (!ok)
            return 2;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_staff: %s\n", e.what());
        return 1;
    }
    return 0;
}
