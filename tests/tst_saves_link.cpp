// The forms that save to the server when the link breaks: the answer to a save's commit lost
// (the server stored it, or never got the commit), and a save right after the link was cut.
// Each change is stored exactly once, and a lost answer is told as an unknown outcome.
#include "FaultProxy.h"
#include "TestDb.h"

#include "ui_untDispoMezzi.h"

#include "frame/UntException.h"
#include "frame/UntImpostazioni.h"
#include "frame/UntMain.h"
#include "frame/UntPassword.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "registries/UntGestionePersonale.h"
#include "registries/UntSoci.h"
#include "registries/untDispoMezzi.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QComboBox>
#include <QtTest>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_saves_link");
const QString kAdmin = QStringLiteral("segreta");
const QString kUnknown = QString::fromUtf8("non è noto se i dati sono stati registrati");

int sqlInt(const QString &sql) { return testdb::scalar(kDb, sql).toInt(); }
QString sqlText(const QString &sql) { return testdb::scalar(kDb, sql).toString(); }
} // namespace

class TstSavesLink : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{[](const MsgRequest &r) { return (r.buttons & mbYes) ? mbYes : mbOK; }};
    std::unique_ptr<testdb::FaultProxy> proxy;
    testdb::MainModule mod;
    QString errorDialog; // the texts of an error dialog shown by the last click, empty when none

    // Clicks `b` as the operator does; an error dialog, should one come, is closed and kept.
    void click(QAbstractButton *b)
    {
        auto seen = std::make_shared<QString>();
        testdb::whenModal<frame::TFrmException>(
            [seen](frame::TFrmException *d) {
                *seen = d->TextLabel->toPlainText() + "|" + d->DetailsMemo->toPlainText();
                d->close();
            },
            1500);
        b->click();
        errorDialog = *seen;
    }
    // Types into the cell (row, column) of a grid as the operator does: a click, the keys, Enter.
    static void typeInCell(QTableView *grid, int row, int column, const QString &text)
    {
        grid->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(grid->window()));
        const QModelIndex at = grid->model()->index(row, column);
        grid->scrollTo(at);
        if (grid->currentIndex() != at) // a click on the current cell would start an editor of its own
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(at).center());
        grid->setFocus();
        QTest::keyClicks(grid, text.left(1)); // opens the cell's editor, which takes the rest
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // The one message of a save whose commit answer was lost.
    void expectUnknownOutcome(int lostBefore)
    {
        QCOMPARE(proxy->commitsLost(), lostBefore + 1);
        QVERIFY2(errorDialog.isEmpty(), qPrintable(errorDialog));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains(kUnknown), qPrintable(messages[0].text));
        QVERIFY(!messages[0].text.contains("non avvenute"));
        QVERIFY(!mod->Database->inTransaction());
        messages.clear();
    }
    void expectNothingSaid()
    {
        QVERIFY2(errorDialog.isEmpty(), qPrintable(errorDialog));
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        testdb::adminSql(kDb, QString("UPDATE password SET password = MD5('%1') WHERE app = 'ADMIN';").arg(kAdmin));
        proxy = std::make_unique<testdb::FaultProxy>(testdb::port());
        QVERIFY(mod.open(kDb, QString("PORT=%1\n[FEED]\nFEEDRSS=False\n").arg(proxy->port())));
        mod->Database->setReadTimeout(2);
        mod->OpenDatasets();
        frame::FrmAuto = new frame::TFrmAuto;
        frame::FrmPassword = new frame::TFrmPassword;
        frame::FrmMain = new frame::TFrmMain;
    }

    void cleanupTestCase()
    {
        delete frame::FrmMain;
        frame::FrmMain = nullptr;
        delete frame::FrmPassword;
        frame::FrmPassword = nullptr;
        delete frame::FrmAuto;
        frame::FrmAuto = nullptr;
        mod->CloseDatasets();
        mod.reset();
        proxy.reset();
    }

    void init()
    {
        messages.clear();
        errorDialog.clear();
    }

    void cleanup()
    {
        proxy->setRefusing(false);
        if (mod->Database->inTransaction())
            mod->Database->rollback();
    }

    // The members form: a family member added to a member, the answer to Salva's commit lost.
    // The retry (Modifica, Salva) finds what the server stored: one family row either way.
    void membersFamilyRowStoredOnce_data()
    {
        QTest::addColumn<bool>("reachesServer");
        QTest::newRow("answer lost, stored") << true;
        QTest::newRow("commit lost, not stored") << false;
    }
    void membersFamilyRowStoredOnce()
    {
        QFETCH(bool, reachesServer);
        static int card = 700;
        ++card;
        testdb::adminSql(kDb, QString("INSERT INTO soci (TESSERA, NOMINATIVO, INDIRIZZO, CITTA, PROV, LUOGO_DI_NASCITA, "
                                      "DATA_DI_NASCITA, TELEFONO) VALUES (%1, 'CON FAMIGLIA', 'VIA ROMA 1', 'LORMEZZO', "
                                      "'LZ', 'LORMEZZO', '1970-01-01', '0555');")
                                  .arg(card));
        const int id = sqlInt(QString("SELECT ID_SOCIO FROM soci WHERE TESSERA = %1").arg(card));
        registries::TFrmSoci form;
        form.show();
        form.rdiTessera->click();
        form.edSearch->setText(QString::number(card));
        form.acnSearch->trigger();
        QCOMPARE(mod->TblSoci->value("ID_SOCIO").toInt(), id);
        click(form.sbEdit);
        form.PageDettagli->setCurrentWidget(form.findChild<QWidget *>("TabFamiliari"));
        click(form.btnAddFamiliare);
        typeInCell(form.FamList, 0, 0, "FIGLIO");
        const QString family = QString("SELECT COUNT(*) FROM soci_familiari WHERE ID_SOCIO = %1").arg(id);

        const int lost = proxy->commitsLost();
        proxy->loseNextCommitAnswer(reachesServer);
        click(form.sbsave);
        expectUnknownOutcome(lost);
        QTRY_COMPARE(sqlInt(family), reachesServer ? 1 : 0);

        click(form.sbEdit);
        click(form.sbsave);
        expectNothingSaid();
        QCOMPARE(sqlInt(family), 1);
        QCOMPARE(sqlText(QString("SELECT FAMILIARE FROM soci_familiari WHERE ID_SOCIO = %1").arg(id)), QString("FIGLIO"));
        QCOMPARE(form.qryFamiliari->pendingCount(), 0);
        QCOMPARE(form.qryFamiliari->loadedCount(), 1);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM salvataggi"), 0); // no token left behind
    }

    // The staff registry: a new person whose save lost its commit answer, saved again, also after
    // the operator changed the name in between: one person, with the last name typed.
    void staffNewPersonStoredOnce_data()
    {
        QTest::addColumn<bool>("reachesServer");
        QTest::addColumn<QString>("renamed");
        QTest::newRow("stored, saved again as it was") << true << QString();
        QTest::newRow("stored, renamed before saving again") << true << QString("LINK NUOVO RINOMINATO");
        QTest::newRow("not stored, renamed before saving again") << false << QString("LINK NUOVO ALTRO NOME");
    }
    void staffNewPersonStoredOnce()
    {
        QFETCH(bool, reachesServer);
        QFETCH(QString, renamed);
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'LINK NUOVO%';");
        registries::TFrmInsertVol form;
        registries::FrmInsertVol = &form;
        form.show();
        auto *name = form.findChild<QLineEdit *>("COGNOME");
        click(form.sbNew);
        testdb::typeInto(name, "LINK NUOVO");
        testdb::choose(form.findChild<QComboBox *>("cxbGrado"), "AUTISTA");

        const int lost = proxy->commitsLost();
        proxy->loseNextCommitAnswer(reachesServer);
        click(form.sbsave);
        expectUnknownOutcome(lost);
        QTRY_COMPARE(sqlInt("SELECT COUNT(*) FROM gestvol WHERE cognome LIKE 'LINK NUOVO%'"), reachesServer ? 1 : 0);

        click(form.sbEdit);
        if (!renamed.isEmpty())
            testdb::typeInto(name, renamed);
        click(form.sbsave);
        expectNothingSaid();
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM gestvol WHERE cognome LIKE 'LINK NUOVO%'"), 1);
        QCOMPARE(sqlText("SELECT cognome FROM gestvol WHERE cognome LIKE 'LINK NUOVO%'"),
                 renamed.isEmpty() ? QString("LINK NUOVO") : renamed);
        QCOMPARE(mod->TblGestVol->pendingCount(), 0);
        QCOMPARE(mod->TblGestVol->value("id").toInt(), sqlInt("SELECT id FROM gestvol WHERE cognome LIKE 'LINK NUOVO%'"));
        registries::FrmInsertVol = nullptr;
    }

    // The availability dialog: a new period whose save lost its commit answer; the next Salva
    // stores it once.
    void availabilityNewPeriodStoredOnce_data()
    {
        QTest::addColumn<bool>("reachesServer");
        QTest::newRow("answer lost, stored") << true;
        QTest::newRow("commit lost, not stored") << false;
    }
    void availabilityNewPeriodStoredOnce()
    {
        QFETCH(bool, reachesServer);
        testdb::adminSql(kDb, "DELETE FROM oraridispo;");
        registries::TfrmDispoMezzi dlg;
        dlg.show();
        dlg.ui->btnNew->click();
        testdb::choose(dlg.ui->MEZZO, dlg.ui->MEZZO->itemText(0));

        const int lost = proxy->commitsLost();
        proxy->loseNextCommitAnswer(reachesServer);
        click(dlg.ui->btnSave);
        expectUnknownOutcome(lost);
        QTRY_COMPARE(sqlInt("SELECT COUNT(*) FROM oraridispo"), reachesServer ? 1 : 0);
        QVERIFY(dlg.acnSave->isEnabled()); // the period is still pending

        click(dlg.ui->btnSave);
        expectNothingSaid();
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM oraridispo"), 1);
        QCOMPARE(sqlText("SELECT mezzo FROM oraridispo"), dlg.ui->MEZZO->itemData(0).toString().trimmed());
        QCOMPARE(mod->qryOrariDispo->loadedCount(), 1);
        QVERIFY(!dlg.pending());
    }

    // The first Salva after the link was cut (the server restarted) stores at once, a new
    // period and a changed one alike.
    void availabilitySavesAfterALinkCut_data()
    {
        QTest::addColumn<bool>("newPeriod");
        QTest::newRow("new period") << true;
        QTest::newRow("changed period") << false;
    }
    void availabilitySavesAfterALinkCut()
    {
        QFETCH(bool, newPeriod);
        testdb::adminSql(kDb, "DELETE FROM oraridispo; INSERT INTO oraridispo (id, giorno, mezzo, convenzione, operativa, "
                              "posizione, ora_inizio) VALUES (1, CURDATE(), 'AMB1', 'H24', 1, 'SEDE', '07.00');");
        registries::TfrmDispoMezzi dlg;
        dlg.show();
        if (newPeriod) {
            dlg.ui->btnNew->click();
            const int i = dlg.ui->MEZZO->findText("AMB2", Qt::MatchStartsWith);
            QVERIFY(i >= 0);
            dlg.ui->MEZZO->setCurrentIndex(i);
            emit dlg.ui->MEZZO->activated(i);
        } else {
            dlg.ui->elenco->selectRow(0);
            dlg.ui->btnModifica->click();
            dlg.ui->rdiH16->click();
        }
        proxy->cutAll();
        click(dlg.ui->btnSave);
        expectNothingSaid();
        QVERIFY(!dlg.pending());
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM oraridispo"), newPeriod ? 2 : 1);
        QCOMPARE(sqlText("SELECT convenzione FROM oraridispo WHERE id = 1"), newPeriod ? QString("H24") : QString("H16"));
    }

    // A settings page: a vehicle added on "Autoparco", the answer to its commit lost; Modifica
    // then Salva finds what the server stored: one vehicle.
    void settingsVehicleStoredOnce_data()
    {
        QTest::addColumn<bool>("reachesServer");
        QTest::newRow("answer lost, stored") << true;
        QTest::newRow("commit lost, not stored") << false;
    }
    void settingsVehicleStoredOnce()
    {
        QFETCH(bool, reachesServer);
        testdb::adminSql(kDb, "DELETE FROM park WHERE cod_auto = 'LNK';");
        frame::TfrmImpostazioni dlg(frame::FrmAuto);
        testdb::whenModal<frame::TFrmPassword>([](frame::TFrmPassword *p) {
            p->edPassword->setText(kAdmin);
            p->btnOk->click();
        });
        dlg.show();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QTabWidget *tabs = dlg.PageControl1;
        auto *grid = dlg.findChild<QTableView *>("gridAutoparco");
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->widget(i)->isAncestorOf(grid))
                tabs->setCurrentIndex(i);
        click(dlg.findChild<QToolButton *>("addAuto"));
        typeInCell(grid, grid->model()->rowCount() - 1, 0, "LNK");
        typeInCell(grid, grid->model()->rowCount() - 1, 1, "AMBULANZA");
        typeInCell(grid, grid->model()->rowCount() - 1, 2, "DUCATO");

        const int lost = proxy->commitsLost();
        proxy->loseNextCommitAnswer(reachesServer);
        click(dlg.findChild<QToolButton *>("SaveAuto"));
        expectUnknownOutcome(lost);
        QTRY_COMPARE(sqlInt("SELECT COUNT(*) FROM park WHERE cod_auto = 'LNK'"), reachesServer ? 1 : 0);

        click(dlg.findChild<QToolButton *>("modAuto"));
        click(dlg.findChild<QToolButton *>("SaveAuto"));
        expectNothingSaid();
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM park WHERE cod_auto = 'LNK'"), 1);
        QVERIFY(!mod->TblPark->updatesPending());
    }
};

QTEST_MAIN(TstSavesLink)
#include "tst_saves_link.moc"
