#include "TestDb.h"

#include "frame/Schema.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Errors.h"
#include "platform/WindowedModel.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include <mutex>
#include <set>
#include <thread>

using namespace platform;

namespace {

const QString kDb = QStringLiteral("tst_dataset");

// Services stored by another workstation, id and number each `seq` of `sequence` (a sequence
// table, with a condition when wanted).
void insertServiceIds(const QString &sequence)
{
    testdb::adminSql(kDb, QStringLiteral("INSERT INTO servizi (id,num,tipo,cliente,stato,luogo,luogo_citta,motivo,autista,"
                                         "centralino,km,mezzo,bolla,data_serv,ora_serv,ora_fine) SELECT seq,seq,'TRASPORTO',"
                                         "'PRIVATO','REGOLARE','VIA','LORMEZZO (LZ)','MOTIVO','A','C',1,'AMB1','0',"
                                         "'2026-12-01','10.00','11.00' FROM %1;")
                              .arg(sequence));
}

// Fills every required column of a service row.
void fillService(Dataset &t, int num, const QString &motivo = QStringLiteral("CADUTA"))
{
    t.setValue("num", num);
    t.setValue("tipo", "TRASPORTO");
    t.setValue("cliente", "PRIVATO");
    t.setValue("stato", "REGOLARE");
    t.setValue("luogo", "VIA ROMA N. 12");
    t.setValue("luogo_citta", "LORMEZZO (LZ)");
    t.setValue("motivo", motivo);
    t.setValue("autista", "ROSSI MARIO");
    t.setValue("centralino", "BIANCHI LUCA");
    t.setValue("km", 12);
    t.setValue("mezzo", "AMB1");
    t.setValue("bolla", "0");
    t.setValue("data_serv", QDate(2026, 12, 1));
    t.setValue("ora_serv", "10.15");
    t.setValue("ora_fine", "11.00");
    for (const char *flag : {"DAE", "MSA", "MSAonB", "ELI", "VVF", "POLIZ", "VNOTE", "MSB"})
        t.setValue(flag, "False");
}

int count(const QString &where)
{
    return testdb::scalar(kDb, "SELECT COUNT(*) FROM servizi WHERE " + where).toInt();
}

} // namespace

class TstDataset : public QObject {
    Q_OBJECT
    std::unique_ptr<Connection> conn;

    std::unique_ptr<Table> servizi(bool cached = true)
    {
        auto t = std::make_unique<Table>(conn.get(), "TblServizi", schema::table("servizi"));
        t->setCachedUpdates(cached);
        t->setUpdateMode(UpdateMode::WhereChanged);
        return t;
    }

    void insertServices(int from, int to)
    {
        testdb::adminSql(kDb, QStringLiteral(
                                  "INSERT INTO servizi (num,tipo,cliente,stato,luogo,luogo_citta,motivo,autista,centralino,"
                                  "km,mezzo,bolla,data_serv,ora_serv,ora_fine) SELECT seq,'TRASPORTO','PRIVATO','REGOLARE',"
                                  "CONCAT('VIA ',seq),'LORMEZZO (LZ)','MOTIVO','A','C',1,'AMB1','0','2026-12-01','10.00',"
                                  "'11.00' FROM seq_%1_to_%2;")
                                  .arg(from)
                                  .arg(to));
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        conn = testdb::connect(kDb);
    }

    void init() { testdb::adminSql(kDb, "DELETE FROM trasport; DELETE FROM servizi;"); }

