#include "TestDb.h"

#include "frame/UntFind.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "platform/ResultSetModel.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_find");
}

// The SQL search window over a real database, used as the operator does.
class TstFind : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    testdb::MainModule mod;
    frame::TFrmFind *find = nullptr;

    void run(const QString &sql)
    {
        find->SQL->setPlainText(sql);
        find->SpeedButton1->click();
    }
    int gridRows() const { return find->grdResult->model()->rowCount(); }

private slots:
    void initTestCase()
    {
        QVERIFY(mod.openFresh(kDb));
        frame::FrmFind = find = new frame::TFrmFind();
        find->show();
    }

    void cleanupTestCase()
    {
        delete find;
        mod.reset();
    }

    void init() { messages.clear(); }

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

        run("select * from servizi");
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
