#include "FaultProxy.h"
#include "TestDb.h"

#include "frame/Schema.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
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
// A connection to the test database through `proxy`, with a short read timeout.
std::unique_ptr<Connection> through(testdb::FaultProxy &proxy, int readTimeout = 2)
{
    auto c = std::make_unique<Connection>("SERV_PROXY");
    c->setDriverName("MYSQL");
    c->setParams({"SERVER NAME=127.0.0.1", QString("PORT=%1").arg(proxy.port()), "DATABASE NAME=" + kDb,
                  "USER NAME=" + testdb::user(), "PASSWORD=" + testdb::password()});
    c->setReadTimeout(readTimeout);
    c->open();
    return c;
}

int modpart(const QString &modo)
{
    return testdb::scalar(kDb, "SELECT count(*) FROM modpart WHERE modo='" + modo + "'").toInt();
}

int connectionId(Connection &c)
{
    QSqlQuery q(c.db());
    q.exec("SELECT CONNECTION_ID()");
    q.next();
    return q.value(0).toInt();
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
    // The link breaks between two statements: the next write reports it in plain words, changes
    // nothing, and the one after it reconnects and works (once the server can be reached).
    void lostLinkIsReportedThenRecovered_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("connection cut") << "cut";
        QTest::newRow("connection killed by the server") << "kill";
        QTest::newRow("server down, then back") << "down";
    }
    void lostLinkIsReportedThenRecovered()
    {
        QFETCH(QString, how);
        testdb::FaultProxy proxy(testdb::port());
        auto c = through(proxy);
        const QString modo = "LINK_" + how.toUpper();
        c->execute("DELETE FROM modpart WHERE modo=?", {modo});
        const int generation = c->generation();
        if (how == "kill")
            testdb::adminSql(kDb, QString("KILL CONNECTION %1;").arg(connectionId(*c)));
        else
            proxy.cutAll();
        if (how == "down")
            proxy.setRefusing(true);
        try {
            c->execute("INSERT INTO modpart (modo) VALUES (?)", {modo});
            QFAIL("the statement ran on a broken link");
        } catch (const ConnectionLostError &e) {
            QVERIFY2(e.message().startsWith("Il collegamento con il server del database si è interrotto"),
                     qPrintable(e.message()));
        }
        QVERIFY(c->linkLost());
        if (how == "down") {
            QVERIFY_THROWS_EXCEPTION(ConnectionLostError, c->execute("INSERT INTO modpart (modo) VALUES (?)", {modo}));
            proxy.setRefusing(false);
        }
        QCOMPARE(modpart(modo), 0);
        c->execute("INSERT INTO modpart (modo) VALUES (?)", {modo});
        QCOMPARE(modpart(modo), 1);
        QVERIFY(!c->linkLost());
        QVERIFY(c->generation() > generation);
    }

    // Datasets opened before the loss keep working: a read that meets a link found dead at once
    // runs again on a new link without troubling the operator.
    void datasetsSurviveAReconnect()
    {
        testdb::FaultProxy proxy(testdb::port());
        auto c = through(proxy);
        Query q(c.get(), "qryModi");
        q.setSql("SELECT modo FROM modpart WHERE modo LIKE :m ORDER BY modo");
        q.setParam("m", "LINK%");
        q.open();
        Table t(c.get(), "TblModPart", schema::table("modpart"));
        t.open();
        proxy.cutAll();
        q.refresh();
        t.refresh();
        QVERIFY(q.isActive());
        q.close();
        q.open();
        QVERIFY(!c->linkLost());
    }

    // A frozen server holds an interactive statement only for the short read timeout; a long
    // statement started on purpose is not cut by it.
    void frozenServerIsGivenUpQuickly()
    {
        testdb::FaultProxy proxy(testdb::port());
        auto c = through(proxy, 2);
        proxy.setFrozen(true);
        QElapsedTimer timer;
        timer.start();
        QVERIFY_THROWS_EXCEPTION(ConnectionLostError, c->execute("SELECT 1"));
        QVERIFY2(timer.elapsed() < 6000, qPrintable(QString::number(timer.elapsed())));
        proxy.setFrozen(false);
        QCOMPARE(c->execute("UPDATE modpart SET modo=modo WHERE 1=0"), 0);
    }

    void longStatementIsNotCutShort()
    {
        testdb::FaultProxy proxy(testdb::port());
        auto c = through(proxy, 1);
        Query q(c.get(), "qrySlow");
        q.setSql("SELECT SLEEP(2) AS s");
        QVERIFY_THROWS_EXCEPTION(ConnectionLostError, q.open());
        {
            LongStatement longOne(c.get());
            q.open();
            QCOMPARE(q.value("s").toInt(), 0);
            q.close();
        }
        // The short timeout holds again afterwards.
        QVERIFY_THROWS_EXCEPTION(ConnectionLostError, q.open());
    }

    // The server restarted while the program waited: a transaction then starts on a new link
    // without a word, and its writes are stored once.
    void transactionStartsOnANewLinkAfterAnIdleLoss()
    {
        testdb::FaultProxy proxy(testdb::port());
        auto c = through(proxy);
        proxy.cutAll();
        c->startTransaction();
        c->execute("INSERT INTO modpart (modo) VALUES (?)", {"IDLE_LOST"});
        c->commit();
        QCOMPARE(modpart("IDLE_LOST"), 1);
    }

    // The link breaks inside a transaction: nothing is stored, the transaction is not carried on
    // over a new link, and after the rollback the connection works again.
    void linkLostInsideATransaction()
    {
        testdb::FaultProxy proxy(testdb::port());
        auto c = through(proxy);
        c->startTransaction();
        c->execute("INSERT INTO modpart (modo) VALUES (?)", {"TX_LOST_1"});
        proxy.cutAll();
        QVERIFY_THROWS_EXCEPTION(ConnectionLostError, c->execute("INSERT INTO modpart (modo) VALUES (?)", {"TX_LOST_2"}));
        QVERIFY_THROWS_EXCEPTION(ConnectionLostError, c->commit());
        c->rollback();
        QCOMPARE(modpart("TX_LOST_1") + modpart("TX_LOST_2"), 0);
        c->execute("INSERT INTO modpart (modo) VALUES (?)", {"TX_LOST_3"});
        QCOMPARE(modpart("TX_LOST_3"), 1);
    }

    // The server stores the transaction but its answer to COMMIT is lost: the caller is told the
    // outcome is unknown, not that it failed.
    void commitWithItsAnswerLost()
    {
        testdb::FaultProxy proxy(testdb::port());
        auto c = through(proxy);
        c->startTransaction();
        c->execute("INSERT INTO modpart (modo) VALUES (?)", {"COMMITLOST"});
        proxy.loseNextCommitAnswer();
        QVERIFY_THROWS_EXCEPTION(CommitUnknownError, c->commit());
        QCOMPARE(proxy.commitsLost(), 1);
        c->rollback();
        QCOMPARE(modpart("COMMITLOST"), 1);
        QCOMPARE(c->execute("UPDATE modpart SET modo=modo WHERE modo=?", {"COMMITLOST"}), 1);
    }
};

QTEST_GUILESS_MAIN(TstConnection)
#include "tst_connection.moc"
