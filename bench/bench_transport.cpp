// Transports and vehicle availability on a register of 1,000,000 services:
// - switching the service form to a transport type and back, from the choice of the type to the
//   form's first paint with the frame shown and priced; the same on an empty register, which it should match, and with 20 and
//   with 20,000 people in the staff registry, which it should not feel; the switch's statements
//   run raw beside it;
// - opening the availability dialog on a week, with ten years of periods of 30 vehicles in
//   oraridispo (db/gen_dispo.sql, loaded when missing), next to the week's statement run raw.
#include "BenchDb.h"

#include "frame/Startup.h"

#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dataset.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"
#include "registries/untDispoMezzi.h"

#include "ui_untDispoMezzi.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const char *const kEmpty = "db_bench_empty";

QString mariadb(const QString &database, const QByteArray &input, bool quiet = true)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--default-character-set=utf8mb4"),
                     QStringLiteral("--socket=") + benchdb::socketPath(),
                     QStringLiteral("-uroot"), QStringLiteral("-B"), database};
    if (quiet)
        args.insert(1, QStringLiteral("-N"));
    p.start(QStringLiteral("mariadb"), args);
    p.write(input);
    p.closeWriteChannel();
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Ten years of availability periods in `database`, made once.
void ensurePeriods(const QString &database)
{
    if (mariadb(database, "SELECT COUNT(*) FROM oraridispo WHERE mezzo LIKE 'G%';").toInt() >= 300000)
        return;
    std::fprintf(stderr, "generating ten years of availability periods in %s...\n", qPrintable(database));
    QFile f(QStringLiteral(SIRPALO_SOURCE_DIR "/db/gen_dispo.sql"));
    if (f.open(QIODevice::ReadOnly))
        mariadb(database, f.readAll());
}

// The main data module and the main window over `database` of the benchmark server.
struct Program {
    QTemporaryDir dir;
    std::unique_ptr<frame::TModServ> mod;
    std::unique_ptr<frame::TFrmAuto> main;

    explicit Program(const QString &database)
    {
        QFile ini(dir.filePath(QStringLiteral("servizi.ini")));
        if (ini.open(QIODevice::WriteOnly))
            QTextStream(&ini) << "[ALIAS]\nALIASNAME=tarvena_servizi\n[DATABASE]\nDATABASE NAME=" << database
                              << "\n[FEED]\nFEEDRSS=False\n";
        ini.close();
        mod = std::make_unique<frame::TModServ>(dir.path() + u'/');
        frame::ModServ = mod.get();
        main = std::make_unique<frame::TFrmAuto>();
        frame::FrmAuto = main.get();
        main->show();
        QApplication::processEvents();
    }
    ~Program()
    {
        main.reset();
        frame::FrmAuto = nullptr;
        mod.reset();
        frame::ModServ = nullptr;
    }
};

void choose(QComboBox *cb, const QString &text)
{
    const int i = cb->findText(text);
    cb->setCurrentIndex(i);
    emit cb->activated(i);
}

struct SwitchTimes {
    benchdb::Figures toTransport, back, raw; // raw: the statements of the switch to the transport
    int statements = 0;
    long kb = 0; // the resident growth over the switches (with the staff sizes)
    int failures = 0;
};

