// Opening the register's datasets on the large register (1,000,000 services unless set otherwise): the shared TblServizi
// reading its first 50 rows, and a service form's own TblServizi inserting one row.
#include "BenchDb.h"

#include "frame/dmMod.h"
#include "register/dmServizi.h"

#include <QApplication>

#include <cstdio>

using namespace platform;

namespace {

// The two lists are paired by position, and the loop runs over `cols`: a column added to one needs
// its value at the same index in the other. The raw INSERT in measure() spells out the same row by
// hand, so a change here has to be made there too, or the two sides no longer store the same
// thing.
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

// The figures of one register size; a `failures` above zero makes main() return 2 even when every
// target is met.
struct Run {
    benchdb::Figures shared, insert, rawShared, rawInsert;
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
    // Closing first makes each run open the dataset anew. open() stands on the first row, so 49
    // calls of next() end on the 50th.
    r.shared = benchdb::measure([&] {
        mod->TblServizi->close();
        mod->TblServizi->open();
        for (int i = 1; i < 50; ++i)
            mod->TblServizi->next();
    }, 7, true);
    // The cursor is still where the last run left it; the check expects the 50th row to carry
    // number 50.
    if (mod->TblServizi->value("num").toInt() != 50) {
        std::fprintf(stderr, "unexpected row: %d\n", mod->TblServizi->value("num").toInt());
        ++r.failures;
    }
    // The services added here are numbered above every number of the register, and taken away
    // again after each part.
    const int base = 2 * std::max(services, benchdb::kServices);
    const QString takeAway = QStringLiteral("DELETE FROM servizi WHERE num > %1").arg(base);
    int next = base;
    // Building the data module and opening its dataset are timed along with the insert. `dm` is
    // declared after `form`, so it is destroyed before its parent.
    r.insert = benchdb::measure([&] {
        QObject form;
        form.setObjectName("frmServizi");
        reg::TdmdServizi dm(&form);
        dm.TblServizi->open();
        dm.TblServizi->append();
        fillService(*dm.TblServizi, ++next);
        dm.TblServizi->post();
        mod->Database->applyUpdates({dm.TblServizi});
    }, 7, true);
    // The raw inserts below count up from the same base, so these rows must be gone first.
    mod->Database->execute(takeAway);
    QString cols;
    // The raw SELECT names the dataset's own fields, so both sides read the same columns.
    for (const platform::Field *f : mod->TblServizi->fields())
        cols += (cols.isEmpty() ? "" : ",") + f->name();
    r.rawShared = benchdb::rawMeasure({QString("SELECT %1 FROM servizi ORDER BY id LIMIT 50").arg(cols)}, services);
    // The insert raw: the same row in one transaction, then taken away again.
    QSqlDatabase raw = benchdb::rawConnection(services);
    int rawNext = base;
    r.rawInsert = benchdb::measure([&] {
        benchdb::rawRun(raw, {"START TRANSACTION",
                              QString("INSERT INTO servizi (num,tipo,cliente,stato,luogo,luogo_citta,motivo,autista,"
                                      "centralino,km,mezzo,bolla,data_serv,ora_serv,ora_fine,DAE,MSA,MSAonB,ELI,VVF,"
                                      "POLIZ,VNOTE,MSB) VALUES (%1,'TRASPORTO','PRIVATO','REGOLARE','VIA ROMA N. 1',"
                                      "'LORMEZZO (LZ)','PROVA','ROSSI','BIANCHI',1,'AMB1','0',CURDATE(),'10.00',"
                                      "'11.00','False','False','False','False','False','False','False','False')")
                                  .arg(++rawNext),
                              "COMMIT"});
    });
    benchdb::rawRun(raw, {takeAway});
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    benchdb::chooseDisplay();
    QApplication app(argc, argv);
    const auto [small, large] = benchdb::onBothRegisters(measure);

    std::printf("register: %d services\n", benchdb::kServices);
    // `&=` evaluates its right side even when `ok` is already false, so a missed target does not
    // keep the later lines from being printed.
    bool ok = benchdb::report("shared TblServizi: open and read the first 50 rows", large.shared, 50, 40 * 1024);
    benchdb::reportRaw("the first 50 rows", large.rawShared, large.shared);
    ok &= benchdb::reportGrowth("open and read 50 rows", small.shared, large.shared);
    ok &= benchdb::report("service form TblServizi: open, insert and apply one row", large.insert, 50, 40 * 1024);
    benchdb::reportRaw("one insert in a transaction", large.rawInsert, large.insert);
    ok &= benchdb::reportGrowth("open, insert and apply", small.insert, large.insert);
    return ok && small.failures + large.failures == 0 ? 0 : 2;
}
