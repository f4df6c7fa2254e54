// The service list on registers of 10,000 and 1,000,000 services: its first screen, the scroll
// bar dragged to the middle and to the end, and the list shown again (as after Salva or Annulla)
// with the current service in the middle of the register. Each next to the same statements run
// raw, and with its growth from the small register to the large one.
#include "BenchDb.h"

#include "frame/dmMod.h"
#include "platform/WindowedGrid.h"
#include "platform/WindowedModel.h"
#include "register/UntElServ.h"

#include <QApplication>
#include <QScrollBar>
#include <QHeaderView>

#include <cstdio>

namespace {

const char *const kCols = "id,num,centralino,mezzo,data_serv,ora_serv,tipo,num118,cliente,ora_part,luogo,motivo,"
                          "trasp_a,cs,autista,milite,milite2,ora_posto,stato,ora_caric,trasp_r,destinaz,ora_dest,"
                          "km,ora_lib,ora_fine,bolla,costo,pagato,deleted";

struct Run {
    benchdb::Figures first, middle, last, again, rawPage, rawBlocks, rawAgain;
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

    r.first = benchdb::measure(
        [&] {
        reg::TFrmElServ list;
        list.resize(1100, 700);
        list.show();
        settle(list);
        r.rows = list.servicesModel()->rowCount();
        },
        7, true); // the first opening of the process pays for fonts and styles: not counted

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
    r.middle = benchdb::measure([&] {
        bar->setValue(bar->maximum() / 2 + (++k) * 997);
        settle(list);
    });
    r.gridRows = grid->verticalHeader()->count();
    const QModelIndex mid = grid->indexAt(QPoint(5, 5));
    r.middleNum = mid.siblingAtColumn(0).data().toString();
    r.last = benchdb::measure([&] {
        bar->setValue(0);
        settle(list);
        bar->setValue(bar->maximum());
        settle(list);
    });
    // The current service in the middle, then the list shown again.
    grid->setCurrentRow(grid->totalRows() / 2, 1);
    const QString current = mod->TblServizi->value("num").toString();
    r.again = benchdb::measure([&] {
        list.hide();
        list.show();
        settle(list);
        if (grid->currentIndex().siblingAtColumn(0).data().toString() != current)
            ++r.failures;
    });
    // The raw side, the statements the list sends: at a showing the counts per block, the check of
    // the last block and the current row's place in its block; for a page placed by the counts,
    // the page read a few rows into its block and the check of that block.
    const int half = services / 2, from = half / 1024 * 1024;
    const QStringList showing = {
        "SELECT blocco, righe FROM servizi_blocchi WHERE righe <> 0 ORDER BY blocco",
        "SELECT IFNULL((SELECT righe FROM servizi_blocchi WHERE blocco = m.b), 0), (SELECT COUNT(*) FROM servizi "
        "WHERE id >= m.b * 1024) FROM (SELECT MAX(id) DIV 1024 AS b FROM servizi) m WHERE m.b IS NOT NULL",
        QString("SELECT COUNT(*) FROM servizi WHERE id >= %1 AND id < %2").arg(from).arg(half)};
    const QStringList page = {
        QString("SELECT %1 FROM servizi WHERE id >= %2 ORDER BY id LIMIT 100 OFFSET %3").arg(kCols).arg(from).arg(half - from),
        QString("SELECT (SELECT righe FROM servizi_blocchi WHERE blocco = %1), (SELECT COUNT(*) FROM servizi "
                "WHERE id >= %2 AND id < %3)").arg(from / 1024).arg(from).arg(from + 1024)};
    r.rawPage = benchdb::rawMeasure(page, services);
    r.rawBlocks = benchdb::rawMeasure(showing, services);
    r.rawAgain = benchdb::rawMeasure(showing + page, services);
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    const auto [small, large] = benchdb::onBothRegisters(measure);

    std::printf("register: %d services (list rows %d, rows held by the grid %d, middle screen from %s)\n",
                benchdb::kServices, large.rows, large.gridRows, qPrintable(large.middleNum));
    benchdb::report("service list: first screen", large.first, 200, 60 * 1024);
    benchdb::reportRaw("counts, checks and a page", benchdb::Figures{large.rawBlocks.medianMs + large.rawPage.medianMs,
                                                                 large.rawBlocks.minMs + large.rawPage.minMs, 0},
                       large.first);
    benchdb::reportGrowth("first screen", small.first, large.first);
    benchdb::report("service list: scroll bar to the middle", large.middle, 50, 16 * 1024);
    benchdb::reportRaw("a page placed by the counts", large.rawPage, large.middle);
    benchdb::reportGrowth("scroll to the middle", small.middle, large.middle);
    benchdb::report("service list: scroll bar to the top, then the end", large.last, 100, 16 * 1024);
    benchdb::reportGrowth("top then end", small.last, large.last);
    benchdb::report("service list shown again, current in the middle", large.again, 100, 16 * 1024);
    benchdb::reportRaw("counts, place of the current, its page", large.rawAgain, large.again);
    benchdb::reportGrowth("shown again", small.again, large.again);
    const double perMillionKb =
        double(large.listKb - small.listKb) * 1e6 / double(benchdb::kServices - benchdb::kSmall);
    std::printf("%-56s %8ld KB at %d, %8ld KB at %d: %.0f KB per million   target < 2048 KB   %s\n",
                "memory of the list", small.listKb, benchdb::kSmall, large.listKb, benchdb::kServices, perMillionKb,
                perMillionKb < 2048 ? "OK" : "OVER TARGET");
    return small.failures + large.failures == 0 ? 0 : 2;
}