// A new service form; the type goes to "TRASPORTO AMBULANZA" and back to "118", timed apart. With
// `services` and `staff` naming the benchmark database, the switch to the transport is also
// captured and run raw.
SwitchTimes timeTypeSwitch(Program &p, int services = 0, int staff = 0)
{
    SwitchTimes t;
    p.main->acnNewMission->trigger();
    QApplication::processEvents();
    reg::TfrmServizi *form = reg::frmServizi;
    if (!form) {
        t.failures = 1;
        return t;
    }
    platform::Dataset *row = form->dmServizio()->TblServizi;
    choose(form->TIPO, QStringLiteral("118"));
    QApplication::processEvents();
    for (int i = 0; i < 3; ++i) { // warm the caches of the first runs
        choose(form->TIPO, QStringLiteral("TRASPORTO AMBULANZA"));
        choose(form->TIPO, QStringLiteral("118"));
    }
    // Timed one switch at a time: the median of several.
    auto timed = [&](const QString &from, const QString &to, bool priced) {
        QList<double> runs;
        for (int i = 0; i < 15; ++i) {
            choose(form->TIPO, from);
            QApplication::processEvents();
            runs.append(benchdb::toPaint([&] { choose(form->TIPO, to); }, benchdb::within(form)));
            QWidget *frame = form->FrameServizio();
            if (!frame || !frame->isVisible() || (priced && row->value(QStringLiteral("costo")).isNull()))
                ++t.failures;
        }
        std::sort(runs.begin(), runs.end());
        benchdb::Figures f;
        f.medianMs = runs[runs.size() / 2];
        f.minMs = runs.first();
        return f;
    };
    t.toTransport = timed(QStringLiteral("118"), QStringLiteral("TRASPORTO AMBULANZA"), true);
    t.back = timed(QStringLiteral("TRASPORTO AMBULANZA"), QStringLiteral("118"), false);
    if (services > 0) {
        choose(form->TIPO, QStringLiteral("118"));
        QApplication::processEvents();
        const QStringList sent = benchdb::captureStatements(
            [&] {
                choose(form->TIPO, QStringLiteral("TRASPORTO AMBULANZA"));
                QApplication::processEvents();
            });
        t.statements = int(sent.size());
        t.raw = benchdb::rawMeasure(sent, services, 15, {}, staff);
    }
    p.main->closeCurrentFormTab();
    delete form;
    return t;
}

// The type switch on a register of `services` services with `staff` people.
SwitchTimes withStaff(int staff, int services = benchdb::kSmall)
{
    benchdb::ensureRegister(services, staff);
    Program p{benchdb::database(services, staff)};
    if (!p.mod->Database->isOpen()) {
        SwitchTimes t;
        t.failures = 1;
        return t;
    }
    const long before = benchdb::rssKb();
    SwitchTimes t = timeTypeSwitch(p, services, staff);
    t.kb = benchdb::rssKb() - before;
    t.toTransport.peakKb = t.back.peakKb = t.kb;
    return t;
}

