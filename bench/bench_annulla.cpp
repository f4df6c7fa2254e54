// The cancellation dialog ("Annulla") of a service form on a register of 1,000,000 services, from
// its creation to the dialog's first paint (the operator lookup on the active staff filled and showing the
// service's operator); the same with 20 and with 20,000 people in the staff registry, which it
// should not feel, on registers of 10,000 and of 1,000,000 services. The dialog offers the active
// staff as stored when it opens: timed apart when another workstation changed them since the last
// opening (the people changed are read again). The raw side runs what opening the dialog sends to the server.
#include "BenchDb.h"

#include "frame/untAuto.h"
#include "register/UntAnnulla.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"

#include <QApplication>
#include <QComboBox>
#include <QSqlQuery>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Run {
    benchdb::Figures dialog, reread, raw;
    int statements = 0;
    int failures = 0;
};

Run measure(int services, int staff)
{
    Run r;
    benchdb::MainWindow main(services, staff);
    if (!main.isOpen()) {
        r.failures = 1;
        return r;
    }
    reg::TfrmServizi *form = main.newMission();
    if (!form)
        return {{}, {}, {}, 0, 1};
    benchdb::chooseType(form, QStringLiteral("118"));

    std::vector<std::unique_ptr<reg::TFrmAnnulla>> dialogs; // open side by side
    // Shown as the form shows it, but not modal: the benchmark goes on while it is open.
    auto open = [&] {
        auto *dlg = new reg::TFrmAnnulla(form, form->dmServizio());
        dialogs.emplace_back(dlg);
        benchdb::toPaint([&] { dlg->show(); }, benchdb::within(dlg));
        if (!dlg->isVisible() || dlg->CENTRALINO->count() == 0)
            ++r.failures;
    };
    auto close = [&] { // the last one: "No", the service's type comes back
        dialogs.back()->btnNoClick();
        dialogs.pop_back();
        QApplication::processEvents();
    };
    r.dialog = benchdb::measureHeld(open, close, 21);
    {
        // Another workstation puts one active person on leave and back, by turns.
        QSqlDatabase other = benchdb::rawConnection(services, staff);
        QSqlQuery q(other);
        q.exec(QStringLiteral("SELECT MAX(id) FROM gestvol WHERE dimiss = 0 AND aspett = 0"));
        const QString id = q.next() ? q.value(0).toString() : QStringLiteral("0");
        r.reread = benchdb::measureHeld(open, close, 21, true, [&] {
            if (!QSqlQuery(other).exec(QStringLiteral("UPDATE gestvol SET aspett = 1 - aspett WHERE id = ") + id))
                ++r.failures;
        });
        QSqlQuery(other).exec(QStringLiteral("UPDATE gestvol SET aspett = 0 WHERE id = ") + id);
    }
    const QStringList sent = benchdb::captureStatements(open);
    close();
    r.statements = int(sent.size());
    r.raw = benchdb::rawMeasure(sent, services, 11, {}, staff);

    main->closeCurrentFormTab();
    delete form;
    return r;
}

} // namespace

// The lines of the runs with few and many people on a register of `services` services; false
// when a target is missed.
bool reportStaff(int services, const Run &few, const Run &many)
{
    std::printf("with %d and %d people (register of %d services):\n", benchdb::kFewStaff, benchdb::kManyStaff,
                services);
    bool ok = benchdb::report(QStringLiteral("the dialog with %1 people").arg(benchdb::kManyStaff), many.dialog, 50,
                              3 * 1024);
    benchdb::reportRaw(benchdb::statements(many.statements) + QStringLiteral(" of the dialog"), many.raw, many.dialog);
    ok = benchdb::report(QStringLiteral("the same, staff changed since the last opening"), many.reread, 50, 3 * 1024)
         && ok;
    ok = benchdb::reportStaffGrowth("the cancellation dialog", few.dialog, many.dialog) && ok;
    std::printf("  %-54s %8.2f ms with %d -> %8.2f ms with %d people   x%.2f\n",
                "growth with the staff: the re-read path", few.reread.medianMs, benchdb::kFewStaff,
                many.reread.medianMs, benchdb::kManyStaff,
                few.reread.medianMs > 0 ? many.reread.medianMs / few.reread.medianMs : 0.0);
    return ok;
}

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    const Run large = measure(benchdb::kServices, benchdb::kStaff);
    const auto [few, many] = benchdb::onBothStaffSizes(measure);
    const Run fewLarge = measure(benchdb::kServices, benchdb::kFewStaff);
    const Run manyLarge = measure(benchdb::kServices, benchdb::kManyStaff);
    std::printf("register: %d services, %d people in the staff registry; shown under %s\n", benchdb::kServices,
                benchdb::kStaff, qPrintable(benchdb::displayName()));
    bool ok = benchdb::report(QStringLiteral("Annulla: the cancellation dialog shown"), large.dialog, 50, 3 * 1024);
    benchdb::reportRaw(benchdb::statements(large.statements) + QStringLiteral(" of the dialog"), large.raw, large.dialog);
    ok = benchdb::report(QStringLiteral("the same, staff changed since the last opening"), large.reread, 50, 3 * 1024)
         && ok;
    ok = reportStaff(benchdb::kSmall, few, many) && ok;
    ok = reportStaff(benchdb::kServices, fewLarge, manyLarge) && ok;
    const int failures = large.failures + few.failures + many.failures + fewLarge.failures + manyLarge.failures;
    return failures == 0 && ok ? 0 : 2;
}
