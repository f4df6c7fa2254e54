#include "TestDb.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {
const QString kDb = QStringLiteral("tst_stafflog");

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

// Runs `sql` at another workstation (a connection of the program's user of its own, on a thread of
// its own) while the caller goes on; done() once it ended, error() its failure.
class OtherWorkstation {
public:
    explicit OtherWorkstation(const QString &sql)
        : thread_([this, sql] {
              {
                  QSqlDatabase c = openAppConnection("other");
                  QSqlQuery q(c);
                  if (!c.isOpen())
                      error_ = c.lastError().text();
                  else if (!q.exec(sql))
                      error_ = q.lastError().nativeErrorCode() + ' ' + q.lastError().text();
              }
              QSqlDatabase::removeDatabase("other");
              done_ = true;
          })
    {
    }
    ~OtherWorkstation()
    {
        if (thread_.joinable())
            thread_.join();
    }
    // Waits up to `ms` for the statement to end; whether it did.
    bool waitDone(int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!done_ && t.elapsed() < ms)
            QTest::qWait(10);
        return done_;
    }
    // Its failure, once it ended.
    QString error()
    {
        if (thread_.joinable())
            thread_.join();
        return error_;
    }

private:
    std::atomic<bool> done_ = false;
    QString error_;
    std::thread thread_;
};

} // namespace

// The log of the staff changes that the crew lists follow, written by the staff triggers: what it
// records, and that staff writes at two workstations neither deadlock nor wait for each other
// because of it. (Its cost in bulk writes is measured by bench_staff.)
class TstStaffLog : public QObject {
    Q_OBJECT
    QSqlDatabase db; // the program's user at this workstation

    // The people logged after log row `after`, in the log's order.
    static QString loggedSince(qint64 after)
    {
        return testdb::scalar(kDb, QString("SELECT GROUP_CONCAT(id ORDER BY numero) FROM gestvol_registro "
                                           "WHERE numero > %1")
                                       .arg(after))
            .toString();
    }
    static qint64 lastLogged() { return testdb::scalar(kDb, "SELECT IFNULL(MAX(numero), 0) FROM gestvol_registro").toLongLong(); }
    int insertPerson(const QString &name)
    {
        QSqlQuery q(db);
        q.prepare("INSERT INTO gestvol (cognome, dimiss, aspett) VALUES (?, 0, 0)");
        q.addBindValue(name);
        return q.exec() ? q.lastInsertId().toInt() : -1;
    }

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

    // Each change that a list shows logs the person it touched, in the order made; a change of
    // id logs both ids; a change the lists do not show, or one rolled back, logs nothing.
    void eachShownChangeLogsItsPerson()
    {
        const qint64 before = lastLogged();
        const int first = insertPerson("PRIMO"), second = insertPerson("SECONDO");
        QVERIFY(first > 0 && second > 0);
        QSqlQuery q(db);
        auto exec = [&](const QString &sql) { QVERIFY2(q.exec(sql), qPrintable(q.lastError().text())); };
        exec(QString("UPDATE gestvol SET residenza = 'ALTROVE' WHERE id = %1").arg(first));
        QVERIFY(db.transaction());
        exec(QString("UPDATE gestvol SET cognome = 'PRIMA' WHERE id = %1").arg(first));
        QVERIFY(db.rollback());
        exec(QString("UPDATE gestvol SET aspett = 1 WHERE id = %1").arg(first));
        exec(QString("UPDATE gestvol SET aspett = 0, dimiss = 1 WHERE id = %1").arg(first));
        exec(QString("UPDATE gestvol SET cognome = 'Secondo' WHERE id = %1").arg(second));
        exec(QString("UPDATE gestvol SET id = %1 WHERE id = %2").arg(second + 100).arg(second));
        exec(QString("DELETE FROM gestvol WHERE id IN (%1, %2)").arg(first).arg(second + 100));
        QCOMPARE(loggedSince(before), QStringList({QString::number(first), QString::number(second),
                                                   QString::number(first), QString::number(first),
                                                   QString::number(second), QString::number(second + 100),
                                                   QString::number(second), QString::number(first),
                                                   QString::number(second + 100)})
                                          .join(','));
    }

