// "Nuova Missione" on a register of 1,000,000 services: from the action to the shown service form
// (its module opened, the new row inserted and numbered, its tab added). Opening a form must read
// nothing of the register, so it should cost the same as on an empty one; nor may it cost more
// with 20,000 people in the staff registry than with 20. Memory is what an open form holds: the
// form alone, and the form with the 118 frame (its five crew lookups on the active staff).
// Each form offers the active staff as stored when it opens: the program reads them once its main
// window is painted, before the operator can ask for a form; every form, the session's first one
// too, only checks that they did not change, and reads the people another workstation changed
// since (the re-read path, timed apart). The session's first form is timed over a few sessions.
#include "BenchDb.h"

#include "frame/Startup.h"

#include "frame/untAuto.h"
#include "register/UntServizi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace {

struct Run {
    benchdb::Figures action, withFrame, reread, raw;
    benchdb::Figures chosen; // type 118 chosen on a new form: the combo to the form painted with the frame
    double firstMs = 0; // the session's first form: the median over kSessions sessions
    long firstKb = 0;
    int statements = 0;
    int failures = 0;
};

// Another workstation puts one active person on leave and back, by turns: each call changes the
// active staff. The person is active again when the object goes.
class StaffChanges {
public:
    StaffChanges(int services, int staff) : db_(benchdb::rawConnection(services, staff))
    {
        QSqlQuery q(db_);
        if (!q.exec(QStringLiteral("SELECT MAX(id) FROM gestvol WHERE dimiss = 0 AND aspett = 0")) || !q.next())
            throw std::runtime_error(("no active person: " + q.lastError().text()).toStdString());
        id_ = q.value(0).toInt();
    }
    ~StaffChanges() { QSqlQuery(db_).exec(QStringLiteral("UPDATE gestvol SET aspett = 0 WHERE id = %1").arg(id_)); }
    void operator()()
    {
        QSqlQuery q(db_);
        if (!q.exec(QStringLiteral("UPDATE gestvol SET aspett = 1 - aspett WHERE id = %1").arg(id_)))
            throw std::runtime_error(("changing the staff: " + q.lastError().text()).toStdString());
    }

private:
    QSqlDatabase db_;
    int id_ = 0;
};

constexpr int kSessions = 5;

// "Nuova Missione" as the first action of a session, from the action to the painted form, in
// kSessions sessions one after the other: the median, and what the first session's form held.
void timeFirstForms(int services, int staff, Run &r)
{
    QList<double> ms;
    for (int i = 0; i < kSessions; ++i) {
        benchdb::MainWindow main(services, staff);
        if (!main.isOpen()) {
            ++r.failures;
            return;
        }
        const long base = benchdb::rssKb();
        QElapsedTimer t;
        t.start();
        reg::TfrmServizi *form = main.newMission();
        ms << t.nsecsElapsed() / 1e6;
        if (i == 0)
            r.firstKb = benchdb::rssKb() - base;
        if (!form || !form->isVisible()) {
            ++r.failures;
            return;
        }
        main->TabControl1->setCurrentIndex(main->TabControl1->count() - 1);
        main->closeCurrentFormTab();
        delete form;
        QApplication::processEvents();
    }
    std::sort(ms.begin(), ms.end());
    r.firstMs = ms[ms.size() / 2];
}

Run measure(int services, int staff)
{
    Run r;
    timeFirstForms(services, staff, r);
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
    r.action = benchdb::measureHeld(open, close, 21);
    r.withFrame = benchdb::measureHeld(with118, close, 21);
    r.chosen = benchdb::measureHeld(
        [&] {
            if (!form)
                return;
            benchdb::chooseType(form, QStringLiteral("118"));
            if (!form->FrameServizio() || !form->FrameServizio()->isVisible())
                ++r.failures;
        },
        close, 21, true, open);
    {
        StaffChanges changes(services, staff);
        r.reread = benchdb::measureHeld(with118, close, 21, true, [&] { changes(); });
    }
    // The raw side: what the action sends to the server, run again through the client library.
    const QStringList sent = benchdb::captureStatements(open);
    close();
    r.statements = int(sent.size());
    r.raw = benchdb::rawMeasure(sent, services, 11, {}, staff);
    return r;
}

Run onRegister(int services) { return measure(services, benchdb::kStaff); }

