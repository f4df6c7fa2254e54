// The members registry on 100,000 members with two family members and three renewals each
// (db/gen_soci.sql, loaded once into a database of its own on the benchmark server):
// - "Elenco Soci" from the main window's action, as the operator opens it in the program (the
//   application set up with the program's own style, the main window shown), to the first paint
//   of the form with the first member and its lists (target <= 50 ms): the session's first
//   opening and later ones, and the process's very first opening (the median of five processes:
//   one sample each), each next to every statement it sent (from the server's general log,
//   until the form is painted and its events are run) run raw in one connection of this process;
//   the same later openings on a register of 300 members, against which the real one may take at
//   most 1.5 times as long;
// - moving to another member with its lists, from the list and by card number, to the form's
//   paint (< 50 ms);
// - the export of every member paid up for the current year, next to the statements it sent
//   (the count and each page of the ordered list, from the general log) run raw through the
//   client library in one connection of this process and written as the mariadb client writes
//   them in batch mode (target <= 1.5 times the raw side), with the memory it takes while it
//   runs (it must not grow with the number of members).
#include "BenchDb.h"

#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dataset.h"
#include "platform/InstantMnemonics.h"
#include "platform/LazyIconStyle.h"
#include "platform/WindowedModel.h"
#include "registries/UntSoci.h"
#include "registries/UntSociExport.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QRadioButton>
#include <QStyleFactory>
#include <QTimer>
#include <QToolButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const char *const kDatabase = "db_bench_soci";
const char *const kSmallDatabase = "db_bench_soci_small";
constexpr int kMembers = 100000;
constexpr int kFewMembers = 300; // the register the growth is measured from
constexpr int kFirstSessions = 5;
constexpr int kFirstProcesses = 5; // this one and four more
const char *const kProcessFirstArg = "--process-first";

void processEvents()
{
    QApplication::processEvents();
    QApplication::processEvents();
}

QString mariadb(const QByteArray &input, const char *database = kDatabase)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral("mariadb"), {QStringLiteral("--no-defaults"), QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--socket=") + benchdb::socketPath(),
                                        QStringLiteral("-uroot"), QStringLiteral("-N"), QStringLiteral("-B"),
                                        QString::fromLatin1(database)});
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

void ensureMembers(const char *database, int members)
{
    QProcess::execute(QStringLiteral(SIRPALO_SOURCE_DIR "/db/server.sh"),
                      {QStringLiteral("createdb"), benchdb::dir(), QString::fromLatin1(database)});
    if (mariadb("SELECT COUNT(*) FROM soci;", database).toInt() == members
        && mariadb("SELECT COUNT(*) FROM soci_rinnovi;", database).toInt() == 3 * members)
        return;
    std::fprintf(stderr, "generating %d members in %s...\n", members, database);
    QFile f(QStringLiteral(SIRPALO_SOURCE_DIR "/db/gen_soci.sql"));
    if (f.open(QIODevice::ReadOnly))
        mariadb("SET @soci_members = " + QByteArray::number(members) + ";\n" + f.readAll(), database);
}

// The main data module over `database`, from settings in `folder`, its datasets open.
std::unique_ptr<frame::TModServ> openModule(const QString &folder, const char *database)
{
    QFile ini(folder + QStringLiteral("/servizi.ini"));
    if (ini.open(QIODevice::WriteOnly))
        QTextStream(&ini) << "[ALIAS]\nALIASNAME=tarvena_servizi\n[DATABASE]\nDATABASE NAME=" << database
                          << "\n[FEED]\nFEEDRSS=False\n";
    ini.close();
    auto mod = std::make_unique<frame::TModServ>(folder + u'/');
    frame::ModServ = mod.get();
    mod->OpenDatasets();
    return mod;
}