    // One workstation saves two people in a transaction, another saves the second of them
    // meanwhile: the other one is not held up by the first one's log, and neither save deadlocks.
    void crossedSavesNeitherWaitNorDeadlock()
    {
        const int first = insertPerson("INCROCIO UNO"), second = insertPerson("INCROCIO DUE");
        const qint64 before = lastLogged();
        QSqlQuery q(db);
        QVERIFY(db.transaction());
        auto rollback = qScopeGuard([&] { db.rollback(); });
        QVERIFY2(q.exec(QString("UPDATE gestvol SET aspett = 1 WHERE id = %1").arg(first)), qPrintable(q.lastError().text()));
        OtherWorkstation other(QString("UPDATE gestvol SET dimiss = 1 WHERE id = %1").arg(second));
        QVERIFY2(other.waitDone(5000), "the other save waited for this open transaction");
        QCOMPARE(other.error(), QString());
        QVERIFY2(q.exec(QString("UPDATE gestvol SET aspett = 1 WHERE id = %1").arg(second)), qPrintable(q.lastError().text()));
        QVERIFY(db.commit());
        rollback.dismiss();
        QCOMPARE(testdb::scalar(kDb, QString("SELECT GROUP_CONCAT(id ORDER BY id) FROM gestvol_registro WHERE numero > %1")
                                         .arg(before))
                     .toString(),
                 QString("%1,%2,%2").arg(first).arg(second));
        QCOMPARE(testdb::scalar(kDb, QString("SELECT CONCAT(aspett, dimiss) FROM gestvol WHERE id = %1").arg(second)).toString(),
                 QString("11"));
    }

    // While one workstation changes many people in one open transaction, another adds a person
    // and saves a person it does not touch without waiting for it. (The people changed are a range
    // of ids between two others, so that the staff table's own locks hold neither of them.)
    void savesGoOnDuringAChangeOfManyPeople()
    {
        QSqlQuery q(db);
        const int apart = insertPerson("A PARTE");
        QVERIFY(q.exec("INSERT INTO gestvol (cognome, dimiss, aspett) SELECT CONCAT('MASSA ', seq), 0, 0 FROM seq_1_to_2000"));
        QVERIFY(insertPerson("DOPO LA MASSA") > 0);
        const QString range = testdb::scalar(kDb, "SELECT CONCAT(MIN(id), ' AND ', MAX(id)) FROM gestvol "
                                                  "WHERE cognome LIKE 'MASSA %'")
                                  .toString();
        QVERIFY(db.transaction());
        auto rollback = qScopeGuard([&] { db.rollback(); });
        QVERIFY2(q.exec("UPDATE gestvol SET aspett = 1 - aspett WHERE id BETWEEN " + range), qPrintable(q.lastError().text()));
        QCOMPARE(q.numRowsAffected(), 2000);
        {
            OtherWorkstation adds("INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('NUOVO ARRIVO', 0, 0)");
            QVERIFY2(adds.waitDone(5000), "adding a person waited for the open change of many people");
            QCOMPARE(adds.error(), QString());
        }
        {
            OtherWorkstation saves(QString("UPDATE gestvol SET aspett = 1 WHERE id = %1").arg(apart));
            QVERIFY2(saves.waitDone(5000), "saving a person waited for the open change of many people");
            QCOMPARE(saves.error(), QString());
        }
        QVERIFY(db.commit());
        rollback.dismiss();
        QVERIFY(q.exec("DELETE FROM gestvol WHERE cognome LIKE 'MASSA %' OR cognome IN ('NUOVO ARRIVO', 'A PARTE', "
                       "'DOPO LA MASSA')"));
    }
};

QTEST_GUILESS_MAIN(TstStaffLog)
#include "tst_stafflog.moc"
