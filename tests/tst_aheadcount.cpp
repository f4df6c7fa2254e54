// The count made ahead on a link of its own: with the program's account (the search's cannot read
// every table), kept between counts and made again when the server closed it, nothing from a
// server that refuses new links (the members' form then counts on its own connection), and the
// caller goes on while the count waits.
#include "FaultProxy.h"
#include "TestDb.h"

#include "frame/dmMod.h"
#include "platform/AheadCount.h"
#include "platform/Connection.h"
#include "registries/UntSoci.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

using namespace platform;
using registries::TFrmSoci;

namespace {
const QString kDb = QStringLiteral("tst_aheadcount");
QString admin(const QString &sql) { return testdb::adminSql(kDb, sql).trimmed(); }
// As the server's administrator sees it.
int rows(const QString &table) { return admin("SELECT COUNT(*) FROM `" + table + "`;").toInt(); }
const QString kMember = QStringLiteral(
    "INSERT INTO soci (TESSERA, NOMINATIVO, INDIRIZZO, CITTA, PROV, LUOGO_DI_NASCITA, DATA_DI_NASCITA, TELEFONO,"
    " TRATTAMENTO_DATI) VALUES (%1, '%2', 'VIA ROMA 1', 'LORMEZZO', 'LZ', 'LORMEZZO', '1970-01-01', '0555', 1)");
} // namespace

class TstAheadCount : public QObject {
    Q_OBJECT
    std::unique_ptr<testdb::FaultProxy> proxy;
    testdb::MainModule mod;
    testdb::MessageRecorder messages;

    // One count from start to end, as a form made at once takes it.
    std::optional<int> countAhead(const QString &table)
    {
        AheadCount count(mod->Database, "SELECT COUNT(*) FROM `" + table + "`");
        const std::optional<QVariantList> row = count.take();
        return row ? std::optional<int>(row->value(0).toInt()) : std::nullopt;
    }
    // The server's number for the link the counts run on: the one session of the program's
    // account on this database besides the connection's own; 0 when there is none.
    int countLink()
    {
        QSqlQuery q(mod->Database->db());
        if (!q.exec("SELECT CONNECTION_ID()") || !q.next())
            return -1;
        return admin(QString("SELECT IFNULL(MAX(ID), 0) FROM information_schema.PROCESSLIST WHERE DB = '%1'"
                             " AND USER = '%2' AND ID <> %3;")
                         .arg(kDb, testdb::user(), q.value(0).toString()))
            .toInt();
    }

private slots:
    void initTestCase()
    {
        // The program's links go through a relay that can refuse new ones.
        proxy = std::make_unique<testdb::FaultProxy>(testdb::port());
        QVERIFY(mod.openFresh(kDb, QString("PORT=%1\n").arg(proxy->port())));
        mod->OpenDatasets();
        admin(kMember.arg(1).arg("PRIMO") + ";" + kMember.arg(2).arg("SECONDO") + ";");
    }
    void init() { messages.clear(); }
    void cleanupTestCase()
    {
        mod->CloseDatasets();
        mod.reset();
        proxy.reset();
    }

    // The program's account reads every table: the section passwords too, which the search's
    // account may not read.
    void countsWithTheProgramsAccount_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("members") << "soci";
        QTest::newRow("section passwords") << "password";
    }
    void countsWithTheProgramsAccount()
    {
        QFETCH(QString, table);
        QCOMPARE(countAhead(table).value_or(-1), rows(table));
        QVERIFY(countLink() > 0);
    }

    // The link stays for the next counts. One the server closed meanwhile gives no count (the
    // caller counts on its own connection) and is made again by the next count.
    void linkKeptAndMadeAgain()
    {
        const int total = rows("soci");
        QCOMPARE(countAhead("soci").value_or(-1), total);
        const int first = countLink();
        QVERIFY(first > 0);
        QCOMPARE(countAhead("soci").value_or(-1), total);
        QCOMPARE(countLink(), first);

        admin(QString("KILL CONNECTION %1;").arg(first));
        QVERIFY(!countAhead("soci"));
        QCOMPARE(countAhead("soci").value_or(-1), total);
        const int second = countLink();
        QVERIFY(second > 0);
        QVERIFY(second != first);
    }

    // A server that refuses new links gives no count: the members' form counts on its own
    // connection and shows the same total. Once the server takes links again, the counts are made
    // ahead again.
    void refusedLinkFallsBackToTheFormsOwnCount()
    {
        const int total = rows("soci");
        QVERIFY(countAhead("soci"));
        admin(QString("KILL CONNECTION %1;").arg(countLink()));
        proxy->setRefusing(true);
        QVERIFY(!countAhead("soci")); // the killed link, found broken
        QVERIFY(!countAhead("soci")); // no new link
        {
            std::unique_ptr<TFrmSoci> form = TFrmSoci::opening();
            form->show();
            QApplication::processEvents();
            QCOMPARE(form->tot->text(), QString::number(total));
            QCOMPARE(form->findChild<QLineEdit *>("TESSERA")->text(), admin("SELECT MAX(TESSERA) FROM soci;"));
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        proxy->setRefusing(false);
        QCOMPARE(countAhead("soci").value_or(-1), total);
    }

    // The caller goes on while the count runs: a count held up by another workstation's lock on
    // the table is still waiting after the count was started, and take() waits for its end.
    void callerGoesOnWhileTheCountWaits()
    {
        const int before = rows("soci_familiari");
        auto other = testdb::connect(kDb, "OTHER");
        QSqlQuery locking(other->db());
        QVERIFY(locking.exec("LOCK TABLES soci_familiari WRITE"));
        AheadCount count(mod->Database, "SELECT COUNT(*) FROM soci_familiari");
        QTRY_COMPARE_WITH_TIMEOUT(admin("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE"
                                        " 'SELECT COUNT(*) FROM soci_familiari' AND STATE LIKE 'Waiting for table%';"),
                                  QString("1"), 4000);
        QVERIFY2(locking.exec("INSERT INTO soci_familiari (ID_SOCIO, FAMILIARE) VALUES (1, 'ATTESO')"),
                 qPrintable(locking.lastError().text()));
        QVERIFY(locking.exec("UNLOCK TABLES"));
        QCOMPARE(count.take().value_or(QVariantList{-1}).value(0).toInt(), before + 1);
    }
};

QTEST_MAIN(TstAheadCount)
#include "tst_aheadcount.moc"