// "Elenco Soci" triggered in the main window, as the operator opens it: the time to the first
// paint of the form (modal, so timed from inside its own event loop), and the growth of resident
// memory to its peak meanwhile. `look` sees the painted form, which its exit button then closes
// once the events before it are run.
double openFromMain(frame::TFrmAuto *main, long *peakKb = nullptr,
                    const std::function<void(registries::TFrmSoci *)> &look = {})
{
    class Watch : public QObject {
    public:
        QElapsedTimer clock;
        double ms = -1;
        std::function<void(registries::TFrmSoci *)> look;

    protected:
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (ms >= 0 || e->type() != QEvent::Paint || !o->isWidgetType())
                return false;
            auto *form = qobject_cast<registries::TFrmSoci *>(static_cast<QWidget *>(o)->window());
            if (!form)
                return false;
            ms = clock.nsecsElapsed() / 1e6;
            QTimer::singleShot(0, form, [this, form] {
                if (look)
                    look(form);
                form->sbExit->click();
            });
            return false;
        }
    } watch;
    watch.look = look;
    // A form that never paints is closed after 30 s: the run counts as missed.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] {
        if (auto *form = qobject_cast<registries::TFrmSoci *>(QApplication::activeModalWidget()))
            form->sbExit->click();
    });
    guard.start(30000);
    processEvents();
    const long base = benchdb::statusKb("VmRSS");
    QFile clear(QStringLiteral("/proc/self/clear_refs")); // the peak of what follows
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    clear.close();
    qApp->installEventFilter(&watch);
    watch.clock.start();
    main->acnAssociates->trigger();
    qApp->removeEventFilter(&watch);
    if (peakKb)
        *peakKb = std::max(*peakKb, benchdb::statusKb("VmHWM") - base);
    return watch.ms < 0 ? 1e9 : watch.ms;
}

// Later openings from the main window: one untimed, then `runs` timed.
benchdb::Figures openingsFromMain(frame::TFrmAuto *main, int runs)
{
    openFromMain(main);
    benchdb::Figures f;
    QList<double> ms;
    for (int i = 0; i < runs; ++i)
        ms << openFromMain(main, &f.peakKb);
    std::sort(ms.begin(), ms.end());
    f.medianMs = ms[ms.size() / 2];
    f.minMs = ms.front();
    return f;
}

struct Stats {
    double median = 0, min = 0;
};
Stats stats(QList<double> runs)
{
    std::sort(runs.begin(), runs.end());
    return {runs[runs.size() / 2], runs.front()};
}

// The raw side: the statements the export sent, through the client library in one connection,
// their rows written as the mariadb client writes them in batch mode (tab-separated, "NULL" for
// null). Returns the members' rows (not the count's).
int rawExport(const QString &path, const QStringList &statements)
{
    QSqlDatabase db = QSqlDatabase::database(QStringLiteral("raw"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    QByteArray buf = "Nominativo\tTessera\tIndirizzo\tCitta\tCAP\tProv\tdata_di_nascita\tTelefono\tZona\n";
    int rows = 0;
    for (const QString &sql : statements) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.exec(sql))
            throw std::runtime_error(q.lastError().text().toStdString());
        const int n = q.record().count();
        while (q.next()) {
            for (int i = 0; i < n; ++i) {
                if (i)
                    buf += '\t';
                const QVariant v = q.value(i);
                buf += v.isNull() ? QByteArray("NULL") : v.toString().toUtf8();
            }
            buf += '\n';
            if (n > 1)
                ++rows;
            if (buf.size() > (1 << 20)) {
                out.write(buf);
                buf.clear();
            }
        }
    }
    out.write(buf);
    return rows;
}

