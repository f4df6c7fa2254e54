// "Nuova Missione" on a register of 1,000,000 services: from the action to the shown service form
// (its module opened, the new row inserted and numbered, its tab added). Opening a form must read
// nothing of the register, so it should cost the same as on an empty one; nor may it cost more
// with 20,000 people in the staff registry than with 20. Memory is what an open form holds: the
// form alone, and the form with the 118 frame (its five crew lookups on the active staff).
#include "BenchDb.h"

#include "frame/untAuto.h"
#include "register/UntServizi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabBar>

#include <cstdio>

namespace {

struct Run {
    benchdb::Figures action, withFrame, raw;
    double firstMs = 0; // the session's first form, which reads the active staff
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
    QList<reg::TfrmServizi *> forms; // open side by side, the last one in the current tab
    reg::TfrmServizi *form = nullptr;
    auto open = [&] {
        const int tabs = main->TabControl1->count();
        form = main.newMission();
        if (!form || main->TabControl1->count() != tabs + 1 || !form->isVisible())
            ++r.failures;
        if (form)
            forms << form;
    };
    auto with118 = [&] {
        open();
        if (!form)
            return;
        benchdb::chooseType(form, QStringLiteral("118"));
        if (!form->FrameServizio() || !form->FrameServizio()->isVisible())
            ++r.failures;
    };
    // The last form opened goes, without storing its service.
    auto close = [&] {
        if (forms.isEmpty())
            return;
        main->TabControl1->setCurrentIndex(main->TabControl1->count() - 1);
        main->closeCurrentFormTab();
        delete forms.takeLast();
        form = nullptr;
        QApplication::processEvents();
    };
    QElapsedTimer first;
    first.start();
    open();
    r.firstMs = first.nsecsElapsed() / 1e6;
    close();
    r.action = benchdb::measureHeld(open, close, 21);
    r.withFrame = benchdb::measureHeld(with118, close, 21);
    // The raw side: what the action sends to the server, run again through the client library.
    const QStringList sent = benchdb::captureStatements(open);
    close();
    r.statements = int(sent.size());
    r.raw = benchdb::rawMeasure(sent, services, 11, {}, staff);
    return r;
}

Run onRegister(int services) { return measure(services, benchdb::kStaff); }

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    const auto [small, large] = benchdb::onBothRegisters(onRegister);
    const auto [few, many] = benchdb::onBothStaffSizes(measure);
    std::printf("register: %d services, %d people in the staff registry; shown under %s\n", benchdb::kServices,
                benchdb::kStaff, qPrintable(benchdb::displayName()));
    benchdb::report(QStringLiteral("Nuova Missione: action to the shown service form"), large.action, 150, 3 * 1024);
    benchdb::reportRaw(benchdb::statements(large.statements) + QStringLiteral(" of the action"), large.raw, large.action);
    benchdb::report(QStringLiteral("the same, then type 118: the form with its frame"), large.withFrame, 200, 3 * 1024);
    benchdb::reportGrowth("Nuova Missione", small.action, large.action);
    std::printf("with %d and %d people (register of %d services):\n", benchdb::kFewStaff, benchdb::kManyStaff,
                benchdb::kSmall);
    benchdb::report(QStringLiteral("Nuova Missione, %1 people").arg(benchdb::kManyStaff), many.action, 150, 3 * 1024);
    benchdb::reportRaw(benchdb::statements(many.statements) + QStringLiteral(" of the action"), many.raw, many.action);
    benchdb::report(QStringLiteral("the form with the 118 frame, %1 people").arg(benchdb::kManyStaff), many.withFrame,
                    200, 3 * 1024);
    std::printf("  %-54s %8.2f ms with %d -> %8.2f ms with %d people\n",
                "the session's first form (reads the active staff)", few.firstMs, benchdb::kFewStaff, many.firstMs,
                benchdb::kManyStaff);
    bool ok = benchdb::reportStaffGrowth("Nuova Missione", few.action, many.action);
    ok = benchdb::reportStaffGrowth("the form with the 118 frame", few.withFrame, many.withFrame) && ok;
    const int failures = small.failures + large.failures + few.failures + many.failures;
    return failures == 0 && ok ? 0 : 2;
}
