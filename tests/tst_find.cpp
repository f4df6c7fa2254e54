#include "FaultProxy.h"
#include "TestDb.h"

#include "frame/UntFind.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/ResultSetModel.h"
#include "register/UntServizi.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSqlDatabase>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_find");
const QString kWrong = QStringLiteral("Codice SQL non corretto: ");

// What a statement could change: the tables, their rows and counters, the routines, the program
// user's account (its password).
QString databaseState()
{
    const QString tables = testdb::adminSql(
        kDb, "SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM information_schema.TABLES"
             " WHERE TABLE_SCHEMA = DATABASE()");
    return tables + u'\n'
           + testdb::adminSql(
               kDb, "CHECKSUM TABLE " + tables + " EXTENDED;"
                    "SELECT GROUP_CONCAT(TABLE_NAME, ':', IFNULL(AUTO_INCREMENT, 0) ORDER BY TABLE_NAME)"
                    " FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE();"
                    "SELECT GROUP_CONCAT(ROUTINE_NAME, MD5(ROUTINE_DEFINITION) ORDER BY ROUTINE_NAME)"
                    " FROM information_schema.ROUTINES WHERE ROUTINE_SCHEMA = DATABASE();"
                    "SELECT GROUP_CONCAT(Host, Priv ORDER BY Host) FROM mysql.global_priv WHERE User = '"
                    + testdb::user() + "';");
}

bool busyCursor() { return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor; }

// The links of the search that are open in this process.
int searchLinks()
{
    int n = 0;
    for (const QString &name : QSqlDatabase::connectionNames())
        n += name.contains(QStringLiteral("#readonly"));
    return n;
}
} // namespace

// The SQL search window over a real database, used as the operator does.
class TstFind : public QObject {
    Q_OBJECT
    QList<bool> busyAtMessage; // whether each message showed over the busy cursor
    testdb::MessageRecorder messages{[this](const MsgRequest &) {
        busyAtMessage << busyCursor();
        return mbOK;
    }};
    std::unique_ptr<testdb::FaultProxy> proxy;
    testdb::MainModule mod;
    frame::TFrmFind *find = nullptr;

    // Types the statement into the emptied edit, line by line, and clicks "Ricerca".
    void run(const QString &sql)
    {
        find->SQL->setFocus();
        QTest::keyClick(find->SQL, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(find->SQL, Qt::Key_Delete);
        const QStringList lines = sql.split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(find->SQL, Qt::Key_Return);
            QTest::keyClicks(find->SQL, lines[i]);
        }
        QCOMPARE(find->SQL->toPlainText(), sql);
        QTest::mouseClick(find->SpeedButton1, Qt::LeftButton);
    }
    int gridRows() const { return find->grdResult->model()->rowCount(); }

private slots:
    void initTestCase()
    {
        // The program's link and the search's go through a relay that can cut them.
        proxy = std::make_unique<testdb::FaultProxy>(testdb::port());
        QVERIFY(mod.openFresh(kDb, QString("PORT=%1\n").arg(proxy->port())));
        // Rows that a write would change, and a function that writes, run with its maker's rights.
        testdb::adminSql(kDb, "INSERT INTO servizi (num, tipo, centralino, bolla) VALUES (1, '118', 'A', '0'),"
                              " (2, '118', 'B', '0');"
                              "INSERT INTO sequence (id) VALUES (2);\n"
                              "DELIMITER //\n"
                              "CREATE FUNCTION scrivi() RETURNS INT MODIFIES SQL DATA"
                              " BEGIN UPDATE password SET password = 'scritto'; RETURN 1; END //\n"
                              "DELIMITER ;\n");
        frame::FrmFind = find = new frame::TFrmFind();
        find->show();
    }

    void cleanupTestCase()
    {
        delete find;
        mod.reset();
        proxy.reset();
    }

    void init()
    {
        messages.clear();
        busyAtMessage.clear();
    }

    void rowsAndCount()
    {
        QCOMPARE(find->tot->text(), QString("0")); // before the first run
        const int types = testdb::scalar(kDb, "SELECT COUNT(*) FROM tipo_serv").toInt();
        QVERIFY(types > 1);
        run("select cod, tiposerv from tipo_serv order by cod");
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(find->tot->text(), QString::number(types));
        QCOMPARE(gridRows(), types);
        QCOMPARE(find->grdResult->model()->headerData(1, Qt::Horizontal).toString(), QString("tiposerv"));
        const QString firstName = testdb::scalar(kDb, "SELECT tiposerv FROM tipo_serv ORDER BY cod LIMIT 1").toString();
        QCOMPARE(find->grdResult->model()->index(0, 1).data().toString(), firstName);
        // Rows read out of order and back again come from the held result.
        const QString lastName =
            testdb::scalar(kDb, "SELECT tiposerv FROM tipo_serv ORDER BY cod DESC LIMIT 1").toString();
        QCOMPARE(find->grdResult->model()->index(types - 1, 1).data().toString(), lastName);
        QCOMPARE(find->grdResult->model()->index(0, 1).data().toString(), firstName);

        run("select * from trasport");
        QVERIFY(messages.isEmpty());
        QCOMPARE(find->tot->text(), QString("0"));
        QCOMPARE(gridRows(), 0);
    }