// The lines of the type switch with few and many people on a register of `services` services:
// the targets missed.
int reportStaff(int services, const SwitchTimes &few, const SwitchTimes &many)
{
    int missed = 0;
    std::printf("with %d and %d people (register of %d services):\n", benchdb::kFewStaff, benchdb::kManyStaff,
                services);
    if (!benchdb::report(QStringLiteral("type 118 -> TRASPORTO AMBULANZA, %1 people").arg(benchdb::kManyStaff),
                         many.toTransport, 50, 16 * 1024))
        ++missed;
    benchdb::reportRaw(benchdb::statements(many.statements) + QStringLiteral(" of the switch"), many.raw,
                       many.toTransport);
    if (!benchdb::report(QStringLiteral("type TRASPORTO AMBULANZA -> 118, %1 people").arg(benchdb::kManyStaff),
                         many.back, 50, 16 * 1024))
        ++missed;
    if (!benchdb::reportStaffGrowth("type 118 -> TRASPORTO AMBULANZA", few.toTransport, many.toTransport))
        ++missed;
    if (!benchdb::reportStaffGrowth("type TRASPORTO AMBULANZA -> 118", few.back, many.back))
        ++missed;
    return missed;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    frame::installProgramStyle(); // as the program draws its forms
    benchdb::ensureRegister();
    QProcess::execute(QStringLiteral(SIRPALO_SOURCE_DIR "/db/server.sh"),
                      {QStringLiteral("createdb"), benchdb::dir(), QString::fromLatin1(kEmpty)});
    ensurePeriods(benchdb::database());
    int failures = 0;

    SwitchTimes empty, large;
    long switchKb = 0;
    {
        Program p{QString::fromLatin1(kEmpty)};
        if (!p.mod->Database->isOpen())
            return 1;
        empty = timeTypeSwitch(p);
    }
    const SwitchTimes few = withStaff(benchdb::kFewStaff);
    const SwitchTimes many = withStaff(benchdb::kManyStaff);
    const SwitchTimes fewLarge = withStaff(benchdb::kFewStaff, benchdb::kServices);
    const SwitchTimes manyLarge = withStaff(benchdb::kManyStaff, benchdb::kServices);
    benchdb::ensureRegister();
    Program p{benchdb::database()};
    if (!p.mod->Database->isOpen())
        return 1;
    const long beforeKb = benchdb::rssKb();
    large = timeTypeSwitch(p, benchdb::kServices, benchdb::kStaff);
    switchKb = benchdb::rssKb() - beforeKb;
    failures += empty.failures + large.failures + few.failures + many.failures + fewLarge.failures + manyLarge.failures;
    std::printf("register: %d services, %d people in the staff registry; %s periods in oraridispo; shown under %s\n",
                benchdb::kServices, benchdb::kStaff,
                qPrintable(mariadb(benchdb::database(), "SELECT COUNT(*) FROM oraridispo;")),
                qPrintable(benchdb::displayName()));
    if (!benchdb::report(QStringLiteral("type 118 -> TRASPORTO AMBULANZA, frame shown and priced"),
                         large.toTransport.medianMs, switchKb, 50, 16 * 1024))
        ++failures;
    std::printf("%-58s %8.2f ms   (ratio %.2f)\n", "  the same on an empty register", empty.toTransport.medianMs,
                empty.toTransport.medianMs > 0 ? large.toTransport.medianMs / empty.toTransport.medianMs : 0.0);
    benchdb::reportRaw(benchdb::statements(large.statements) + QStringLiteral(" of the switch"), large.raw,
                       large.toTransport);
    if (!benchdb::report(QStringLiteral("type TRASPORTO AMBULANZA -> 118, frame shown"), large.back.medianMs, switchKb,
                         50, 16 * 1024))
        ++failures;
    std::printf("%-58s %8.2f ms   (ratio %.2f)\n", "  the same on an empty register", empty.back.medianMs,
                empty.back.medianMs > 0 ? large.back.medianMs / empty.back.medianMs : 0.0);
    failures += reportStaff(benchdb::kSmall, few, many);
    failures += reportStaff(benchdb::kServices, fewLarge, manyLarge);

    // The availability dialog: today's week at each opening, and a week five years ago.
    registries::TfrmDispoMezzi dlg;
    registries::frmDispoMezzi = &dlg;
    QList<double> opens;
    const long dialogKb0 = benchdb::rssKb();
    for (int i = 0; i < 7; ++i) {
        opens.append(benchdb::toPaint([&] { dlg.show(); }, benchdb::within(&dlg)));
        QApplication::processEvents();
        if (dlg.ui->elenco->model()->rowCount() < 30)
            ++failures;
        dlg.hide();
    }
    std::sort(opens.begin(), opens.end());
    if (!benchdb::report(QStringLiteral("availability dialog opened on today's week"), opens[opens.size() / 2],
                         benchdb::rssKb() - dialogKb0, benchdb::kActionMs, 16 * 1024))
        ++failures;
    dlg.show();
    const QDate old = QDate::currentDate().addYears(-5);
    const double weekMs = benchdb::timeMs(
        [&] {
            dlg.ui->setday->setDate(old.addDays(dlg.ui->setday->date() == old ? 7 : 0));
            QApplication::processEvents();
        },
        7);
    const int rows = dlg.ui->elenco->model()->rowCount();
    if (!benchdb::report(QStringLiteral("another week picked (five years ago)"), weekMs, benchdb::rssKb() - dialogKb0,
                         100, 16 * 1024))
        ++failures;
    std::printf("%-58s %8d rows\n", "  periods in that week", rows);
    if (rows < 30 * 3 * 7)
        ++failures;
    const QString monday = registries::TfrmDispoMezzi::mondayOf(old).toString(QStringLiteral("yyyy-MM-dd"));
    const QString sql = QStringLiteral("select * from oraridispo where giorno between '%1' and '%1' + interval 6 day;")
                            .arg(monday);
    const double raw = benchdb::clientMs(sql);
    std::printf("%-58s %8.2f ms   (median, one client connection)\n", "the same week run raw", raw);
    const QString plan = mariadb(benchdb::database(), ("EXPLAIN " + sql).toUtf8(), false);
    const bool indexed = plan.section(u'\n', 1).split(u'\t').value(5) == QStringLiteral("giorno");
    std::printf("%-58s %s\n", "week statement uses the index on giorno", indexed ? "yes" : "NO");
    if (!indexed)
        ++failures;
    dlg.hide();
    registries::frmDispoMezzi = nullptr;
    return failures == 0 ? 0 : 2;
}
