// The service list on a register of 1,000,000 services: its first screen, and a jump to the last
// service, next to the mariadb client reading the same rows.
#include "BenchDb.h"

#include "frame/dmMod.h"
#include "platform/WindowedModel.h"
#include "register/UntElServ.h"

#include <QApplication>
#include <QTableView>

#include <cstdio>

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    benchdb::MainModule mod;
    if (!mod->Database->isOpen())
        return 1;
    // The shared cursors are open from start-up on.
    mod->TblServizi->open();
    mod->TblTrasport->open();
    const long baseKb = benchdb::rssKb();

    long firstKb = 0;
    int rows = 0;
    QString firstNum;
    const double firstMs = benchdb::timeMs([&] {
        reg::TFrmElServ list;
        list.resize(1100, 700);
        list.show();
        list.grab(); // the first screen painted
        rows = list.servicesModel()->rowCount();
        firstNum = list.servicesModel()->index(0, 0).data().toString();
        firstKb = benchdb::rssKb() - baseKb;
    });

    reg::TFrmElServ list;
    list.resize(1100, 700);
    list.show();
    list.grab();
    auto *grid = list.findChild<QTableView *>("grdServizi");
    QString lastNum;
    long lastKb = 0;
    const double lastMs = benchdb::timeMs([&] {
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QApplication::processEvents();
        const QModelIndex last = grid->model()->index(grid->model()->rowCount() - 1, 1);
        grid->setCurrentIndex(last); // also moves the shared cursor to that service
        grid->scrollToBottom();
        list.grab();
        lastNum = mod->TblServizi->value("num").toString();
        lastKb = benchdb::rssKb() - baseKb;
    });

    const QString cols = "id,num,tipo,cliente,num118,stato,luogo,luogo_citta,motivo,destinaz,cs,autista,milite,"
                         "centralino,mezzo,data_serv,ora_serv,note";
    const double clientFirstMs = benchdb::clientMs(
        QString("SELECT COUNT(*) FROM servizi; SELECT %1 FROM servizi ORDER BY id LIMIT 100;").arg(cols));
    const double clientLastMs = benchdb::clientMs(
        QString("SELECT %1 FROM servizi ORDER BY id DESC LIMIT 100;").arg(cols));

    std::printf("register: %d services (list rows %d, first %s, last %s)\n", benchdb::kServices, rows,
                qPrintable(firstNum), qPrintable(lastNum));
    benchdb::report("service list: first screen", firstMs, firstKb, 200, 60 * 1024);
    benchdb::report("service list: jump to the last service", lastMs, lastKb, 300, 60 * 1024);
    std::printf("%-58s %8.2f ms (process start included)\n", "mariadb client: count and first 100 rows", clientFirstMs);
    std::printf("%-58s %8.2f ms (process start included)\n", "mariadb client: last 100 rows", clientLastMs);
    std::printf("ratio first screen / client: %.2f\n", firstMs / clientFirstMs);
    std::printf("ratio jump to last / client: %.2f\n", lastMs / clientLastMs);
    frame::ModServ = nullptr;
    return 0;
}
