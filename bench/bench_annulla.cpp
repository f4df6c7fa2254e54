// The cancellation dialog ("Annulla") of a service form on a register of 1,000,000 services, from
// its creation to the shown dialog (the operator lookup on the active staff filled and showing the
// service's operator); the same with 20 and with 20,000 people in the staff registry, which it
// should not feel. The raw side runs what opening the dialog sends to the server.
#include "BenchDb.h"

#include "frame/untAuto.h"
#include "register/UntAnnulla.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"

#include <QApplication>
#include <QComboBox>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

struct Run {
    benchdb::Figures dialog, raw;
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
        return {{}, {}, 0, 1};
    benchdb::chooseType(form, QStringLiteral("118"));

    std::vector<std::unique_ptr<reg::TFrmAnnulla>> dialogs; // open side by side
    // Shown as the form shows it, but not modal: the benchmark goes on while it is open.
    auto open = [&] {
        auto *dlg = new reg::TFrmAnnulla(form, form->dmServizio());
        dialogs.emplace_back(dlg);
        dlg->show();
        QApplication::processEvents();
        if (!dlg->isVisible() || dlg->CENTRALINO->count() == 0)
            ++r.failures;
    };
    auto close = [&] { // the last one: "No", the service's type comes back
        dialogs.back()->btnNoClick();
        dialogs.pop_back();
        QApplication::processEvents();
    };
    r.dialog = benchdb::measureHeld(open, close, 21);
    const QStringList sent = benchdb::captureStatements(open);
    close();
    r.statements = int(sent.size());
    r.raw = benchdb::rawMeasure(sent, services, 11, {}, staff);

    main->closeCurrentFormTab();
    delete form;
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    const Run large = measure(benchdb::kServices, benchdb::kStaff);
    const auto [few, many] = benchdb::onBothStaffSizes(measure);
    std::printf("register: %d services, %d people in the staff registry; shown under %s\n", benchdb::kServices,
                benchdb::kStaff, qPrintable(benchdb::displayName()));
    benchdb::report(QStringLiteral("Annulla: the cancellation dialog shown"), large.dialog, 50, 3 * 1024);
    benchdb::reportRaw(benchdb::statements(large.statements) + QStringLiteral(" of the dialog"), large.raw, large.dialog);
    benchdb::report(QStringLiteral("the same with %1 people").arg(benchdb::kManyStaff), many.dialog, 50, 3 * 1024);
    benchdb::reportRaw(benchdb::statements(many.statements) + QStringLiteral(" of the dialog"), many.raw, many.dialog);
    const bool ok = benchdb::reportStaffGrowth("the cancellation dialog", few.dialog, many.dialog);
    return large.failures + few.failures + many.failures == 0 && ok ? 0 : 2;
}
