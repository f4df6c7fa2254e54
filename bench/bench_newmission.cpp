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

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    benchdb::MainModule mod;
    if (!mod->Database->isOpen())
        return 1;
    frame::TFrmAuto main;
    frame::FrmAuto = &main;
    main.show();
    QApplication::processEvents();
    const long baseKb = benchdb::rssKb();

    long kb = 0;
    int failures = 0;
    const double ms = benchdb::timeMs(
        [&] {
            const int tabs = main.TabControl1->count();
            main.acnNewMission->trigger();
            QApplication::processEvents();
            auto *form = reg::frmServizi;
            if (!form || main.TabControl1->count() != tabs + 1 || !form->isVisible()) {
                ++failures;
                return;
            }
            kb = benchdb::rssKb() - baseKb;
            // Leave the main window as it was, without storing the service.
            main.closeCurrentFormTab();
            delete form;
        },
        10);
    std::printf("register: %d services\n", benchdb::kServices);
    benchdb::report(QStringLiteral("Nuova Missione: action to the shown service form"), ms, kb, 150, 64 * 1024);
    const double clientMs = benchdb::clientMs(QStringLiteral("call generate_sequence_number(@num); select @num;"));
    std::printf("%-58s %8.2f ms   (ratio %.2f)\n", "the same numbering by the mariadb client", clientMs,
                clientMs > 0 ? ms / clientMs : 0.0);
    frame::FrmAuto = nullptr;
    frame::ModServ = nullptr;
    return failures == 0 ? 0 : 2;
}