// The process's very first opening in processes of their own, run within this one's turn on the
// server, on the same display: what each printed.
QList<double> processFirstsElsewhere(int processes)
{
    QList<double> ms;
    for (int i = 0; i < processes; ++i) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SIRPALO_BENCH_TURN_HELD"), QStringLiteral("1"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kProcessFirstArg)});
        bool read = false;
        if (p.waitForFinished(120000) && p.exitCode() == 0) {
            const double v = QString::fromUtf8(p.readAllStandardOutput()).trimmed().section(u'\n', -1).toDouble(&read);
            if (read)
                ms << v;
        }
        if (!read)
            ms << 1e9; // a process that did not open the form counts as missed
    }
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    // Set up as the program's own main does it.
    QApplication::setStyle(new platform::LazyIconStyle(QStyleFactory::create(QApplication::style()->name())));
    platform::InstantMnemonics::install();
    if (argc > 1 && qstrcmp(argv[1], kProcessFirstArg) == 0) {
        // One sample of the process's first opening, for the parent to read.
        QTemporaryDir dir;
        std::unique_ptr<frame::TModServ> mod = openModule(dir.path(), kDatabase);
        frame::TFrmAuto main;
        frame::FrmAuto = &main;
        main.show();
        for (int i = 0; i < 10; ++i)
            processEvents();
        std::printf("%.3f\n", openFromMain(&main));
        frame::FrmAuto = nullptr;
        return 0;
    }
    benchdb::ensureRegister();
    ensureMembers(kDatabase, kMembers);
    ensureMembers(kSmallDatabase, kFewMembers);

    QTemporaryDir dir, smallDir;
    std::unique_ptr<frame::TModServ> mod = openModule(dir.path(), kDatabase);
    std::printf("members: %d, renewals: %d\n", mariadb("SELECT COUNT(*) FROM soci;").toInt(),
                mariadb("SELECT COUNT(*) FROM soci_rinnovi;").toInt());

    bool ok = true;
    // 1. "Elenco Soci" to the first member shown with its lists, opened from the main window,
    // which makes a fresh form for each opening and frees it when it closes.
    // The session's first opening, apart: it also reads the member's whole row into the main
    // module's table, which later openings find there. Timed in several sessions (a module and a
    // main window of their own each, as after the program's start), the process's first included,
    // without the server's log; its statements read from the log in one more session.
    std::unique_ptr<frame::TFrmAuto> mainOwned;
    const auto newSession = [&] {
        mainOwned.reset();
        mod.reset();
        mod = openModule(dir.path(), kDatabase);
        mainOwned = std::make_unique<frame::TFrmAuto>();
        frame::FrmAuto = mainOwned.get();
        mainOwned->show();
        for (int i = 0; i < 10; ++i)
            processEvents();
    };
    QList<double> firstRuns;
    for (int session = 0; session < kFirstSessions; ++session) {
        newSession();
        firstRuns << openFromMain(mainOwned.get());
    }
    // The process's very first opening: this one's and four more processes'.
    QList<double> processFirsts = processFirstsElsewhere(kFirstProcesses - 1);
    processFirsts.prepend(firstRuns.first());
    const double processFirstMs = stats(processFirsts).median;
    newSession();
    const QStringList firstSql = benchdb::captureStatements([&] { openFromMain(mainOwned.get()); });
    frame::TFrmAuto &mainWindow = *mainOwned;
    const benchdb::Figures open = openingsFromMain(&mainWindow, 8);
    QString shownCard;
    openFromMain(&mainWindow, nullptr, [&shownCard](registries::TFrmSoci *form) {
        shownCard = form->findChild<QLineEdit *>(QStringLiteral("TESSERA"))->text();
    });
    if (shownCard != QString::number(kMembers)) {
        std::printf("  the form did not open on the highest card\n");
        ok = false;
    }
    // Every statement of the opening: until the form is painted and the events it left are run.
    const QStringList openSql = benchdb::captureStatements([&] { openFromMain(&mainWindow); });
    QSqlDatabase rawDb = benchdb::rawConnection(QString::fromLatin1(kDatabase));
    const benchdb::Figures openRaw = benchdb::measure([&] { benchdb::rawRun(rawDb, openSql); }, 8, true);
    benchdb::Figures first;
    const Stats firstStats = stats(firstRuns);
    first.medianMs = firstStats.median;
    first.minMs = firstStats.min;
    const bool firstOk = first.medianMs <= benchdb::kActionMs && processFirstMs <= benchdb::kActionMs;
    QStringList eachFirst;
    for (double v : processFirsts)
        eachFirst << QString::number(v, 'f', 1);
    std::printf("%-56s median %8.2f ms  min %8.2f ms (%d sessions); the process's first: median %.2f ms of %d "
                "processes (%s)   target <= %.0f ms   %s\n",
                "the session's first opening, to the paint", first.medianMs, first.minMs, kFirstSessions,
                processFirstMs, int(processFirsts.size()), qPrintable(eachFirst.join(QStringLiteral(", "))),
                benchdb::kActionMs, firstOk ? "OK" : "OVER TARGET");
    ok &= firstOk;
    const benchdb::Figures firstRaw = benchdb::measure([&] { benchdb::rawRun(rawDb, firstSql); }, 8, true);
    benchdb::reportRaw(benchdb::statements(int(firstSql.size())), firstRaw, first);
    ok &= benchdb::report("open to the first member painted", open, benchdb::kActionMs, 16 * 1024);
    benchdb::reportRaw(benchdb::statements(int(openSql.size())), openRaw, open);
    // The first opening of a session counts the members; the later ones follow their log of changes.
    const QRegularExpression countsMembers(QStringLiteral("COUNT\\(\\*\\) FROM `?soci`?(?!\\w)"));
    const int firstCounts = int(firstSql.filter(countsMembers).size());
    const int counts = int(openSql.filter(countsMembers).size());
    const bool countsOk = firstCounts == 1 && counts == 0;
    std::printf("  counts of the members sent by a session's first opening / a later one: %d / %d (target 1 / 0)   %s\n",
                firstCounts, counts, countsOk ? "OK" : "OVER TARGET");
    ok &= countsOk;
    // The same openings on the small register, in a main window over its own module (one module
    // at a time: they share the connection's name).
    mainOwned.reset(); // closes the main module's datasets
    mod.reset();
    benchdb::Figures fewOpen;
    {
        std::unique_ptr<frame::TModServ> small = openModule(smallDir.path(), kSmallDatabase);
        frame::TFrmAuto smallMain;
        frame::FrmAuto = &smallMain;
        smallMain.show();
        for (int i = 0; i < 10; ++i)
            processEvents();
        fewOpen = openingsFromMain(&smallMain, 8);
    }
    frame::FrmAuto = nullptr;
    mod = openModule(dir.path(), kDatabase);
    ok &= benchdb::report(QStringLiteral("the same with %1 members").arg(kFewMembers), fewOpen, benchdb::kActionMs, 16 * 1024);
    const double openGrowth = fewOpen.medianMs > 0 ? open.medianMs / fewOpen.medianMs : 0.0;
    const bool flat = openGrowth <= benchdb::kMaxGrowth;
    std::printf("  growth %d -> %d members: x%.2f   target <= x%.1f   %s\n", kFewMembers, kMembers, openGrowth,
                benchdb::kMaxGrowth, flat ? "OK" : "OVER TARGET");
    ok &= flat;

    const auto inForm = [](QWidget *w) { return qobject_cast<registries::TFrmSoci *>(w->window()) != nullptr; };
    // 2. Moving to another member: the next row of the list, and a search by card number.
    auto form = std::make_unique<registries::TFrmSoci>();
    form->show();
    processEvents();
    QList<double> listMoves, cardMoves;
    for (int i = 0; i < 40; ++i) {
        const int row = 1 + (i * 2477) % 2000;
        listMoves << benchdb::toPaint(
            [&] {
                form->listModel()->moveTableTo(row);
                form->chooseFromList();
            },
            inForm);
        form->rdiTessera->setChecked(true);
        form->edSearch->setText(QString::number(1 + (i * 7919) % kMembers));
        processEvents();
        cardMoves << benchdb::toPaint([&] { form->acnSearchExecute(); }, inForm);
        processEvents();
    }
    const Stats byList = stats(listMoves), byCard = stats(cardMoves);
    const double moveMs = benchdb::kActionMs;
    std::printf("%-58s median %8.2f ms, min %8.2f ms   target <= 50 ms    %s\n", "move to another member (list), to the paint",
                byList.median, byList.min, byList.min >= 0 && byList.median <= moveMs ? "OK" : "OVER TARGET");
    std::printf("%-58s median %8.2f ms, min %8.2f ms   target <= 50 ms    %s\n", "move to another member (card number), to the paint",
                byCard.median, byCard.min, byCard.min >= 0 && byCard.median <= moveMs ? "OK" : "OVER TARGET");
    ok &= byList.min >= 0 && byCard.min >= 0 && byList.median <= moveMs && byCard.median <= moveMs;
    form.reset();

    // 3. The export of the current year's members, next to the raw statement.
    const frame::TModServ &m = *mod;
    const platform::Connection::Target target = m.Database->resolve();
    QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("raw"));
    raw.setHostName(target.host);
    raw.setPort(target.port);
    raw.setDatabaseName(QString::fromLatin1(kDatabase));
    raw.setUserName(target.user);
    raw.setPassword(target.password);
    if (!target.socket.isEmpty())
        raw.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + target.socket);
    if (!raw.open()) {
        std::printf("raw connection failed: %s\n", qPrintable(raw.lastError().text()));
        return 1;
    }
    const int year = QDate::currentDate().year();
    registries::MembersExport what;
    what.columns = QStringList{"Nominativo", "Tessera", "Indirizzo", "Citta", "CAP", "Prov", "data_di_nascita",
                               "Telefono", "Zona"};
    what.year = year;
    // The statements one export sends: the count, then each page of the list in its order.
    const QStringList exportSql = benchdb::captureStatements(
        [&] { registries::writeMembersCsv(m.Database, what, dir.filePath(QStringLiteral("soci.csv")), {}); });
    QList<double> ours, rawRuns;
    long growth = 0;
    int rows = 0, rawRows = 0;
    for (int i = 0; i < 6; ++i) {
        const long before = benchdb::rssKb();
        long peak = before;
        QElapsedTimer t;
        t.start();
        rows = registries::writeMembersCsv(m.Database, what, dir.filePath(QStringLiteral("soci.csv")),
                                           [&peak](int, int) { peak = std::max(peak, benchdb::rssKb()); });
        const double ms = t.nsecsElapsed() / 1e6;
        growth = std::max(growth, peak - before);
        t.restart();
        rawRows = rawExport(dir.filePath(QStringLiteral("raw.tsv")), exportSql);
        const double rawMs = t.nsecsElapsed() / 1e6;
        if (i > 0) {
            ours << ms;
            rawRuns << rawMs;
        }
    }
    const Stats e = stats(ours), r = stats(rawRuns);
    QElapsedTimer cli;
    cli.start();
    QProcess client;
    client.setStandardOutputFile(dir.filePath(QStringLiteral("client.tsv")));
    client.start(QStringLiteral("mariadb"),
                 {QStringLiteral("--no-defaults"), QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("--socket=") + benchdb::socketPath(), QStringLiteral("-uroot"),
                  QStringLiteral("-B"), QString::fromLatin1(kDatabase), QStringLiteral("-e"),
                  exportSql.join(QStringLiteral(";\n"))});
    client.waitForFinished(-1);
    const double cliMs = cli.nsecsElapsed() / 1e6;
    std::printf("export of %d members paid up for %d (raw side: %d rows of %s)\n", rows, year, rawRows,
                qPrintable(benchdb::statements(int(exportSql.size()))));
    std::printf("  ours  median %8.2f ms, min %8.2f ms\n", e.median, e.min);
    std::printf("  raw   median %8.2f ms, min %8.2f ms  (one connection in this process, batch-mode text)\n", r.median,
                r.min);
    std::printf("  mariadb client process, batch mode, start included: %8.2f ms\n", cliMs);
    const bool nearRaw = e.median <= benchdb::kMaxRawRatio * r.median;
    std::printf("  ratio ours/raw %.2f   target <= %.1f   %s\n", e.median / r.median, benchdb::kMaxRawRatio,
                nearRaw ? "OK" : "OVER TARGET");
    std::printf("  memory taken while exporting: %ld KB   target < 32768 KB (not growing with the members)   %s\n", growth,
                growth < 32768 ? "OK" : "OVER TARGET");
    ok &= nearRaw && growth < 32768 && rows == rawRows;
    mod->CloseDatasets();
    frame::ModServ = nullptr;
    return ok ? 0 : 2;
}
