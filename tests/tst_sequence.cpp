#include "TestDb.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {
const QString kDb = QStringLiteral("tst_sequence");

// The number the procedure gives on a connection of the program's user.
int nextNumber(QSqlDatabase &db, QString *error = nullptr)
{
    QSqlQuery q(db);
    if (!q.exec("call generate_sequence_number(@num)") || !q.exec("select @num") || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return -1;
    }
    bool ok = false;
    const int n = q.value(0).toString().toInt(&ok);
    return ok ? n : -1;
}

// A service saved with `num`, as the register's save writes it (the unique index refuses a
// number in use).
bool saveService(QSqlDatabase &db, int num, QString *error = nullptr)
{
    QSqlQuery q(db);
    q.prepare("insert into servizi (num, centralino, tipo, bolla, deleted) values (?, 'PROVA', 'PROVA', 0, 0)");
    q.addBindValue(num);
    if (q.exec())
        return true;
    if (error)
        *error = q.lastError().text();
    return false;
}

QSqlDatabase openAppConnection(const QString &name)
{
    QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", name);
    db.setConnectOptions("UNIX_SOCKET=" + testdb::socketPath());
    db.setDatabaseName(kDb);
    db.setUserName(testdb::user());
    db.setPassword(testdb::password());
    db.open();
    return db;
}

QString valuesList(const QList<int> &values)
{
    QStringList parts;
    for (int v : values)
        parts << QString("(%1)").arg(v);
    return parts.join(',');
}

// The register holds `nums`, table `sequence` the rows `sequence`.
void setState(const QList<int> &sequence, const QList<int> &nums)
{
    QString sql = "DELETE FROM servizi; DELETE FROM sequence;";
    if (!sequence.isEmpty())
        sql += "INSERT INTO sequence (id) VALUES " + valuesList(sequence) + ";";
    for (int n : nums)
        sql += QString("INSERT INTO servizi (num, centralino, tipo, bolla) VALUES (%1, 'PROVA', 'PROVA', '0');").arg(n);
    testdb::adminSql(kDb, sql);
}

QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

// The body of the numbering procedure of earlier versions, which trusted `sequence` alone.
const char *kOldProcedure = "DROP PROCEDURE IF EXISTS generate_sequence_number;\n"
                            "DELIMITER //\n"
                            "CREATE PROCEDURE generate_sequence_number(OUT num INT) MODIFIES SQL DATA\n"
                            "BEGIN\n"
                            "  UPDATE sequence SET id = LAST_INSERT_ID(id + 1);\n"
                            "  IF ROW_COUNT() = 0 THEN INSERT INTO sequence (id) VALUES (1); SET num = 1;\n"
                            "  ELSE SET num = LAST_INSERT_ID(); END IF;\n"
                            "END //\n"
                            "DELIMITER ;\n";
} // namespace