    void statesPostAndCancel()
    {
        auto t = servizi();
        QCOMPARE(t->state(), DsState::Inactive);
        t->open();
        QCOMPARE(t->state(), DsState::Browse);
        QVERIFY(t->isEmpty());
        t->append();
        QCOMPARE(t->state(), DsState::Insert);
        fillService(*t, 1);
        t->cancel();
        QCOMPARE(t->state(), DsState::Browse);
        QVERIFY(t->isEmpty());
        QVERIFY(!t->updatesPending());

        t->append();
        fillService(*t, 1);
        t->post();
        QCOMPARE(t->state(), DsState::Browse);
        QCOMPARE(t->pendingCount(), 1);
        t->edit();
        t->setValue("motivo", "ALTRO");
        t->cancel();
        QCOMPARE(t->value("motivo").toString(), QString("CADUTA"));
        QCOMPARE(count("1"), 0); // cached: nothing reaches the server before apply
    }

    void requiredColumnIsRefusedNamingIt()
    {
        auto t = servizi();
        t->open();
        t->append();
        fillService(*t, 1);
        t->setValue("autista", QString());
        try {
            t->post();
            QFAIL("post accepted an empty required column");
        } catch (const FieldRequiredError &e) {
            QCOMPARE(e.fieldName(), QString("autista"));
            QVERIFY(e.message().contains("autista"));
        }
        QCOMPARE(t->state(), DsState::Insert); // nothing typed is lost
        t->setValue("autista", "VERDI");
        t->post();
    }

    void valuesAreStoredAsTypedAndCutToWidth()
    {
        auto t = servizi();
        t->open();
        t->append();
        const QString reason = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ01234"); // 31 characters
        const QString odd = QStringLiteral("L'ospedale \"San Zeno\" \\ perù; DROP TABLE servizi; --");
        fillService(*t, 7, reason);
        t->setValue("riferimenti", odd);
        t->setValue("note", QStringLiteral("Città: àèìòù €"));
        t->post();
        conn->applyUpdates({t.get()});
        QCOMPARE(testdb::scalar(kDb, "SELECT motivo FROM servizi WHERE num=7").toString(), reason.left(30));
        QCOMPARE(testdb::scalar(kDb, "SELECT riferimenti FROM servizi WHERE num=7").toString(), odd.left(50));
        QCOMPARE(QString::fromUtf8(testdb::scalar(kDb, "SELECT note FROM servizi WHERE num=7").toByteArray()),
                 QStringLiteral("Città: àèìòù €"));
        // Scene flags left out get the server's default.
        QCOMPARE(testdb::scalar(kDb, "SELECT count(*) FROM trasport").toInt(), 0);
    }

    void textIsCutByCharactersAsTheServerCounts_data()
    {
        const QString amb = QString::fromUtf8("\xF0\x9F\x9A\x91"); // ambulance emoji: two UTF-16 units
        const QString a29(29, u'A');
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("29 letters and an emoji fit") << a29 + amb << a29 + amb;
        QTest::newRow("30 emoji fit") << amb.repeated(30) << amb.repeated(30);
        QTest::newRow("31 emoji: the last one goes") << amb.repeated(31) << amb.repeated(30);
        QTest::newRow("29 letters and two emoji") << a29 + amb + amb << a29 + amb;
        QTest::newRow("accented letters") << QString(31, QChar(0xE8)) << QString(30, QChar(0xE8));
    }

