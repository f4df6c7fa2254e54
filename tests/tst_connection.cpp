#include "TestDb.h"

#include "platform/Connection.h"
#include "platform/Errors.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_connection");

QString currentDatabase(Connection &c)
{
    QSqlQuery q(c.db());
    q.exec("SELECT DATABASE()");
    q.next();
    return q.value(0).toString();
}
} // namespace

class TstConnection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { testdb::freshDatabase(kDb); }

    void throughAnOdbcDataSource()
    {
        testdb::writeDataSource("tarvena_test", kDb);
        Connection c("SERV");
        c.setAliasName("tarvena_test");
        c.setParams({"DATABASE NAME=", "USER NAME=", "ODBC DSN=tarvena_test", "PASSWORD="});
        c.open();
        QVERIFY(c.isOpen());
        QCOMPARE(currentDatabase(c), kDb);
    }

    void parametersOverrideTheDataSource()
    {
        testdb::freshDatabase(kDb + "_other");
        testdb::writeDataSource("tarvena_test", kDb);
        Connection c("SERV");
        c.setAliasName("tarvena_test");
        c.setParams({"DATABASE NAME=" + kDb + "_other"});
        c.open();
        QCOMPARE(currentDatabase(c), kDb + "_other");
    }

    void throughADriverWithParameters()
    {
        Connection c("SERV");
        c.setAliasName("tarvena_test");
        c.setDriverName("MYSQL");
        QVERIFY(c.aliasName().isEmpty()); // one or the other, never both
        c.setParams({"SERVER NAME=127.0.0.1", QString("PORT=%1").arg(testdb::port()), "DATABASE NAME=" + kDb,
                     "USER NAME=" + testdb::user(), "PASSWORD=" + testdb::password()});
        c.open();
        QCOMPARE(currentDatabase(c), kDb);
        c.close();
        // Through the server's socket as well.
        c.setParams({"SOCKET=" + testdb::socketPath(), "DATABASE NAME=" + kDb, "USER NAME=" + testdb::user(),
                     "PASSWORD=" + testdb::password()});
        c.open();
        QCOMPARE(currentDatabase(c), kDb);
    }

    void failuresGiveTheirOwnMessageQuickly_data()
    {
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no alias nor driver") << QString() << QStringList() << "Alias o driver per il database non impostati.";
        QTest::newRow("unknown data source") << "nessuna_origine" << QStringList() << "nessuna_origine";
        QTest::newRow("wrong password") << "tarvena_test" << QStringList{"PASSWORD=sbagliata"} << "Access denied";
        QTest::newRow("unknown database") << "tarvena_test" << QStringList{"DATABASE NAME=non_esiste"} << "non_esiste";
    }
    void failuresGiveTheirOwnMessageQuickly()
    {
        QFETCH(QString, alias);
        QFETCH(QStringList, params);
        QFETCH(QString, expected);
        testdb::writeDataSource("tarvena_test", kDb);
        Connection c("SERV");
        c.setAliasName(alias);
        c.setParams(params);
        QElapsedTimer timer;
        timer.start();
        try {
            c.open();
            QFAIL("the connection opened");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(expected), qPrintable(e.message()));
        }
        QVERIFY(timer.elapsed() < 10000);
        QVERIFY(!c.isOpen());
    }

    void unreachableServerFailsWithinSeconds()
    {
        // A port that accepts connections but never answers, and one that nobody listens on.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        for (int port : {int(silent.serverPort()), 1}) {
            Connection c("SERV");
            c.setDriverName("MYSQL");
            c.setParams({"SERVER NAME=127.0.0.1", QString("PORT=%1").arg(port), "DATABASE NAME=x"});
            QElapsedTimer timer;
            timer.start();
            QVERIFY_THROWS_EXCEPTION(DbError, c.open());
            QVERIFY2(timer.elapsed() < 20000, qPrintable(QString::number(timer.elapsed())));
        }
    }

    void transactionsCommitAndRollBack()
    {
        auto c = testdb::connect(kDb);
        c->startTransaction();
        c->execute("INSERT INTO modpart (modo) VALUES (?)", {"PROVA1"});
        c->rollback();
        QCOMPARE(testdb::scalar(kDb, "SELECT count(*) FROM modpart WHERE modo='PROVA1'").toInt(), 0);
        c->startTransaction();
        c->execute("INSERT INTO modpart (modo) VALUES (?)", {"PROVA2"});
        c->commit();
        QCOMPARE(testdb::scalar(kDb, "SELECT count(*) FROM modpart WHERE modo='PROVA2'").toInt(), 1);
    }
};

QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"
