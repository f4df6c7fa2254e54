// "Nuova Missione" on a register of 1,000,000 services: from the action to the shown service form
// (its module opened, the new row inserted and numbered, its tab added). Opening a form must read
// nothing of the register, so it should cost the same as on an empty one.
#include "BenchDb.h"

#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "register/UntServizi.h"

#include <QAction>
#include <QApplication>
#include <QTabBar>

#include <cstdio>

namespace {

struct Run {
    benchdb::Figures action, raw;
    int failures = 0;
};

Run measure(int services)
{
    Run r;
    benchdb::MainModule mod(services);
    if (!mod->Database->isOpen()) {
        r.failures = 1;
        return r;
    }
    frame::TFrmAuto main;
    frame::FrmAuto = &main;
    main.show();
    QApplication::processEvents();
    r.action = benchdb::measure(
        [&] {
            const int tabs = main.TabControl1->count();
            main.acnNewMission->trigger();
            QApplication::processEvents();
            auto *form = reg::frmServizi;
            if (!form || main.TabControl1->count() != tabs + 1 || !form->isVisible()) {
                ++r.failures;
                return;
            }
            // Leave the main window as it was, without storing the service.
            main.closeCurrentFormTab();
            delete form;
        },
        11, true);
    frame::FrmAuto = nullptr;
    // The numbering, the statement of the action that touches the register.
    r.raw = benchdb::rawMeasure({"CALL generate_sequence_number(@num)", "SELECT @num"}, services, 11);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    const auto [small, large] = benchdb::onBothRegisters(measure);
    std::printf("register: %d services\n", benchdb::kServices);
    benchdb::report(QStringLiteral("Nuova Missione: action to the shown service form"), large.action, 150, 64 * 1024);
    benchdb::reportRaw("the numbering", large.raw, large.action);
    benchdb::reportGrowth("Nuova Missione", small.action, large.action);
    return small.failures + large.failures == 0 ? 0 : 2;
}
