// Opening the register's datasets on a register of 1,000,000 services: the shared TblServizi
// reading its first 50 rows, and a service form's own TblServizi inserting one row.
#include "BenchDb.h"

#include "frame/dmMod.h"
#include "register/dmServizi.h"

#include <QApplication>

#include <cstdio>

using namespace platform;

namespace {

void fillService(Dataset &t, int num)
{
    const QVariantList values = {num, "TRASPORTO", "PRIVATO", "REGOLARE", "VIA ROMA N. 1", "LORMEZZO (LZ)", "PROVA",
                                 "ROSSI", "BIANCHI", 1, "AMB1", "0", QDate::currentDate(), "10.00", "11.00"};
    const QStringList cols = {"num", "tipo", "cliente", "stato", "luogo", "luogo_citta", "motivo", "autista",
                              "centralino", "km", "mezzo", "bolla", "data_serv", "ora_serv", "ora_fine"};
    for (int i = 0; i < cols.size(); ++i)
        t.setValue(cols[i], values[i]);
    for (const char *flag : {"DAE", "MSA", "MSAonB", "ELI", "VVF", "POLIZ", "VNOTE", "MSB"})
        t.setValue(flag, "False");
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    benchdb::MainModule mod;
    if (!mod->Database->isOpen())
        return 1;
    const long baseKb = benchdb::rssKb();

    long sharedKb = 0;
    const double sharedMs = benchdb::timeMs([&] {
        mod->TblServizi->close();
        mod->TblServizi->open();
        for (int i = 1; i < 50; ++i)
            mod->TblServizi->next();
        sharedKb = benchdb::rssKb() - baseKb;
    });
    if (mod->TblServizi->value("num").toInt() != 50)
        std::fprintf(stderr, "unexpected row: %d\n", mod->TblServizi->value("num").toInt());

    int next = 2000000;
    long insertKb = 0;
    const double insertMs = benchdb::timeMs([&] {
        QObject form;
        form.setObjectName("frmServizi");
        reg::TdmdServizi dm(&form);
        dm.TblServizi->open();
        dm.TblServizi->append();
        fillService(*dm.TblServizi, ++next);
        dm.TblServizi->post();
        mod->Database->applyUpdates({dm.TblServizi});
        insertKb = benchdb::rssKb() - baseKb;
    });
    mod->Database->execute("DELETE FROM servizi WHERE num > 1000000");

    const double clientMs = benchdb::clientMs(
        "SELECT id,num,tipo,cliente,num118,stato,luogo,luogo_citta,motivo FROM servizi ORDER BY id LIMIT 50;");

    std::printf("register: %d services\n", benchdb::kServices);
    benchdb::report("shared TblServizi: open and read the first 50 rows", sharedMs, sharedKb, 50, 40 * 1024);
    benchdb::report("service form TblServizi: open, insert and apply one row", insertMs, insertKb, 50, 40 * 1024);
    std::printf("%-58s %8.2f ms (process start included)\n", "mariadb client: the same 50 rows", clientMs);
    std::printf("ratio shared open / client: %.2f\n", sharedMs / clientMs);
    frame::ModServ = nullptr;
    return 0;
}
