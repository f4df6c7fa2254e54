// The service list on registers of 10,000 and 1,000,000 services: its first screen, the scroll
// bar dragged to the middle and to the end, Ctrl+End on a list just shown (the last service and
// its persons), and the list shown again (as after Salva or Annulla) with the current service in
// the middle of the register. Each next to the statements the list sent for it (read from the
// server's general log during one more run of the action) run raw in one connection, and with its
// growth from the small register to the large one. Each timed from the input (the key, the
// scroll bar moved, the list shown) to the list's first paint after it.
#include "BenchDb.h"

#include "frame/dmMod.h"
#include "platform/WindowedGrid.h"
#include "platform/WindowedModel.h"
#include "register/UntElServ.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

#include <cstdio>
#include <memory>

namespace {

// An action of the list, and the same statements run raw.
struct Action {
    benchdb::Figures ours, raw;
    int sent = 0; // statements the action sent
};

struct Run {
    Action first, middle, last, ctrlEnd, again;
    long listKb = 0; // a list shown, above what was there before
    int rows = 0;
    int gridRows = 0; // rows the grid's view keeps
    QString middleNum;
    int failures = 0;
};

void settle(reg::TFrmElServ &list)
{
    QApplication::processEvents();
    list.grab(); // the screen painted
}

// The statements one more run of `fn` sends (after `before`, untimed and not captured), run raw.
void rawSide(Action &a, int services, const std::function<void()> &fn, const std::function<void()> &before = {})
{
    if (before)
        before();
    const QStringList sent = benchdb::captureStatements(fn);
    a.sent = int(sent.size());
    a.raw = benchdb::rawMeasure(sent, services);
}

void press(QWidget *w, int key, Qt::KeyboardModifiers modifiers)
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(w, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(w, &up);
}

Run measure(int services)
{
    Run r;
    benchdb::MainModule mod(services);
    if (!mod->Database->isOpen()) {
        r.failures = 1;
        return r;
    }
    // The shared cursors are open from start-up on.
    mod->TblServizi->open();
    mod->TblTrasport->open();

    const auto showList = [&] {
        reg::TFrmElServ list;
        list.resize(1100, 700);
        benchdb::toPaint([&] { list.show(); }, benchdb::within(&list));
        r.rows = list.servicesModel()->rowCount();
    };
    // The first opening of the process pays for fonts and styles: not counted.
    r.first.ours = benchdb::measure(showList, 7, true);
    rawSide(r.first, services, showList);

    // Ctrl+End on a list just shown on the first service: the last one becomes current, with its
    // persons.
    std::unique_ptr<reg::TFrmElServ> fresh;
    const auto freshList = [&] {
        fresh.reset();
        mod->TblServizi->first();
        fresh = std::make_unique<reg::TFrmElServ>();
        fresh->resize(1100, 700);
        fresh->show();
        settle(*fresh);
    };
    const auto ctrlEnd = [&] {
        benchdb::toPaint(
            [&] { press(fresh->findChild<platform::WindowedGrid *>("grdServizi"), Qt::Key_End, Qt::ControlModifier); },
            benchdb::within(fresh.get()));
    };
    r.ctrlEnd.ours = benchdb::measure(ctrlEnd, 7, true, freshList);
    const auto *freshGrid = fresh->findChild<platform::WindowedGrid *>("grdServizi");
    if (freshGrid->currentRow() != freshGrid->totalRows() - 1)
        ++r.failures;
    rawSide(r.ctrlEnd, services, ctrlEnd, freshList);
    fresh.reset();

    const long beforeKb = benchdb::rssKb();
    reg::TFrmElServ list;
    list.resize(1100, 700);
    list.show();
    settle(list);
    r.listKb = benchdb::rssKb() - beforeKb;
    auto *grid = list.findChild<platform::WindowedGrid *>("grdServizi");
    QScrollBar *bar = grid->verticalScrollBar();
    // Dragging the bar: every run lands on a place not read before.
    int k = 0;
    const auto middle = [&] {
        benchdb::toPaint([&] { bar->setValue(bar->maximum() / 2 + (++k) * 997); }, benchdb::within(&list));
    };
    r.middle.ours = benchdb::measure(middle);
    rawSide(r.middle, services, middle);
    r.gridRows = grid->verticalHeader()->count();
    const QModelIndex mid = grid->indexAt(QPoint(5, 5));
    r.middleNum = mid.siblingAtColumn(0).data().toString();
    const auto last = [&] {
        benchdb::toPaint([&] { bar->setValue(0); }, benchdb::within(&list));
        benchdb::toPaint([&] { bar->setValue(bar->maximum()); }, benchdb::within(&list));
    };
    r.last.ours = benchdb::measure(last);
    rawSide(r.last, services, last);
    // The current service in the middle, then the list shown again.
    grid->setCurrentRow(grid->totalRows() / 2, 1);
    const QString current = mod->TblServizi->value("num").toString();
    const auto again = [&] {
        list.hide();
        benchdb::toPaint([&] { list.show(); }, benchdb::within(&list));
        if (grid->currentIndex().siblingAtColumn(0).data().toString() != current)
            ++r.failures;
    };
    r.again.ours = benchdb::measure(again);
    rawSide(r.again, services, again);
    return r;
}

// The action's line, its raw side and its growth; false when it misses its target.
bool report(const QString &what, const Action &small, const Action &large, double targetMs, long targetKb)
{
    const bool ok = benchdb::report("service list: " + what, large.ours, targetMs, targetKb);
    benchdb::reportRaw(benchdb::statements(large.sent), large.raw, large.ours);
    return benchdb::reportGrowth(what, small.ours, large.ours) && ok;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    const auto [small, large] = benchdb::onBothRegisters(measure);

    std::printf("register: %d services (list rows %d, rows held by the grid %d, middle screen from %s), %s\n",
                benchdb::kServices, large.rows, large.gridRows, qPrintable(large.middleNum),
                qPrintable(benchdb::displayName()));
    bool ok = report("first screen", small.first, large.first, benchdb::kFirstScreenMs, 60 * 1024);
    ok &= report("Ctrl+End on the list just shown", small.ctrlEnd, large.ctrlEnd, benchdb::kScrollMs, 16 * 1024);
    ok &= report("scroll bar to the middle", small.middle, large.middle, benchdb::kScrollMs, 16 * 1024);
    ok &= report("scroll bar to the top, then the end (two scrolls)", small.last, large.last, 2 * benchdb::kScrollMs, 16 * 1024);
    ok &= report("shown again, current in the middle", small.again, large.again, benchdb::kFirstScreenMs, 16 * 1024);
    const double perMillionKb =
        double(large.listKb - small.listKb) * 1e6 / double(benchdb::kServices - benchdb::kSmall);
    std::printf("%-56s %8ld KB at %d, %8ld KB at %d: %.0f KB per million   target < 2048 KB   %s\n",
                "memory of the list", small.listKb, benchdb::kSmall, large.listKb, benchdb::kServices, perMillionKb,
                perMillionKb < 2048 ? "OK" : "OVER TARGET");
    ok &= perMillionKb < 2048;
    if (small.failures + large.failures > 0)
        std::printf("the list did not show the service expected: %d times\n", small.failures + large.failures);
    return ok && small.failures + large.failures == 0 ? 0 : 2;
}