// The numbering procedure: never a number that a stored service holds, never the same number
// twice, and 1 after the register reset.
class TstSequence : public QObject {
    Q_OBJECT
    QSqlDatabase db;

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        db = openAppConnection("main");
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    }
    void cleanupTestCase()
    {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase("main");
    }

    void nextNumberAfterSequenceAndRegister_data()
    {
        QTest::addColumn<QList<int>>("sequence");
        QTest::addColumn<QList<int>>("nums");
        QTest::addColumn<int>("expected");
        QTest::newRow("new database") << QList<int>{0} << QList<int>{} << 1;
        QTest::newRow("sequence emptied, register empty") << QList<int>{} << QList<int>{} << 1;
        QTest::newRow("sequence emptied") << QList<int>{} << range(1, 4) << 5;
        QTest::newRow("sequence behind") << QList<int>{2} << range(1, 4) << 5;
        QTest::newRow("sequence reset to 0 over a register") << QList<int>{0} << range(1, 4) << 5;
        QTest::newRow("numbers handed out, not yet saved") << QList<int>{10} << range(1, 4) << 11;
        QTest::newRow("register with gaps") << QList<int>{3} << QList<int>{1, 2, 40} << 41;
        QTest::newRow("several rows in sequence") << QList<int>{3, 7} << QList<int>{1} << 8;
    }
    void nextNumberAfterSequenceAndRegister()
    {
        QFETCH(QList<int>, sequence);
        QFETCH(QList<int>, nums);
        QFETCH(int, expected);
        setState(sequence, nums);
        QString error;
        const int n = nextNumber(db, &error);
        QCOMPARE(n, expected);
        QVERIFY2(saveService(db, n, &error), qPrintable(error));
        QCOMPARE(nextNumber(db), expected + 1);
        // One row, the last number handed out.
        QCOMPARE(testdb::adminSql(kDb, "SELECT GROUP_CONCAT(id) FROM sequence;").trimmed(),
                 QString::number(expected + 1));
    }

    // Four forms opened on a register whose sequence was emptied: every save succeeds.
    void formsOpenedAfterSequenceLostSaveTheirServices()
    {
        setState({}, range(1, 4));
        for (int i = 0; i < 4; ++i) {
            QString error;
            const int n = nextNumber(db, &error);
            QVERIFY2(n > 0, qPrintable(error));
            QVERIFY2(saveService(db, n, &error), qPrintable(error));
        }
        QCOMPARE(testdb::scalar(kDb, "SELECT MAX(num) FROM servizi").toInt(), 8);
    }

    // Several connections at once, the sequence emptied first: each number once, and each
    // service saved under it.
    void concurrentCallersNeverShareANumber()
    {
        setState({}, range(1, 50));
        constexpr int kWorkers = 8, kCalls = 25;
        std::set<int> seen;
        std::mutex m;
        QStringList failures;
        std::vector<std::thread> threads;
        for (int w = 0; w < kWorkers; ++w) {
            threads.emplace_back([&, w] {
                const QString name = QString("worker%1").arg(w);
                {
                    QSqlDatabase c = openAppConnection(name);
                    for (int k = 0; k < kCalls && c.isOpen(); ++k) {
                        QString error;
                        const int n = nextNumber(c, &error);
                        if (n < 0 || !saveService(c, n, &error)) {
                            std::lock_guard g(m);
                            failures << QString("%1: %2").arg(n).arg(error);
                            continue;
                        }
                        std::lock_guard g(m);
                        seen.insert(n);
                    }
                    if (!c.isOpen()) {
                        std::lock_guard g(m);
                        failures << c.lastError().text();
                    }
                }
                QSqlDatabase::removeDatabase(name);
            });
        }
        for (auto &t : threads)
            t.join();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join('\n')));
        QCOMPARE(int(seen.size()), kWorkers * kCalls);
        QCOMPARE(*seen.begin(), 51);
        QCOMPARE(*seen.rbegin(), 50 + kWorkers * kCalls);
    }

    // While another session holds what the numbering needs (its named lock, the rows of
    // `sequence`, the end of the register, the table), a call is told the numbering is busy before
    // a link's read timeout (5 s) would cut it, and hands out nothing; the caller's own lock-wait
    // limits are as they were. Once the other session lets go it works again.
    void busyNumberingIsSaidSo_data()
    {
        QTest::addColumn<QStringList>("hold");
        QTest::newRow("named lock") << QStringList{"SELECT GET_LOCK(CONCAT('sirpalo.sequence.', DATABASE()), 0)"};
        QTest::newRow("rows of sequence") << QStringList{"START TRANSACTION", "SELECT id FROM sequence FOR UPDATE"};
        QTest::newRow("end of the register")
            << QStringList{"START TRANSACTION", "SELECT num FROM servizi WHERE num = 7 FOR UPDATE"};
        QTest::newRow("rows of sequence, shared")
            << QStringList{"START TRANSACTION", "SELECT COUNT(*) FROM sequence LOCK IN SHARE MODE"};
        QTest::newRow("table") << QStringList{"LOCK TABLES sequence WRITE"};
    }
    void busyNumberingIsSaidSo()
    {
        QFETCH(QStringList, hold);
        setState({7}, range(1, 7));
        // What is held goes with the holder's link, also when a check fails.
        const auto closeLinks = qScopeGuard([] {
            for (const char *name : {"caller", "holder"}) {
                QSqlDatabase::database(name, false).close();
                QSqlDatabase::removeDatabase(name);
            }
        });
        // The caller's link gives up after this long, as the program's does.
        QSqlDatabase caller = QSqlDatabase::cloneDatabase(db, "caller");
        caller.setConnectOptions("UNIX_SOCKET=" + testdb::socketPath() + ";MYSQL_OPT_READ_TIMEOUT=5");
        QVERIFY2(caller.open(), qPrintable(caller.lastError().text()));
        QSqlQuery limits(caller);
        QVERIFY(limits.exec("SET SESSION innodb_lock_wait_timeout = 7, SESSION lock_wait_timeout = 9"));
        {
            QSqlDatabase holder = openAppConnection("holder");
            QSqlQuery q(holder);
            for (const QString &sql : hold)
                QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
            QString error;
            QCOMPARE(nextNumber(caller, &error), -1);
            QVERIFY2(error.startsWith("Numerazione dei servizi occupata da un'altra postazione: riprovare tra qualche "
                                      "istante."),
                     qPrintable(error));
            QVERIFY(limits.exec("SELECT @@innodb_lock_wait_timeout, @@lock_wait_timeout") && limits.next());
            QCOMPARE(limits.value(0).toInt(), 7);
            QCOMPARE(limits.value(1).toInt(), 9);
            holder.close();
        }
        QCOMPARE(testdb::adminSql(kDb, "SELECT GROUP_CONCAT(id) FROM sequence;").trimmed(), QString("7"));
        QCOMPARE(nextNumber(caller), 8);
    }

    // The maintenance reset empties the register and stores 0: numbering starts at 1.
    void resetStartsAtOne()
    {
        setState({30}, range(1, 30));
        QSqlQuery q(db);
        for (const char *sql : {"TRUNCATE servizi", "TRUNCATE trasport", "TRUNCATE sequence"})
            QVERIFY2(q.exec(sql), qPrintable(q.lastError().text()));
        QVERIFY(q.exec("INSERT INTO sequence (id) VALUES (\"0\")"));
        QVERIFY(q.exec("UPDATE sequence SET id=\"0\""));
        QCOMPARE(nextNumber(db), 1);
        QCOMPARE(nextNumber(db), 2);
    }

    // A database made by an earlier version gets the current procedure from createdb, its data
    // untouched.
    void createdbReplacesTheProcedureOfAnOlderDatabase()
    {
        testdb::adminSql(kDb, kOldProcedure);
        setState({}, range(1, 4));
        testdb::serverScript({"createdb", SIRPALO_TEST_DB_DIR, kDb});
        QCOMPARE(testdb::scalar(kDb, "SELECT COUNT(*) FROM servizi").toInt(), 4);
        QCOMPARE(nextNumber(db), 5);
    }

    // The tables of an older database are brought up to date too, and a second run changes
    // nothing: a post's full name fits the period's position, the members' lookups and the
    // active staff by name have indexes, the table of the saves' tokens is there for the
    // program's user.
    void createdbUpgradesOlderTables()
    {
        testdb::adminSql(kDb, "ALTER TABLE oraridispo MODIFY posizione VARCHAR(30);"
                              "ALTER TABLE soci DROP INDEX TESSERA; ALTER TABLE soci_rinnovi DROP INDEX ANNO;"
                              "ALTER TABLE gestvol DROP INDEX attivi; DROP TABLE salvataggi;"
                              // The staff change counter of an earlier version, its triggers gone.
                              "DROP TABLE gestvol_registro; DROP TABLE gestvol_istanza; DROP TRIGGER gestvol_versione_ins;"
                              "DROP TRIGGER gestvol_versione_upd; DROP TRIGGER gestvol_versione_del;"
                              "CREATE TABLE gestvol_versione (id INT NOT NULL, versione BIGINT NOT NULL, PRIMARY KEY (id));"
                              "INSERT INTO gestvol_versione VALUES (1, 7);"
                              "CREATE TABLE gestvol_modifiche (versione BIGINT NOT NULL, id INT NOT NULL, PRIMARY KEY (versione, id));");
        const QString instance = "SELECT istanza FROM gestvol_istanza WHERE id = 1";
        QStringList instances;
        for (int run = 0; run < 2; ++run) {
            testdb::serverScript({"createdb", SIRPALO_TEST_DB_DIR, kDb});
            instances << testdb::scalar(kDb, instance).toString();
        }
        const QString width = "SELECT CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                              "DATABASE() AND TABLE_NAME = 'oraridispo' AND COLUMN_NAME = 'posizione'";
        QCOMPARE(testdb::scalar(kDb, width).toInt(), 35);
        const QString index = "SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                              "AND TABLE_NAME = '%1' AND INDEX_NAME = '%2'";
        QCOMPARE(testdb::scalar(kDb, index.arg("soci", "TESSERA")).toInt(), 1);
        QCOMPARE(testdb::scalar(kDb, index.arg("soci_rinnovi", "ANNO")).toInt(), 1);
        QCOMPARE(testdb::scalar(kDb, "SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY SEQ_IN_INDEX) FROM "
                                     "information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() AND "
                                     "TABLE_NAME = 'gestvol' AND INDEX_NAME = 'attivi'")
                     .toString(),
                 QString("dimiss,aspett,cognome"));
        // The log of the staff changes that the crew lists show in place of the counter, a new
        // instance of it at each run (a dump loaded into the database is another instance).
        QCOMPARE(testdb::scalar(kDb, "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() "
                                     "AND TABLE_NAME IN ('gestvol_versione', 'gestvol_modifiche')")
                     .toInt(),
                 0);
        QVERIFY(!instances[0].isEmpty() && !instances[1].isEmpty() && instances[0] != instances[1]);
        const QString last = "SELECT IFNULL(MAX(numero), 0) FROM gestvol_registro";
        const qint64 n0 = testdb::scalar(kDb, last).toLongLong();
        testdb::adminSql(kDb, "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('NUOVO', 0, 0);"
                              "UPDATE gestvol SET residenza = 'ALTROVE' WHERE cognome = 'NUOVO';"
                              "UPDATE gestvol SET aspett = 1 WHERE cognome = 'NUOVO';"
                              "UPDATE gestvol SET cognome = 'Nuovo' WHERE cognome = 'NUOVO';");
        const int person = testdb::scalar(kDb, "SELECT id FROM gestvol WHERE cognome = 'NUOVO'").toInt();
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome = 'NUOVO';");
        // Each change the lists show logged with the person it touched; the residence is not shown.
        QCOMPARE(testdb::scalar(kDb, QString("SELECT GROUP_CONCAT(id = %2 ORDER BY numero) FROM gestvol_registro "
                                             "WHERE numero > %1")
                                         .arg(n0)
                                         .arg(person))
                     .toString(),
                 QString("1,1,1,1"));
        QSqlQuery q(db); // as the program's user
        QVERIFY2(q.exec("INSERT INTO salvataggi (token) VALUES ('prova')"), qPrintable(q.lastError().text()));
        QVERIFY2(q.exec("DELETE FROM salvataggi WHERE token = 'prova'"), qPrintable(q.lastError().text()));
        QCOMPARE(q.numRowsAffected(), 1);

        // A table of tokens made before they carried their time gets it, its tokens kept.
        testdb::adminSql(kDb, "DROP TABLE salvataggi; CREATE TABLE salvataggi (token CHAR(36) NOT NULL, PRIMARY KEY "
                              "(token)) ENGINE=InnoDB; INSERT INTO salvataggi (token) VALUES ('rimasto');");
        for (int run = 0; run < 2; ++run)
            testdb::serverScript({"createdb", SIRPALO_TEST_DB_DIR, kDb});
        QCOMPARE(testdb::scalar(kDb, "SELECT COUNT(*) FROM salvataggi WHERE token = 'rimasto' AND creato > NOW() - "
                                     "INTERVAL 1 HOUR")
                     .toInt(),
                 1);
        QCOMPARE(testdb::scalar(kDb, index.arg("salvataggi", "creato")).toInt(), 1);
        QVERIFY2(q.exec("DELETE FROM salvataggi WHERE token = 'rimasto' OR creato < NOW() - INTERVAL 7 DAY"),
                 qPrintable(q.lastError().text()));
        QCOMPARE(q.numRowsAffected(), 1);
    }
};

QTEST_GUILESS_MAIN(TstSequence)
#include "tst_sequence.moc"