    void textIsCutByCharactersAsTheServerCounts()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        auto t = servizi();
        t->open();
        t->append();
        fillService(*t, 8, typed); // motivo: 30 characters
        QCOMPARE(t->value("motivo").toString(), stored);
        t->post();
        conn->applyUpdates({t.get()});
        QCOMPARE(testdb::scalar(kDb, "SELECT motivo FROM servizi WHERE num=8").toString(), stored);
        QCOMPARE(testdb::scalar(kDb, "SELECT CHAR_LENGTH(motivo) FROM servizi WHERE num=8").toInt(),
                 int(stored.toUcs4().size()));
    }

    // A new row with nothing typed in it is dropped by post() where a grid takes typing into the
    // dataset, as grids drop it; elsewhere (a form that fills a row and posts it) it is posted.
    void blankNewRowDroppedWhereAGridTakesTyping_data()
    {
        QTest::addColumn<QString>("grid"); // none, read-only, typing, gone (a typing grid deleted)
        QTest::addColumn<bool>("preset");  // onNewRecord gives the row a value
        QTest::addColumn<int>("posted");
        QTest::newRow("no grid") << "none" << false << 1;
        QTest::newRow("read-only grid") << "read-only" << false << 1;
        QTest::newRow("typing grid") << "typing" << false << 0;
        QTest::newRow("typing grid, a value given as the row starts") << "typing" << true << 0;
        QTest::newRow("typing grid gone") << "gone" << false << 1;
    }
    void blankNewRowDroppedWhereAGridTakesTyping()
    {
        QFETCH(QString, grid);
        QFETCH(bool, preset);
        QFETCH(int, posted);
        Table t(conn.get(), "TblOspedali", schema::table("ospedali"));
        t.setCachedUpdates(true);
        std::unique_ptr<DatasetModel> model;
        if (grid != "none") {
            model = std::make_unique<DatasetModel>(&t);
            model->setReadOnly(grid == "read-only");
            if (grid == "gone")
                model.reset();
        }
        if (preset)
            t.onNewRecord = [](Dataset &d) { d.setValue("paese", "LORMEZZO"); };
        t.open();
        const int before = t.loadedCount();
        t.append();
        t.post();
        QCOMPARE(t.state(), DsState::Browse);
        QCOMPARE(t.pendingCount(), posted);
        QCOMPARE(t.loadedCount() - before, posted);
    }

    void serverKeyReadBackAndRowsFoundByKey()
    {
        auto t = servizi();
        t->open();
        t->append();
        fillService(*t, 3);
        t->post();
        QVERIFY(t->fieldByName("id")->isNull());
        conn->applyUpdates({t.get()});
        const int id = testdb::scalar(kDb, "SELECT id FROM servizi WHERE num=3").toInt();
        QCOMPARE(t->value("id").toInt(), id);
        QVERIFY(!t->updatesPending());
        // The read-back key finds the row for a later change and deletion.
        t->edit();
        t->setValue("km", 99);
        t->post();
        conn->applyUpdates({t.get()});
        QCOMPARE(count("km=99"), 1);
        t->deleteRecord();
        conn->applyUpdates({t.get()});
        QCOMPARE(count("1"), 0);
    }

    void failedApplyRollsBackAndKeepsTheCache()
    {
        insertServices(5, 5);
        auto t = servizi();
        t->open();
        t->append();
        fillService(*t, 4);
        t->post();
        t->append();
        fillService(*t, 5); // duplicate number: the server refuses it
        t->post();
        QVERIFY_THROWS_EXCEPTION(DbError, conn->applyUpdates({t.get()}));
        QVERIFY(!conn->inTransaction());
        QCOMPARE(count("num=4"), 0); // the first insert was rolled back with the second
        QCOMPARE(t->pendingCount(), 2);
        QVERIFY(t->fieldByName("id")->isNull()); // no key of a rolled-back insert remains
        t->edit();
        t->setValue("num", 6);
        t->post();
        conn->applyUpdates({t.get()});
        QCOMPARE(count("num IN (4,6)"), 2);
        QCOMPARE(count("num=4"), 1); // stored exactly once
    }

    void updateByChangedColumnsDetectsConflicts()
    {
        insertServices(1, 1);
        auto t = servizi();
        t->open();
        QCOMPARE(t->recordCount(), 1);
        // Another workstation changes the reason meanwhile.
        testdb::adminSql(kDb, "UPDATE servizi SET motivo='ALTRO' WHERE num=1");
        t->edit();
        t->setValue("motivo", "MIO");
        t->post();
        QVERIFY_THROWS_EXCEPTION(RecordChangedError, conn->applyUpdates({t.get()}));
        QCOMPARE(t->pendingCount(), 1);
        QCOMPARE(testdb::scalar(kDb, "SELECT motivo FROM servizi WHERE num=1").toString(), QString("ALTRO"));
        // A change of another column goes through: only the changed columns are compared.
        t->cancelUpdates();
        t->edit();
        t->setValue("km", 42);
        t->post();
        conn->applyUpdates({t.get()});
        QCOMPARE(count("km=42 AND motivo='ALTRO'"), 1);
    }

    void updateByKeyIgnoresOtherChanges()
    {
        insertServices(1, 1);
        auto t = servizi();
        t->setUpdateMode(UpdateMode::WhereKey);
        t->open();
        testdb::adminSql(kDb, "UPDATE servizi SET motivo='ALTRO' WHERE num=1");
        t->edit();
        t->setValue("motivo", "MIO");
        t->post();
        conn->applyUpdates({t.get()});
        QCOMPARE(count("motivo='MIO'"), 1);
    }

    void nonCachedPostWritesAtOnce()
    {
        Table c(conn.get(), "tblCliente", schema::table("cliente"));
        c.open();
        const int before = c.recordCount();
        c.append();
        c.setValue("ragsoc", "NUOVO CLIENTE");
        c.setValue("indirizzo", "VIA VERDI 1");
        c.setValue("telefono", "0123");
        c.setValue("part_iva", "IT0001");
        c.post();
        QVERIFY(!c.updatesPending());
        QVERIFY(c.value("cod").toInt() > 0);
        QCOMPARE(testdb::scalar(kDb, "SELECT count(*) FROM cliente").toInt(), before + 1);
        QCOMPARE(testdb::scalar(kDb, QString("SELECT ragsoc FROM cliente WHERE cod=%1").arg(c.value("cod").toInt()))
                     .toString(),
                 QString("NUOVO CLIENTE"));
    }

    void masterDetail()
    {
        insertServices(1, 3);
        testdb::adminSql(kDb, "INSERT INTO trasport (num,nominativo,indirizzo,paese,socio) VALUES "
                              "(2,'A','X','P',0),(2,'B','X','P',1),(3,'C','X','P',0);");
        auto m = servizi();
        Table d(conn.get(), "TblTrasport", schema::table("trasport"));
        d.setCachedUpdates(true);
        d.setUpdateMode(UpdateMode::WhereChanged);
        d.setOrderBy({"num"});
        d.setMaster(m.get(), "num", "num");
        m->open();
        d.open();
        QCOMPARE(d.recordCount(), 0); // service 1 has nobody
        m->next();
        QCOMPARE(d.recordCount(), 2);
        m->next();
        QCOMPARE(d.recordCount(), 1);
        QCOMPARE(d.value("nominativo").toString(), QString("C"));
        // A new person takes the master's number; it stays with service 3 while the master moves.
        d.append();
        QCOMPARE(d.value("num").toInt(), 3);
        d.setValue("nominativo", "D");
        d.setValue("indirizzo", "Y");
        d.setValue("paese", "Q");
        d.setValue("socio", 0);
        d.post();
        m->first();
        QCOMPARE(d.recordCount(), 0);
        m->last();
        QCOMPARE(d.recordCount(), 2);
        conn->applyUpdates({&d});
        QCOMPARE(testdb::scalar(kDb, "SELECT count(*) FROM trasport WHERE num=3").toInt(), 2);
        // A new master row with a fresh number shows no persons.
        m->append();
        m->setValue("num", 50);
        QCOMPARE(d.recordCount(), 0);
        m->cancel();
    }

    void windowsOfALargeTable()
    {
        insertServices(1, 300);
        auto t = servizi();
        t->setWindow(50);
        t->open();
        QCOMPARE(t->loadedCount(), 50);
        QCOMPARE(t->recordCount(), 300);
        QCOMPARE(t->value("num").toInt(), 1);
        // Walking the whole table reads it window by window, in key order.
        int n = 0, lastNum = 0;
        while (!t->eof()) {
            QCOMPARE(t->value("num").toInt(), lastNum + 1);
            lastNum = t->value("num").toInt();
            ++n;
            t->next();
        }
        QCOMPARE(n, 300);
        QVERIFY(t->loadedCount() <= 250);
        t->first();
        QCOMPARE(t->value("num").toInt(), 1);
        t->last();
        QCOMPARE(t->value("num").toInt(), 300);
        QCOMPARE(t->loadedCount(), 50);
        t->prior();
        QCOMPARE(t->value("num").toInt(), 299);
        t->first();
        // Locate outside the loaded window asks the server.
        QVERIFY(t->locate("luogo", "via 217"));
        QCOMPARE(t->value("num").toInt(), 217);
        QVERIFY(t->locate("luogo", "VIA 12", {true, true}));
        QCOMPARE(t->value("num").toInt(), 12);
        QVERIFY(!t->locate("luogo", "VIA 999"));
        // Case-sensitive: the stored text is upper case.
        QVERIFY(!t->locate("luogo", "via 218", {false, false}));
        QVERIFY(t->locate("luogo", "VIA 218", {false, false}));
        QCOMPARE(t->value("num").toInt(), 218);
        QVERIFY(t->locate("num", 250, {false, false}));
        QCOMPARE(t->value("luogo").toString(), QString("VIA 250"));
    }

    void windowedGridCountsAfterASave()
    {
        insertServices(1, 30);
        auto t = servizi();
        t->setWindow(10);
        t->open();
        WindowedModel grid(t.get());
        grid.refresh();
        QCOMPARE(grid.rowCount(), 30);
        for (int row : {4, 10}) {
            QVERIFY(grid.moveTableTo(row));
            t->deleteRecord();
        }
        QCOMPARE(grid.rowCount(), 28);
        t->append();
        fillService(*t, 31);
        t->post();
        QCOMPARE(grid.rowCount(), 29);
        // Once stored, the deleted rows are gone from the server and the new one is on it.
        conn->applyUpdates({t.get()});
        QCOMPARE(count("1"), 29);
        QCOMPARE(grid.rowCount(), 29);
        QCOMPARE(grid.data(grid.index(28, 1)).toInt(), 31); // column 1 is num
    }

    // Placed by the server's counts per block of ids: every position shows the row that many rows
    // into the table in key order, with gaps, rows deleted and added by another workstation, rows
    // deleted in the cache, and counts left wrong behind the program's back.
    void windowedGridPlacedByBlockCounts()
    {
        auto insertIds = [](int from, int to) { insertServiceIds(QString("seq_%1_to_%2").arg(from).arg(to)); };
        // Gaps inside a block and whole blocks missing; a run across the boundary of two blocks.
        insertIds(1, 50);
        insertIds(1000, 1100);
        insertIds(3000, 3010);
        insertIds(5000, 5000);
        auto t = servizi();
        t->setWindow(10);
        t->open();
        WindowedModel grid(t.get());
        grid.setKeyBlocks("servizi_blocchi", 1024);
        grid.setPageSize(7);
        auto expectSame = [&] {
            QList<int> nums;
            for (const QString &n : testdb::adminSql(kDb, "SELECT num FROM servizi ORDER BY id;").split('\n', Qt::SkipEmptyParts))
                nums << n.toInt();
            for (const RowPtr &p : t->pendingRows())
                if (p->status == RowStatus::Deleted)
                    nums.removeOne(p->orig[1].toInt());
            QCOMPARE(grid.rowCount(), nums.size());
            // Jumps first (each placed by the counts), then every row.
            for (int row : {int(nums.size()) / 2, int(nums.size()) - 1, 0, 60, 49, 50, 151})
                if (row < nums.size())
                    QCOMPARE(grid.data(grid.index(row, 1)).toInt(), nums[row]);
            for (int row = 0; row < nums.size(); ++row)
                QCOMPARE(grid.data(grid.index(row, 1)).toInt(), nums[row]);
            for (int row : {0, 55, int(nums.size()) - 1}) {
                QVERIFY(grid.moveTableTo(row));
                QCOMPARE(grid.rowOfCurrent(), row);
            }
        };
        grid.refresh();
        QCOMPARE(grid.rowCount(), 50 + 101 + 11 + 1);
        expectSame();

        // Another workstation deletes across the boundary and adds rows at the end.
        testdb::adminSql(kDb, "DELETE FROM servizi WHERE id BETWEEN 1020 AND 1030 OR id = 40;");
        insertIds(6000, 6005);
        grid.refresh();
        QCOMPARE(grid.rowCount(), 163 - 12 + 6);
        expectSame();
        // And the position of a row not read yet comes from the counts.
        QVERIFY(t->locate("num", 3005));
        QCOMPARE(grid.rowOfCurrent(), 49 + 90 + 5);

        // Rows deleted in the cache leave their places.
        QVERIFY(grid.moveTableTo(45));
        t->deleteRecord();
        QVERIFY(grid.moveTableTo(100));
        t->deleteRecord();
        QCOMPARE(grid.rowCount(), 157 - 2);
        expectSame();
        t->cancelUpdates();
        grid.refresh();

        // Counts left wrong (the table emptied or restored without its triggers) are rebuilt
        // as soon as a page placed by them disagrees with the rows.
        testdb::adminSql(kDb, "UPDATE servizi_blocchi SET righe = righe + 30 WHERE blocco = 0;");
        grid.refresh();
        QCOMPARE(grid.rowCount(), 157 + 30);
        grid.data(grid.index(10, 1));
        QTRY_COMPARE(grid.rowCount(), 157);
        expectSame();
        QCOMPARE(testdb::scalar(kDb, "SELECT righe FROM servizi_blocchi WHERE blocco = 0").toInt(),
                 count("id < 1024"));
        // Rows stored without the triggers where new services appear are counted at the next refresh.
        testdb::adminSql(kDb, "DROP TRIGGER servizi_blocchi_ins;");
        insertIds(6100, 6102);
        testdb::adminSql(kDb, "CREATE TRIGGER servizi_blocchi_ins AFTER INSERT ON servizi FOR EACH ROW "
                              "INSERT INTO servizi_blocchi (blocco, righe) VALUES (NEW.id DIV 1024, 1) "
                              "ON DUPLICATE KEY UPDATE righe = righe + 1;");
        grid.refresh();
        QCOMPARE(grid.rowCount(), 160);
        expectSame();
        // An emptied table is empty at the next refresh.
        t->close();
        testdb::adminSql(kDb, "TRUNCATE servizi;");
        t->open();
        grid.refresh();
        QCOMPARE(grid.rowCount(), 0);
    }

    // An opening places the current row and the rows around it, the first and the last rows from
    // the sum of the counts and the counts of the current row's side; a jump far from them reads
    // every count. Each position shows the row that many rows into the table in key order, after
    // another workstation's additions, deletions and corrections too, and with rows deleted in
    // the cache; a count left wrong in a block reached by a far jump is rebuilt.
    void windowedGridFarJumpsAfterOtherChanges_data()
    {
        QTest::addColumn<int>("current");
        QTest::newRow("current in the first half") << 2500;
        QTest::newRow("current in the later half") << 11000;
    }
    void windowedGridFarJumpsAfterOtherChanges()
    {
        QFETCH(int, current);
        // 9,000 services over thirteen blocks of ids, every third id missing.
        insertServiceIds("seq_1_to_13500 WHERE seq % 3 <> 0");
        auto t = servizi();
        t->setWindow(10);
        t->open();
        WindowedModel grid(t.get());
        grid.setKeyBlocks("servizi_blocchi", 1024);
        grid.setPageSize(7);
        // The list opened as the operator opens it: on the current service, then jumps.
        auto expectSame = [&](const char *when) {
            QList<int> nums;
            for (const QString &n : testdb::adminSql(kDb, "SELECT num FROM servizi ORDER BY id;").split('\n', Qt::SkipEmptyParts))
                nums << n.toInt();
            for (const RowPtr &p : t->pendingRows())
                if (p->status == RowStatus::Deleted)
                    nums.removeOne(p->orig[1].toInt());
            QVERIFY2(t->locate("num", current), when);
            grid.refresh();
            QCOMPARE(grid.rowCount(), nums.size());
            const int cur = int(nums.indexOf(current));
            QCOMPARE(grid.rowOfCurrent(), cur);
            // The rows about the current one's block (read across its start and end), the first
            // and the last, then far ones.
            const int blockFirst = int(std::lower_bound(nums.begin(), nums.end(), current / 1024 * 1024) - nums.begin());
            const int blockEnd = int(std::lower_bound(nums.begin(), nums.end(), (current / 1024 + 1) * 1024) - nums.begin());
            QList<int> rows{cur, cur - 4, cur + 4, blockFirst - 3, blockFirst, blockEnd - 3, blockEnd + 2, 0, 5,
                            int(nums.size()) - 1, int(nums.size()) - 9};
            for (int r = 137; r < nums.size(); r += 611)
                rows << r;
            for (int row : rows) {
                if (row < 0 || row >= nums.size())
                    continue;
                QVERIFY2(grid.data(grid.index(row, 1)).toInt() == nums[row],
                         qPrintable(QStringLiteral("%1: row %2 shows %3, not %4").arg(when).arg(row)
                                        .arg(grid.data(grid.index(row, 1)).toInt()).arg(nums[row])));
            }
            for (int row : {int(nums.size()) / 3, 0, int(nums.size()) - 1}) {
                QVERIFY(grid.moveTableTo(row));
                QCOMPARE(grid.rowOfCurrent(), row);
                QCOMPARE(t->value("num").toInt(), nums[row]);
            }
        };
        expectSame("at first");

        // Another workstation deletes across a block's boundary, adds rows into gaps and at the
        // end, and corrects a service's id (moved to the end) and another's values.
        testdb::adminSql(kDb, "DELETE FROM servizi WHERE id BETWEEN 5100 AND 5200 OR id = 12001;");
        insertServiceIds("seq_6000_to_6300 WHERE seq % 3 = 0");
        insertServiceIds("seq_20000_to_20100");
        testdb::adminSql(kDb, "UPDATE servizi SET id = 30000, num = 30000 WHERE id = 7001;"
                              "UPDATE servizi SET luogo = 'VIA NUOVA' WHERE id = 8002;");
        expectSame("after another workstation's changes");

        // Rows deleted in the cache leave their places.
        for (int num : {4001, 9001}) {
            QVERIFY(t->locate("num", num));
            t->deleteRecord();
        }
        expectSame("with deletions in the cache");
        t->cancelUpdates();

        // A far block's count left wrong is rebuilt once a jump lands in it.
        testdb::adminSql(kDb, "UPDATE servizi_blocchi SET righe = righe - 40 WHERE blocco = 6;");
        grid.refresh();
        QCOMPARE(grid.rowCount(), count("1") - 40);
        grid.data(grid.index(count("id < 6144") + 10, 1));
        QTRY_COMPARE(grid.rowCount(), count("1"));
        QCOMPARE(testdb::scalar(kDb, "SELECT righe FROM servizi_blocchi WHERE blocco = 6").toInt(),
                 count("id >= 6144 AND id < 7168"));
        expectSame("after the counts were rebuilt");
    }

    // Without the counts table the grid counts the table as before.
    void windowedGridWithoutBlockCounts()
    {
        insertServices(1, 12);
        auto t = servizi();
        t->open();
        WindowedModel grid(t.get());
        grid.setKeyBlocks("no_such_counts", 1024);
        grid.refresh();
        QCOMPARE(grid.rowCount(), 12);
        QCOMPARE(grid.data(grid.index(11, 1)).toInt(), 12);
    }

    void insertOnlyTableReadsNothing()
    {
        insertServices(1, 20);
        auto t = servizi();
        t->setFetchOnOpen(false);
        t->open();
        QCOMPARE(t->loadedCount(), 0);
        t->append();
        fillService(*t, 21);
        t->post();
        conn->applyUpdates({t.get()});
        QCOMPARE(count("1"), 21);
        // A missing column still fails the opening.
        Table bad(conn.get(), "bad", TableDef{"servizi", {FieldDef{"nonexistent", FieldType::Integer, 0, false, false, {}}}});
        bad.setFetchOnOpen(false);
        QVERIFY_THROWS_EXCEPTION(DbError, bad.open());
    }

    void queryWithParamsAndUpdateStatements()
    {
        testdb::adminSql(kDb, "DELETE FROM oraridispo; INSERT INTO oraridispo (giorno,mezzo,convenzione,operativa,"
                              "posizione,ora_inizio,ora_fine) VALUES (CURDATE(),'AMB1','H24',1,'SEDE','08.00',NULL),"
                              "(CURDATE(),'AMB2','H24',0,'SEDE','08.00','20.00');");
        Query q(conn.get(), "qryOrariDispo");
        q.setSql("select * from oraridispo where operativa = :op and posizione = 'SEDE' and ora_inizio <> '10:00'");
        q.setParam("op", 1);
        q.setCachedUpdates(true);
        q.setUpdateSql({"update oraridispo set posizione = :posizione, ora_fine = :ora_fine where id = :OLD_id", {}, {}});
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.value("mezzo").toString(), QString("AMB1"));
        q.edit();
        q.setValue("posizione", "COLONNINA NORD");
        q.setValue("ora_fine", "12.30");
        q.post();
        conn->applyUpdates({&q});
        QCOMPARE(testdb::scalar(kDb, "SELECT posizione FROM oraridispo WHERE mezzo='AMB1'").toString(),
                 QString("COLONNINA NORD"));
    }

    void sequenceProcedureGivesConsecutiveNumbers()
    {
        auto next = [&] {
            conn->execute("call generate_sequence_number(@num)");
            Query q(conn.get(), "qrySequence");
            q.setSql("select @num");
            q.open();
            return q.fields().first()->asString().toInt();
        };
        const int a = next();
        QCOMPARE(next(), a + 1);
        QCOMPARE(next(), a + 2);
        // The reset leaves it working from 1 again.
        conn->execute("TRUNCATE sequence");
        conn->execute("INSERT INTO sequence (id) VALUES (?)", {QString("0")});
        QCOMPARE(next(), 1);
    }

    void sequenceNumbersAreNeverHandedOutTwice()
    {
        std::set<int> seen;
        std::mutex m;
        bool failed = false;
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) {
            threads.emplace_back([&, i] {
                const QString name = QString("worker%1").arg(i);
                {
                    QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", name);
                    db.setConnectOptions("UNIX_SOCKET=" + testdb::socketPath());
                    db.setDatabaseName(kDb);
                    db.setUserName(testdb::user());
                    db.setPassword(testdb::password());
                    if (!db.open()) {
                        std::lock_guard g(m);
                        failed = true;
                        return;
                    }
                    for (int k = 0; k < 200; ++k) {
                        QSqlQuery q(db);
                        if (!q.exec("call generate_sequence_number(@num)") || !q.exec("select @num") || !q.next()) {
                            std::lock_guard g(m);
                            failed = true;
                            return;
                        }
                        const int n = q.value(0).toInt();
                        std::lock_guard g(m);
                        seen.insert(n);
                    }
                }
                QSqlDatabase::removeDatabase(name);
            });
        }
        for (auto &t : threads)
            t.join();
        QVERIFY(!failed);
        QCOMPARE(int(seen.size()), 1600);
    }
};

QTEST_GUILESS_MAIN(TstDataset)
#include "tst_dataset.moc"
