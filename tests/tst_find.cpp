#include "FaultProxy.h"
#include "TestDb.h"

#include "frame/UntFind.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/ResultSetModel.h"
#include "register/UntServizi.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_find");
const QString kWrong = QStringLiteral("Codice SQL non corretto: ");
// A result large enough to reach the grid in several steps.
constexpr int kManyRows = 200000;
const QString kMany =
    QStringLiteral("with recursive n(i) as (select 0 union all select i + 1 from n where i < 999)\n"
                   "select a.i * 1000 + b.i + 1 as i, concat('riga ', a.i * 1000 + b.i + 1) as testo\n"
                   "from n a, n b where a.i < %1 order by 1")
        .arg(kManyRows / 1000);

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
        type(sql);
        QTest::mouseClick(find->SpeedButton1, Qt::LeftButton);
    }
    // Types the statement into the emptied edit, line by line.
    void type(const QString &sql)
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
    }
    int gridRows() const { return find->grdResult->model()->rowCount(); }

    // Pastes `text` with Ctrl+V where the edit's cursor is.
    void paste(const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        find->SQL->setFocus();
        QTest::keyClick(find->SQL, Qt::Key_V, Qt::ControlModifier);
    }
    // The longest statement the test server takes, in bytes.
    static qint64 serverLimit() { return testdb::scalar(kDb, "SELECT @@max_allowed_packet").toLongLong() - 2; }
    // A query of exactly `bytes` bytes: one row, then comment lines.
    static QString queryOfSize(qint64 bytes)
    {
        QString sql = "SELECT 1 AS uno\n";
        const QString line = "-- " + QString(76, u'x') + '\n';
        sql.reserve(bytes);
        while (sql.size() + line.size() <= bytes)
            sql += line;
        sql += "-- " + QString(bytes - sql.size() - 3, u'y');
        return sql;
    }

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

    void wrongStatementClearsCount_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("explanation");
        QTest::newRow("syntax") << "selct * from servizi" << "SQL syntax";
        QTest::newRow("no table") << "select * from nessuna" << "nessuna";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("blank lines") << "\n  \n" << "";
    }

    // A failed statement empties the grid and the count with it: the count of the previous result
    // would stand over an empty grid.
    void wrongStatementClearsCount()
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
        QCOMPARE(find->tot->text(), QString());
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

    // Esc closes like "&Uscita"; the next opening shows the last text with an empty grid, and no
    // count of the rows no longer shown.
    void escapeAndReopen()
    {
        find->hide();
        find->SQL->setPlainText("select cod from tipo_serv");
        auto shown = std::make_shared<int>(-1);
        auto counted = std::make_shared<QString>();
        testdb::whenModal<frame::TFrmFind>([this, shown, counted](frame::TFrmFind *f) {
            find->SpeedButton1->click();
            *shown = gridRows();
            *counted = f->tot->text();
            QTest::keyClick(f->SQL, Qt::Key_Escape);
        });
        find->exec();
        QVERIFY(!find->isVisible());
        QVERIFY(*shown > 0);
        QVERIFY(!find->result()->isActive());
        QTRY_COMPARE(searchLinks(), 0);
        QCOMPARE(*counted, QString::number(*shown));
        auto reopened = std::make_shared<QString>();
        auto rows = std::make_shared<int>(-1);
        auto count = std::make_shared<QString>("?");
        testdb::whenModal<frame::TFrmFind>([reopened, rows, count](frame::TFrmFind *f) {
            *reopened = f->SQL->toPlainText();
            *rows = f->grdResult->model()->rowCount();
            *count = f->tot->text();
            f->btnExit->click();
        });
        find->exec();
        QCOMPARE(*reopened, QString("select cod from tipo_serv"));
        QCOMPARE(*rows, 0);
        QCOMPARE(*count, QString());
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
            QTRY_COMPARE(searchLinks(), 0);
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
        QTRY_COMPARE(searchLinks(), 1);
        QTest::mouseClick(find->Pulisci, Qt::LeftButton);
        QVERIFY(!find->result()->isActive());
        QCOMPARE(gridRows(), 0);
        QTRY_COMPARE(searchLinks(), 0);

        run("select * from tipo_serv");
        QVERIFY(gridRows() > 0);
        QTest::mouseClick(find->btnExit, Qt::LeftButton);
        QVERIFY(!find->isVisible());
        QVERIFY(!find->result()->isActive());
        QCOMPARE(gridRows(), 0);
        QTRY_COMPARE(searchLinks(), 0);
        QCOMPARE(find->tot->text(), QString());
        find->show();
    }

    // A statement that would take a lock another workstation can wait on is not run, however it is
    // written: the reason is said and nothing is held. Each would run (and lock) if it were sent.
    void locksRefused_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("lock");
        const QString seq = "'sirpalo.sequence.tst_find'";
        QTest::newRow("named lock") << "SELECT GET_LOCK(" + seq + ", 0), SLEEP(60)" << "GET_LOCK";
        QTest::newRow("shared read") << "SELECT COUNT(*) AS n, SLEEP(20) FROM sequence LOCK IN SHARE MODE"
                                     << "LOCK IN SHARE MODE";
        QTest::newRow("shared read of a service")
            << "SELECT num, SLEEP(6) FROM servizi WHERE num=1 LOCK IN SHARE MODE" << "LOCK IN SHARE MODE";
        QTest::newRow("for update") << "SELECT num FROM servizi WHERE num = 1 FOR UPDATE" << "FOR UPDATE";
        QTest::newRow("for update nowait") << "select num from servizi for update nowait" << "FOR UPDATE";
        QTest::newRow("for update skip locked") << "select num from servizi for update skip locked" << "FOR UPDATE";
        QTest::newRow("lower case, odd spacing") << "select count(*) from sequence\n  lock\tin \n share    mode"
                                                 << "LOCK IN SHARE MODE";
        QTest::newRow("comment between words") << "SELECT num FROM servizi LOCK/* x */IN/**/SHARE MODE"
                                               << "LOCK IN SHARE MODE";
        QTest::newRow("line comment between words") << "SELECT num FROM servizi FOR -- subito\nUPDATE" << "FOR UPDATE";
        QTest::newRow("hash comment between words") << "SELECT num FROM servizi FOR # subito\n UPDATE" << "FOR UPDATE";
        QTest::newRow("in a comment the server runs") << "SELECT num FROM servizi /*! LOCK IN SHARE MODE */"
                                                      << "LOCK IN SHARE MODE";
        QTest::newRow("in a versioned comment") << "SELECT 1 AS a /*!100000 , GET_LOCK(" + seq + ", 0) */" << "GET_LOCK";
        QTest::newRow("in a MariaDB comment") << "SELECT 1 AS a /*M!100000 , get_lock(" + seq + ", 0) */" << "GET_LOCK";
        QTest::newRow("blank before the bracket") << "select Get_Lock  (" + seq + ", 0)" << "GET_LOCK";
        QTest::newRow("comment before the bracket") << "select get_lock/* x */(" + seq + ", 0)" << "GET_LOCK";
        QTest::newRow("quoted name") << "select `GET_LOCK`(" + seq + ", 0)" << "GET_LOCK";
        QTest::newRow("in a subquery") << "SELECT (SELECT GET_LOCK(" + seq + ", 0)) AS g" << "GET_LOCK";
        QTest::newRow("in a derived table") << "SELECT * FROM (SELECT num FROM servizi LOCK IN SHARE MODE) t"
                                            << "LOCK IN SHARE MODE";
        QTest::newRow("after a union") << "SELECT num FROM servizi UNION SELECT id FROM sequence LOCK IN SHARE MODE"
                                       << "LOCK IN SHARE MODE";
        QTest::newRow("in a with") << "WITH t AS (SELECT num FROM servizi LOCK IN SHARE MODE) SELECT * FROM t"
                                   << "LOCK IN SHARE MODE";
        QTest::newRow("after a string") << "SELECT 'it''s' AS a, \"a\\\"b\" AS b, IS_FREE_LOCK(" + seq + ")" << "IS_FREE_LOCK";
        QTest::newRow("release") << "SELECT RELEASE_LOCK(" + seq + ")" << "RELEASE_LOCK";
        QTest::newRow("release all") << "SELECT RELEASE_ALL_LOCKS()" << "RELEASE_ALL_LOCKS";
        QTest::newRow("used") << "SELECT IS_USED_LOCK(" + seq + ")" << "IS_USED_LOCK";
    }

    void locksRefused()
    {
        QFETCH(QString, sql);
        QFETCH(QString, lock);
        run("select cod from tipo_serv where cod <= 2");
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        run(sql);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Error);
        QVERIFY2(messages[0].text.startsWith(kWrong + "l'istruzione chiede un blocco (" + lock + ")"),
                 qPrintable(messages[0].text));
        QCOMPARE(gridRows(), 0);
        QCOMPARE(find->tot->text(), QString());
        QTRY_COMPARE(searchLinks(), 0);
        QCOMPARE(testdb::scalar(kDb, "SELECT IS_FREE_LOCK('sirpalo.sequence.tst_find')").toInt(), 1);
    }

    // The words of a lock in a string, a quoted name or a plain comment lock nothing: the statement runs.
    void lockWordsAsTextRun_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("strings") << "SELECT 'for update' AS a, \"lock in share mode\" AS b, 'get_lock(1)' AS c";
        QTest::newRow("escaped quotes") << "SELECT 'l''ultimo FOR UPDATE' AS a, 'don\\'t lock in share mode' AS b";
        QTest::newRow("column names") << "SELECT num AS get_lock, tipo AS `for update`, 1 AS `GET_LOCK` FROM servizi";
        QTest::newRow("name with the word inside") << "SELECT num AS is_free_lockers, 2 AS for_update FROM servizi";
        QTest::newRow("plain comments") << "SELECT num /* for update */ FROM servizi -- get_lock('x', 0)\n# lock in share mode";
        QTest::newRow("update as a word") << "SELECT 'x' AS `update` FROM servizi WHERE tipo <> 'FOR'";
    }

    void lockWordsAsTextRun()
    {
        QFETCH(QString, sql);
        run(sql);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QVERIFY(gridRows() > 0);
        QCOMPARE(find->tot->text(), QString::number(gridRows()));
    }

    // While a long search runs, and while its rows are shown, another workstation updates a service
    // it reads and gets a service number, and so does a new service form of this program, at once:
    // the search is still running when they are done.
    void numberingNotHeldBySearch()
    {
        const auto dialog = testdb::watchErrorDialog(20000);
        auto during = std::make_shared<QStringList>();
        QTimer poll;
        poll.setInterval(50);
        int ticks = 0;
        connect(&poll, &QTimer::timeout, this, [&, during] {
            if (!find->result()->isRunning() || ++ticks < 6)
                return;
            poll.stop();
            // Another workstation.
            *during << testdb::adminSql(kDb, "UPDATE servizi SET note = 'altra postazione' WHERE num = 1;"
                                             "CALL generate_sequence_number(@n); SELECT @n;")
                           .trimmed();
            // This one.
            try {
                reg::TfrmServizi form(nullptr);
                *during << form.getNumeroScheda();
            } catch (const SilentAbort &) {
                *during << QString("nessun numero");
            }
            *during << (find->result()->isRunning() ? QString("in corso") : QString("finita"));
            QTest::keyClick(find->SQL, Qt::Key_Escape);
        });
        poll.start();
        run("SELECT COUNT(*) AS n, SUM(num), SLEEP(30) FROM servizi WHERE num = 1");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Ricerca interrotta: l'istruzione SQL è stata fermata."));
        QVERIFY(!*dialog);
        QCOMPARE(during->size(), 3);
        const int other = during->at(0).toInt();
        QVERIFY2(other > 0, qPrintable(during->at(0)));
        QCOMPARE(during->at(1), QString::number(other + 1));
        QCOMPARE(during->at(2), QString("in corso"));
        QCOMPARE(testdb::scalar(kDb, "SELECT note FROM servizi WHERE num = 1").toString(), QString("altra postazione"));

        // A result on the screen holds nothing either.
        messages.clear();
        run("SELECT num, note FROM servizi WHERE num = 1");
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QVERIFY(find->result()->isActive());
        const QString next = testdb::adminSql(kDb, "UPDATE servizi SET note = 'di nuovo' WHERE num = 1;"
                                                   "CALL generate_sequence_number(@n); SELECT @n;")
                                 .trimmed();
        QCOMPARE(next, QString::number(other + 2));
        QVERIFY(!mod->Database->linkLost());
    }

    // The search reads through an account of its own, which cannot read the section passwords nor
    // anything of the server's accounts; what it may read it reads.
    void searchAccountRefuses_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("section passwords") << "SELECT * FROM password";
        QTest::newRow("one column") << "SELECT app, password FROM password";
        QTest::newRow("in a subquery") << "SELECT (SELECT MAX(password) FROM password) AS p";
        QTest::newRow("qualified") << "SELECT * FROM tst_find.password";
        QTest::newRow("program's grants") << "SHOW GRANTS FOR 'sirpalo'@'localhost'";
        QTest::newRow("program's grants, tcp") << "SHOW GRANTS FOR sirpalo@'127.0.0.1'";
        QTest::newRow("server's accounts") << "SELECT * FROM mysql.user";
        QTest::newRow("server's rights") << "SELECT * FROM mysql.global_priv";
    }

    void searchAccountRefuses()
    {
        QFETCH(QString, sql);
        run(sql);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.startsWith(kWrong), qPrintable(messages[0].text));
        QVERIFY2(messages[0].text.contains("denied") && messages[0].text.contains(testdb::searchUser()),
                 qPrintable(messages[0].text));
        QCOMPARE(gridRows(), 0);
    }

    // Its own grants are all it sees of the accounts: not the program's account nor its password.
    void searchAccountSeesOnlyItself()
    {
        const QString hash =
            testdb::adminSql(kDb, "SELECT authentication_string FROM mysql.user WHERE User = 'sirpalo' LIMIT 1;").trimmed();
        QVERIFY(hash.size() > 10);
        run("SHOW GRANTS");
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QVERIFY(gridRows() > 1);
        for (int r = 0; r < gridRows(); ++r) {
            const QString grant = find->grdResult->model()->index(r, 0).data().toString();
            QVERIFY2(grant.contains("`" + testdb::searchUser() + "`") && !grant.contains(hash), qPrintable(grant));
            QVERIFY2(!grant.contains("`password`"), qPrintable(grant));
        }
        run("SELECT COUNT(*) FROM gestvol");
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
    }

    // A data source that names no search account: the window says so and runs nothing, not even
    // as the program's account.
    void noSearchAccountSaidSo()
    {
        run("select cod from tipo_serv where cod <= 2");
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(find->tot->text(), QString("2"));
        testdb::writeDataSource("senza_ricerca", kDb, false);
        const QString alias = mod->Database->aliasName();
        mod->Database->setAliasName("senza_ricerca");
        const auto back = qScopeGuard([&] { mod->Database->setAliasName(alias); });
        run("SELECT app, password FROM password");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QVERIFY2(messages[0].text.startsWith("Ricerche SQL non disponibili") && messages[0].text.contains("SEARCH_USER"),
                 qPrintable(messages[0].text));
        QCOMPARE(gridRows(), 0);
        QCOMPARE(find->tot->text(), QString());
        QTRY_COMPARE(searchLinks(), 0);
    }

    // The search's link is made, used and closed on a thread of its own: this thread, which shows
    // the rows, is refused the link, and reads the rows all the same.
    void linkStaysOnItsThread()
    {
        run("select cod, tiposerv from tipo_serv order by cod");
        QVERIFY(messages.isEmpty());
        QVERIFY(gridRows() > 1);
        QTRY_COMPARE(searchLinks(), 1);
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
        QTRY_COMPARE(searchLinks(), 0);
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
        QTRY_COMPARE(searchLinks(), 0);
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
        auto countAfterStop = std::make_shared<QString>("?");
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
        testdb::whenModal<frame::TFrmFind>([&, elapsed, next, countAfterStop](frame::TFrmFind *f) {
            // A count that the stopped statement clears.
            f->SQL->setPlainText("select cod from tipo_serv where cod <= 3");
            QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
            *countAfterStop = f->tot->text();
            f->SQL->setPlainText("select sleep(20)");
            QElapsedTimer clock;
            clock.start();
            poll.start();
            QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
            *elapsed = clock.elapsed();
            *next = f->SQL->toPlainText();
            *countAfterStop += u'/' + f->tot->text();
            f->SQL->setPlainText("select cod from tipo_serv where cod <= 2");
            QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
            *countAfterStop += u'/' + f->tot->text();
            f->btnExit->click();
        });
        find->exec();
        QVERIFY2(*elapsed >= 0 && *elapsed < 10000, qPrintable(QString::number(*elapsed)));
        QCOMPARE(*busyWhileRunning, (QList<bool>{true, true}));
        QCOMPARE(*next, QString("select sleep(20)")); // "Pulisci" clicked meanwhile did nothing
        QCOMPARE(*countAfterStop, QString("3//2")); // the next search ran
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Information);
        QCOMPARE(messages[0].text, QString("Ricerca interrotta: l'istruzione SQL è stata fermata."));
        QCOMPARE(busyAtMessage, QList<bool>{false});
        QVERIFY(!QApplication::overrideCursor());
        QTRY_COMPARE(searchLinks(), 0);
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
        QTRY_COMPARE(searchLinks(), 0);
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

    // A paste that would make the statement longer than the server takes is refused at once: the
    // text stays as it was and the window says why.
    void oversizedPasteRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("pasted");
        const qint64 limit = serverLimit();
        QVERIFY(limit > 1000000);
        QTest::newRow("over the limit") << QString() << QString(limit + 1, u'x');
        QTest::newRow("20 MB") << QString() << QString(20 * 1024 * 1024, u'x');
        QTest::newRow("over with what is typed") << "select 1 -- " << QString(limit - 5, u'x');
        QTest::newRow("letters of two bytes") << QString() << QString(limit / 2 + 1, QChar(0xE8));
    }

    void oversizedPasteRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pasted);
        type(typed);
        paste(pasted);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QVERIFY2(messages[0].text.startsWith("Testo troppo lungo") && messages[0].text.contains("non è stato incollato")
                     && messages[0].text.contains(QLocale().toString(serverLimit())),
                 qPrintable(messages[0].text));
        QCOMPARE(find->SQL->toPlainText(), typed);
    }

    // A statement of as many bytes as the server takes runs; one more byte, typed after a paste,
    // is not sent: the window says why, and the next search works.
    void longStatement()
    {
        const qint64 limit = serverLimit();
        find->SQL->clear();
        paste(queryOfSize(limit));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(find->SQL->toPlainText().size(), limit);
        QTest::mouseClick(find->SpeedButton1, Qt::LeftButton);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(find->tot->text(), QString("1"));

        QTest::keyClick(find->SQL, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(find->SQL, "z");
        QTest::mouseClick(find->SpeedButton1, Qt::LeftButton);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Error);
        QVERIFY2(messages[0].text.startsWith("Istruzione SQL troppo lunga: " + QLocale().toString(limit + 1) + " byte")
                     && messages[0].text.contains("non è stata inviata"),
                 qPrintable(messages[0].text));
        QCOMPARE(gridRows(), 0);
        QCOMPARE(find->tot->text(), QString());
        QTRY_COMPARE(searchLinks(), 0);
        messages.clear();
        run("select cod from tipo_serv where cod = 1");
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(find->tot->text(), QString("1"));
        QVERIFY(!mod->Database->linkLost());
    }

    // A large result reaches the grid in steps, the window answering meanwhile; the count says
    // the whole result from the start, and every row arrives.
    void rowsReachGridInSteps()
    {
        find->show();
        QList<int> steps; // the grid's rows after each step
        const auto watch =
            connect(find->result(), &QAbstractItemModel::rowsInserted, this, [&] { steps << gridRows(); });
        const auto unwatch = qScopeGuard([watch] { disconnect(watch); });
        run(kMany);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(find->tot->text(), QString::number(kManyRows));
        QVERIFY2(gridRows() > 0 && gridRows() < kManyRows, qPrintable(QString::number(gridRows())));
        QCOMPARE(find->grdResult->currentIndex().row(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(gridRows(), kManyRows, 30000);
        QVERIFY2(steps.size() >= 2, qPrintable(QString::number(steps.size())));
        QVERIFY(std::is_sorted(steps.begin(), steps.end()));
        QCOMPARE(steps.last(), kManyRows);
        QCOMPARE(find->tot->text(), QString::number(kManyRows));
        QCOMPARE(find->grdResult->model()->index(kManyRows - 1, 1).data().toString(), QString("riga %1").arg(kManyRows));
        QCOMPARE(find->grdResult->model()->index(kManyRows / 2 - 1, 0).data().toInt(), kManyRows / 2);
        find->Pulisci->click();
        QTRY_COMPARE(searchLinks(), 0);
    }

    // "Pulisci" while the rows are still reaching the grid empties it at once and for good; the
    // result is given back and the next statement works.
    void clearWhileFilling()
    {
        find->show();
        run(kMany);
        QVERIFY(find->result()->isFilling());
        QTest::mouseClick(find->Pulisci, Qt::LeftButton);
        QCOMPARE(gridRows(), 0);
        QVERIFY(!find->result()->isActive());
        QVERIFY(find->SQL->toPlainText().isEmpty());
        QTest::qWait(200);
        QCOMPARE(gridRows(), 0); // no step arrives after it
        QTRY_COMPARE(searchLinks(), 0);
        run("select cod from tipo_serv where cod <= 2");
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(find->tot->text(), QString("2"));
        QCOMPARE(gridRows(), 2);
        find->Pulisci->click();
        QTRY_COMPARE(searchLinks(), 0);
    }

    // Esc while the rows reach the grid closes the window: the result is given back, and the next
    // opening shows an empty grid that a new statement fills.
    void escapeWhileFilling()
    {
        find->hide();
        find->SQL->setPlainText(kMany);
        auto filling = std::make_shared<bool>(false);
        auto rowsAfter = std::make_shared<int>(-1);
        testdb::whenModal<frame::TFrmFind>([this, filling](frame::TFrmFind *f) {
            QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
            *filling = f->result()->isFilling();
            QTest::keyClick(f->SQL, Qt::Key_Escape);
        });
        find->exec();
        QVERIFY(*filling);
        QVERIFY(!find->isVisible());
        QCOMPARE(gridRows(), 0);
        QTRY_COMPARE(searchLinks(), 0);
        testdb::whenModal<frame::TFrmFind>([this, rowsAfter](frame::TFrmFind *f) {
            *rowsAfter = gridRows();
            f->SQL->setPlainText("select cod from tipo_serv where cod <= 3");
            QTest::mouseClick(f->SpeedButton1, Qt::LeftButton);
            *rowsAfter = *rowsAfter * 10 + gridRows();
            f->btnExit->click();
        });
        find->exec();
        QCOMPARE(*rowsAfter, 3); // empty when shown again, then the new rows
        QVERIFY(messages.isEmpty());
        QTRY_COMPARE(searchLinks(), 0);
        find->show();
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