    // A statement typed on purpose may run longer than interactive statements may wait: it is not
    // cut short, and its rows stay readable after it ended.
    void longStatementNotCutShort()
    {
        const int wait = mod->Database->readTimeout() + 1;
        run(QString("select sleep(%1) as s, 'fine' as t").arg(wait));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(find->tot->text(), QString("1"));
        QCOMPARE(find->grdResult->model()->index(0, 1).data().toString(), QString("fine"));
        QVERIFY(!mod->Database->linkLost());
    }

    // The text is sent as typed: a colon is no parameter, and the database's text comes back.
    void typedAsItStands()
    {
        run("select 'a:b' as x, :y");
        QCOMPARE(messages.size(), 1);
        run("select 'a :b' as x");
        QCOMPARE(find->grdResult->model()->index(0, 0).data().toString(), QString("a :b"));
        QCOMPARE(find->tot->text(), QString("1"));
    }

    void wrongStatementKeepsCount_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("syntax") << "selct * from servizi" << "SQL syntax";
        QTest::newRow("no table") << "select * from nessuna" << "nessuna";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank lines") << "\n  \n" << "";
    }

    void wrongStatementKeepsCount()
    {
        QFETCH(QString, sql);
        QFETCH(QString, explanation);
        run("select cod from tipo_serv where cod <= 2");
        QCOMPARE(find->tot->text(), QString("2"));
        messages.clear();
        run(sql);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Error);
        QCOMPARE(messages[0].buttons, MsgButtons(mbOK));
        QVERIFY2(messages[0].text.startsWith("Codice SQL non corretto: "), qPrintable(messages[0].text));
        QVERIFY2(messages[0].text.contains(explanation), qPrintable(messages[0].text));
        QVERIFY(messages[0].text.size() > QString("Codice SQL non corretto: ").size());
        QCOMPARE(gridRows(), 0);
        QCOMPARE(find->tot->text(), QString("2"));
        QVERIFY(!frame::ModServ->QryFind->isActive());
    }

    // After a failure the shared query and the connection serve the rest of the program.
    void sharedQueryUsableAfterFailure()
    {
        run("select * from servizi where");
        QCOMPARE(messages.size(), 1);
        {
            frame::ScratchQuery q("select count(*) as n from tipo_serv where cod = :cod");
            q->setParam("cod", 1);
            q->open();
            QCOMPARE(q->value("n").toInt(), 1);
        }
        QVERIFY(!frame::ModServ->QryFind->isActive());
        frame::ModServ->TblCosto->close();
        frame::ModServ->TblCosto->open();
        QVERIFY(!frame::ModServ->TblCosto->isEmpty());
    }

    void clearKeepsCount()
    {
        run("select cod from tipo_serv where cod <= 3");
        QCOMPARE(find->tot->text(), QString("3"));
        find->Pulisci->click();
        QVERIFY(find->SQL->toPlainText().isEmpty());
        QCOMPARE(gridRows(), 0);
        QCOMPARE(find->tot->text(), QString("3"));
        QVERIFY(!frame::ModServ->QryFind->isActive());
    }

    // Esc closes like "&Uscita"; the next opening shows the last text with an empty grid.
    void escapeAndReopen()
    {
        find->hide();
        find->SQL->setPlainText("select cod from tipo_serv");
        auto shown = std::make_shared<int>(-1);
        testdb::whenModal<frame::TFrmFind>([this, shown](frame::TFrmFind *f) {
            find->SpeedButton1->click();
            *shown = gridRows();
            QTest::keyClick(f->SQL, Qt::Key_Escape);
        });
        find->exec();
        QVERIFY(!find->isVisible());
        QVERIFY(*shown > 0);
        QVERIFY(!find->result()->isActive());
        QCOMPARE(searchLinks(), 0);
        auto reopened = std::make_shared<QString>();
        auto rows = std::make_shared<int>(-1);
        testdb::whenModal<frame::TFrmFind>([reopened, rows](frame::TFrmFind *f) {
            *reopened = f->SQL->toPlainText();
            *rows = f->grdResult->model()->rowCount();
            f->btnExit->click();
        });
        find->exec();
        QCOMPARE(*reopened, QString("select cod from tipo_serv"));
        QCOMPARE(*rows, 0);
    }

    // The window runs queries: they work as typed, in a session where the server refuses writes.
    void queriesRun_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("show") << "show tables";
        QTest::newRow("show columns") << "SHOW COLUMNS FROM tipo_serv";
        QTest::newRow("explain") << "explain select * from servizi where num > 1";
        QTest::newRow("describe") << "describe tipo_serv";
        QTest::newRow("desc") << "DESC tipo_serv";
        QTest::newRow("with") << "with t as (select cod from tipo_serv) select cod from t";
        QTest::newRow("line comment") << "-- i tipi\nselect cod from tipo_serv";
        QTest::newRow("hash comment") << "# i tipi\nselect cod from tipo_serv";
        QTest::newRow("block comment") << "/* i tipi */ select cod from tipo_serv";
        QTest::newRow("brackets") << "(select cod from tipo_serv where cod = 1) union (select cod from tipo_serv where cod = 2)";
        QTest::newRow("read-only session") << "select @@tx_read_only as ro, 'x' union select 'y', 'z'";
    }

    void queriesRun()
    {
        QFETCH(QString, sql);
        run(sql);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QVERIFY(gridRows() > 0);
        QCOMPARE(find->tot->text(), QString::number(gridRows()));
        if (QTest::currentDataTag() == QLatin1String("read-only session"))
            QCOMPARE(find->grdResult->model()->index(0, 0).data().toString(), QString("1"));
    }

    // Nothing typed changes the database: every statement that would is refused with the reason,
    // before or by the server, also when an earlier run asked for a read-write session.
    void writesRefused_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("reason"); // in the message of the last statement
        const QString notQuery = "solo interrogazioni";
        const QString serverRefuses = "READ ONLY";
        const QString oneStatement = "SQL syntax";
        QTest::newRow("update") << QStringList{"UPDATE password SET password = md5('x') WHERE app = 'ADMIN'"} << notQuery;
        QTest::newRow("delete") << QStringList{"DELETE FROM servizi"} << notQuery;
        QTest::newRow("insert") << QStringList{"INSERT INTO sequence (id) VALUES (999)"} << notQuery;
        QTest::newRow("truncate") << QStringList{"TRUNCATE TABLE servizi"} << notQuery;
        QTest::newRow("drop") << QStringList{"DROP TABLE sequence"} << notQuery;
        QTest::newRow("create") << QStringList{"CREATE TABLE nuova (a INT)"} << notQuery;
        QTest::newRow("call") << QStringList{"CALL generate_sequence_number(@n)"} << notQuery;
        QTest::newRow("read write, then update")
            << QStringList{"set session transaction read write", "UPDATE servizi SET note = 'x'"} << notQuery;
        QTest::newRow("comment, then delete") << QStringList{"/* pulizia */ DELETE FROM servizi"} << notQuery;
        QTest::newRow("run comment") << QStringList{"/*! TRUNCATE TABLE servizi */"} << notQuery;
        QTest::newRow("set statement")
            << QStringList{"SET STATEMENT tx_read_only = 0 FOR TRUNCATE TABLE servizi"} << notQuery;
        QTest::newRow("compound")
            << QStringList{"BEGIN NOT ATOMIC COMMIT; SET SESSION TRANSACTION READ WRITE; UPDATE servizi SET note = 'x'; END"}
            << notQuery;
        QTest::newRow("password") << QStringList{"SET PASSWORD = PASSWORD('altra')"} << notQuery;
        QTest::newRow("stacked") << QStringList{"SELECT 1; UPDATE servizi SET note = 'x'"} << oneStatement;
        QTest::newRow("stacked ddl") << QStringList{"select 1;\nTRUNCATE TABLE servizi"} << oneStatement;
        QTest::newRow("stacked in run comment") << QStringList{"SELECT 1 /*!; DROP TABLE sequence */"} << oneStatement;
        QTest::newRow("query that writes") << QStringList{"SELECT scrivi()"} << serverRefuses;
        QTest::newRow("read write, then query that writes")
            << QStringList{"SET SESSION TRANSACTION READ WRITE", "SELECT scrivi()"} << serverRefuses;
        QTest::newRow("with that writes") << QStringList{"WITH t AS (SELECT scrivi() AS s) SELECT s FROM t"}
                                          << serverRefuses;
    }

    void writesRefused()
    {
        QFETCH(QStringList, statements);
        QFETCH(QString, reason);
        const QString before = databaseState();
        QVERIFY(before.contains("servizi") && before.contains("sequence"));
        for (const QString &sql : statements) {
            messages.clear();
            run(sql);
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].kind, MsgKind::Error);
            QVERIFY2(messages[0].text.startsWith(kWrong), qPrintable(messages[0].text));
            QCOMPARE(gridRows(), 0);
            QCOMPARE(searchLinks(), 0);
        }
        QVERIFY2(messages[0].text.contains(reason), qPrintable(messages[0].text));
        QCOMPARE(databaseState(), before);
        QVERIFY(!mod->Database->linkLost());
    }

    // "Pulisci" and closing the window give the held result back, with its link.
    void resultGivenBack()
    {
        find->show();
        run("select * from tipo_serv");
        QVERIFY(find->result()->isActive());
        QCOMPARE(searchLinks(), 1);
        QTest::mouseClick(find->Pulisci, Qt::LeftButton);
        QVERIFY(!find->result()->isActive());
        QCOMPARE(gridRows(), 0);
        QCOMPARE(searchLinks(), 0);

        run("select * from tipo_serv");
        QVERIFY(gridRows() > 0);
        QTest::mouseClick(find->btnExit, Qt::LeftButton);
        QVERIFY(!find->isVisible());
        QVERIFY(!find->result()->isActive());
        QCOMPARE(gridRows(), 0);
        QCOMPARE(searchLinks(), 0);
        QCOMPARE(find->tot->text(), QString::number(testdb::scalar(kDb, "SELECT COUNT(*) FROM tipo_serv").toInt()));
        find->show();
    }

    // A search that took the numbering's lock holds it no longer once its rows are shown: a new
    // service form of this program and the numbering of another workstation get their numbers
    // at once, while the result is still on the screen.
    void shownResultHoldsNoLock()
    {
        run("select get_lock(concat('sirpalo.sequence.', database()), 0) as preso, 'x' as y");
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(find->grdResult->model()->index(0, 0).data().toString(), QString("1")); // it had the lock
        QVERIFY(find->result()->isActive());
        QCOMPARE(searchLinks(), 1);
        QCOMPARE(testdb::scalar(kDb, "SELECT IS_FREE_LOCK(CONCAT('sirpalo.sequence.', DATABASE()))").toInt(), 1);

        const auto dialog = testdb::watchErrorDialog(10000);
        QString number;
        try {
            reg::TfrmServizi form(nullptr);
            number = form.getNumeroScheda();
        } catch (const SilentAbort &) {
        }
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QVERIFY(!*dialog);
        QVERIFY(number.toInt() > 0);
        QVERIFY(!mod->Database->linkLost());
        const QString other = testdb::adminSql(kDb, "CALL generate_sequence_number(@n); SELECT @n;").trimmed();
        QCOMPARE(other, QString::number(number.toInt() + 1));
        QVERIFY(find->result()->isActive());
    }

    // The search's link is made, used and closed on a thread of its own: this thread, which shows
    // the rows, is refused the link, and reads the rows all the same.
    void linkStaysOnItsThread()
    {
        run("select cod, tiposerv from tipo_serv order by cod");
        QVERIFY(messages.isEmpty());
        QVERIFY(gridRows() > 1);
        QCOMPARE(searchLinks(), 1);
        QString link;
        for (const QString &name : QSqlDatabase::connectionNames())
            if (name.contains(QStringLiteral("#readonly")))
                link = name;
        QTest::ignoreMessage(QtWarningMsg,
                             "QSqlDatabasePrivate::database: requested database does not belong to the calling thread.");
        QVERIFY(!QSqlDatabase::database(link, false).isValid());
        const QString lastName =
            testdb::scalar(kDb, "SELECT tiposerv FROM tipo_serv ORDER BY cod DESC LIMIT 1").toString();
        QCOMPARE(find->grdResult->model()->index(gridRows() - 1, 1).data().toString(), lastName);
        find->Pulisci->click();
        QCOMPARE(searchLinks(), 0);
    }

    // A server that restarted breaks the links: the next search opens a new one. One that cannot
    // be reached is said so, and the search works again once it answers.
    void serverRestarted()
    {
        run("select cod from tipo_serv");
        QVERIFY(messages.isEmpty());
        proxy->cutAll();
        run("select cod from tipo_serv where cod <= 2");
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(find->tot->text(), QString("2"));

        proxy->setRefusing(true);
        proxy->cutAll();
        run("select cod from tipo_serv where cod = 1");
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.startsWith(kWrong + "Il server del database non risponde"),
                 qPrintable(messages[0].text));
        QCOMPARE(gridRows(), 0);
        QCOMPARE(searchLinks(), 0);
        proxy->setRefusing(false);
        messages.clear();
        run("select cod from tipo_serv where cod = 1");
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(find->tot->text(), QString("1"));
    }

    // A running statement shows the busy cursor; Esc stops it on the server, the window says so
    // and serves the next search. Clicks meanwhile start nothing.
    void escapeStopsStatement()
    {
        find->hide();
        find->SQL->setPlainText("select sleep(20)");
        auto busyWhileRunning = std::make_shared<QList<bool>>();
        auto running = std::make_shared<int>(0);
        auto elapsed = std::make_shared<qint64>(-1);
        auto next = std::make_shared<QString>();
        QTimer poll;
        poll.setInterval(50);
        connect(&poll, &QTimer::timeout, this, [&, busyWhileRunning, running] {
            if (!find->result()->isRunning() || ++*running < 6)
                return;
            poll.stop();
            *busyWhileRunning << busyCursor();
            QTest::mouseClick(find->Pulisci, Qt::LeftButton);
            QTest::mouseClick(find->SpeedButton1, Qt::LeftButton);
            QTest::keyClick(find->SQL, Qt::Key_Escape);
            *busyWhileRunning << busyCursor();
        });
        // In the window as the program shows it: modal.
        testdb::whenModal<frame::TFrmFind>([&, elapsed, next](frame::TFrmFind *f) {
            QElapsedTimer clock;
            clock.start();
            poll.start();
            QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
            *elapsed = clock.elapsed();
            *next = f->SQL->toPlainText();
            f->SQL->setPlainText("select cod from tipo_serv where cod <= 2");
            QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
            f->btnExit->click();
        });
        find->exec();
        QVERIFY2(*elapsed >= 0 && *elapsed < 10000, qPrintable(QString::number(*elapsed)));
        QCOMPARE(*busyWhileRunning, (QList<bool>{true, true}));
        QCOMPARE(*next, QString("select sleep(20)")); // "Pulisci" clicked meanwhile did nothing
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Information);
        QCOMPARE(messages[0].text, QString("Ricerca interrotta: l'istruzione SQL è stata fermata."));
        QCOMPARE(busyAtMessage, QList<bool>{false});
        QCOMPARE(find->tot->text(), QString("2")); // the next search ran
        QVERIFY(!QApplication::overrideCursor());
        QCOMPARE(searchLinks(), 0);
        // Stopped on the server, not only left behind by the program.
        QCOMPARE(testdb::scalar(kDb, "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE INFO LIKE 'select sleep%'")
                     .toInt(),
                 0);
        QVERIFY(!mod->Database->linkLost());
        find->show();
    }

    // Esc as soon as the search begins, maybe before the server has the statement, stops it too.
    void escapeAtOnce()
    {
        QTimer poll;
        connect(&poll, &QTimer::timeout, this, [&] {
            if (find->result()->isRunning()) {
                poll.stop();
                QTest::keyClick(find->SQL, Qt::Key_Escape);
            }
        });
        poll.start(0);
        QElapsedTimer clock;
        clock.start();
        run("select sleep(20)");
        QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Ricerca interrotta: l'istruzione SQL è stata fermata."));
        QVERIFY(find->isVisible());
        QCOMPARE(searchLinks(), 0);
    }

    // The busy cursor goes when the search ends, also when it fails: a message never shows over it.
    void cursorBackAfterFailure_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("no table") << "select * from nessuna";
        QTest::newRow("fails while running") << "select sleep(0.2), (select cod from tipo_serv)";
        QTest::newRow("refused") << "DELETE FROM servizi";
    }

    void cursorBackAfterFailure()
    {
        QFETCH(QString, sql);
        run(sql);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.startsWith(kWrong), qPrintable(messages[0].text));
        QCOMPARE(busyAtMessage, QList<bool>{false});
        QVERIFY(!QApplication::overrideCursor());
        run("select cod from tipo_serv where cod = 1");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(find->tot->text(), QString("1"));
        QVERIFY(!QApplication::overrideCursor());
    }

    void look()
    {
        find->show();
        find->SQL->setPlainText("select cod, tiposerv, id from tipo_serv order by cod");
        find->SpeedButton1->click();
        const QString dir = qEnvironmentVariable("SIRPALO_PNG_DIR");
        if (!dir.isEmpty())
            find->grab().save(dir + "/find.png");
        find->hide();
    }
};

QTEST_MAIN(TstFind)
#include "tst_find.moc"