// The lines of the runs with few and many people on a register of `services` services; false
// when a target is missed.
bool reportStaff(int services, const Run &few, const Run &many)
{
    using benchdb::kFewStaff;
    using benchdb::kManyStaff;
    std::printf("with %d and %d people (register of %d services):\n", kFewStaff, kManyStaff, services);
    bool ok = benchdb::report(QStringLiteral("Nuova Missione, %1 people").arg(kManyStaff), many.action, 50, 3 * 1024);
    benchdb::reportRaw(benchdb::statements(many.statements) + QStringLiteral(" of the action"), many.raw, many.action);
    ok = benchdb::report(QStringLiteral("the form with the 118 frame, %1 people").arg(kManyStaff), many.withFrame, 50,
                         3 * 1024)
         && ok;
    ok = benchdb::report(QStringLiteral("type 118 chosen on a new form, %1 people").arg(kManyStaff), many.chosen, 50,
                         3 * 1024)
         && ok;
    ok = benchdb::report(QStringLiteral("the same, staff changed since the last form"), many.reread, 50, 3 * 1024) && ok;
    ok = benchdb::report(QStringLiteral("the session's first form, %1 people").arg(kManyStaff), many.firstMs,
                         many.firstKb, 50, 16 * 1024)
         && ok;
    ok = benchdb::reportStaffGrowth("Nuova Missione", few.action, many.action) && ok;
    ok = benchdb::reportStaffGrowth("the form with the 118 frame", few.withFrame, many.withFrame) && ok;
    ok = benchdb::reportStaffGrowth("type 118 chosen on a new form", few.chosen, many.chosen) && ok;
    // Reading the list again costs what the list holds: its growth is told, its time is held above.
    std::printf("  %-54s %8.2f ms with %d -> %8.2f ms with %d people   x%.2f\n",
                "growth with the staff: the re-read path", few.reread.medianMs, kFewStaff, many.reread.medianMs,
                kManyStaff, few.reread.medianMs > 0 ? many.reread.medianMs / few.reread.medianMs : 0.0);
    benchdb::Figures fewFirst, manyFirst;
    fewFirst.medianMs = few.firstMs;
    manyFirst.medianMs = many.firstMs;
    fewFirst.peakKb = few.firstKb;
    manyFirst.peakKb = many.firstKb;
    ok = benchdb::reportStaffGrowth("the session's first form", fewFirst, manyFirst) && ok;
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    frame::installProgramStyle(); // as the program draws its forms
    const auto [small, large] = benchdb::onBothRegisters(onRegister);
    const auto [few, many] = benchdb::onBothStaffSizes(measure);
    const Run fewLarge = measure(benchdb::kServices, benchdb::kFewStaff);
    const Run manyLarge = measure(benchdb::kServices, benchdb::kManyStaff);
    std::printf("register: %d services, %d people in the staff registry; shown under %s\n", benchdb::kServices,
                benchdb::kStaff, qPrintable(benchdb::displayName()));
    bool ok = benchdb::report(QStringLiteral("Nuova Missione: action to the painted service form"), large.action, 50,
                              3 * 1024);
    benchdb::reportRaw(benchdb::statements(large.statements) + QStringLiteral(" of the action"), large.raw, large.action);
    ok = benchdb::report(QStringLiteral("the same, then type 118: the form with its frame"), large.withFrame, 50,
                         3 * 1024)
         && ok;
    ok = benchdb::report(QStringLiteral("type 118 chosen on a new form: the combo to the painted frame"), large.chosen,
                         50, 3 * 1024)
         && ok;
    ok = benchdb::report(QStringLiteral("the same, staff changed since the last form"), large.reread, 50, 3 * 1024)
         && ok;
    ok = benchdb::report(QStringLiteral("the session's first form"), large.firstMs, large.firstKb, 50, 16 * 1024) && ok;
    ok = benchdb::reportGrowth("Nuova Missione", small.action, large.action) && ok;
    ok = reportStaff(benchdb::kSmall, few, many) && ok;
    ok = reportStaff(benchdb::kServices, fewLarge, manyLarge) && ok;
    const int failures =
        small.failures + large.failures + few.failures + many.failures + fewLarge.failures + manyLarge.failures;
    return failures == 0 && ok ? 0 : 2;
}
