// The forms that save to the server when the link breaks: the answer to a save's commit lost
// (the server stored it, or never got the commit), and a save right after the link was cut.
// Each change is stored exactly once, and a lost answer is told as an unknown outcome.
#include "FaultProxy.h"
#include "GridKit.h"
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

// A member with card `card` stored by another workstation, shown in `form` as found by its card;
// its key.
int showStoredMember(registries::TFrmSoci &form, int card, const QString &name)
{
    testdb::adminSql(kDb, QString("INSERT INTO soci (TESSERA, NOMINATIVO, INDIRIZZO, CITTA, PROV, LUOGO_DI_NASCITA, "
                                  "DATA_DI_NASCITA, TELEFONO) VALUES (%1, '%2', 'VIA ROMA 1', 'LORMEZZO', "
                                  "'LZ', 'LORMEZZO', '1970-01-01', '0555');")
                              .arg(card)
                              .arg(name));
    form.show();
    form.rdiTessera->click();
    form.edSearch->setText(QString::number(card));
    form.acnSearch->trigger();
    return sqlInt(QString("SELECT ID_SOCIO FROM soci WHERE TESSERA = %1").arg(card));
}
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
        // More people than the staff table reads at once: counting them needs the server.
        testdb::adminSql(kDb, "INSERT INTO gestvol (cognome, grado, servizio, aspett, dimiss) SELECT CONCAT('ALTRO ', "
                              "seq), 'AU', 1, 0, 0 FROM seq_1_to_60;");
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
        registries::TFrmSoci form;
        const int id = showStoredMember(form, card, "CON FAMIGLIA");
        QCOMPARE(mod->TblSoci->value("ID_SOCIO").toInt(), id);
        click(form.sbEdit);
        form.PageDettagli->setCurrentWidget(form.findChild<QWidget *>("TabFamiliari"));
        click(form.btnAddFamiliare);
        testdb::typeInCell(form.FamList, 0, 0, "FIGLIO");
        const QString family = QString("SELECT COUNT(*) FROM soci_familiari WHERE ID_SOCIO = %1").arg(id);

        const int lost = proxy->commitsLost();
        proxy->loseNextCommitAnswer(reachesServer);
        click(form.sbsave);
        expectUnknownOutcome(lost);
        QTRY_COMPARE(sqlInt(family), reachesServer ? 1 : 0);
        QVERIFY(form.sbsave->isEnabled()); // for the check the message promises
        QVERIFY(form.sbundo->isEnabled());

        click(form.sbEdit);
        click(form.sbsave);
        expectNothingSaid();
        QCOMPARE(sqlInt(family), 1);
        QCOMPARE(sqlText(QString("SELECT FAMILIARE FROM soci_familiari WHERE ID_SOCIO = %1").arg(id)), QString("FIGLIO"));
        QCOMPARE(form.qryFamiliari->pendingCount(), 0);
        QCOMPARE(form.qryFamiliari->loadedCount(), 1);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM salvataggi"), 0); // no token left behind
    }

    // The members form, Nuovo: Aggiungi writes the new member at once, and the answer to that
    // commit is lost. The next Aggiungi finds out what the server stored (or writes the member),
    // so the family or renewal row it adds belongs to the member: one member, its row with its key.
    void membersNewMemberRowsGetItsKey_data()
    {
        QTest::addColumn<bool>("reachesServer");
        QTest::addColumn<bool>("renewal");
        QTest::newRow("family, answer lost, stored") << true << false;
        QTest::newRow("family, commit lost, not stored") << false << false;
        QTest::newRow("renewal, answer lost, stored") << true << true;
        QTest::newRow("renewal, commit lost, not stored") << false << true;
    }
    void membersNewMemberRowsGetItsKey()
    {
        QFETCH(bool, reachesServer);
        QFETCH(bool, renewal);
        static int round = 0;
        const QString name = QString("NUOVO SOCIO %1").arg(++round);
        registries::TFrmSoci form;
        form.show();
        click(form.sbNew);
        const std::pair<const char *, QString> fields[] = {
            {"NOMINATIVO", name},  {"INDIRIZZO", "VIA ROMA 2"}, {"CITTA", "LORMEZZO"},   {"PROVINCIA", "LZ"},
            {"TELEFONO", "0555"}, {"NATOA", "LORMEZZO"},        {"NATOIL", "02031980"},
        };
        for (const auto &[edit, text] : fields)
            testdb::typeInto(form.findChild<QLineEdit *>(edit), text);
        form.PageDettagli->setCurrentWidget(form.findChild<QWidget *>(renewal ? "TabRinnovi" : "TabFamiliari"));
        QAbstractButton *add = renewal ? form.btnAddRinnovo : form.btnAddFamiliare;

        const int lost = proxy->commitsLost();
        proxy->loseNextCommitAnswer(reachesServer);
        click(add);
        expectUnknownOutcome(lost);
        const QString members = QString("SELECT COUNT(*) FROM soci WHERE NOMINATIVO = '%1'").arg(name);
        QTRY_COMPARE(sqlInt(members), reachesServer ? 1 : 0);

        click(add);
        expectNothingSaid();
        if (renewal) {
            testdb::typeInCell(form.RinnList, 0, 1, "2025");
            testdb::typeInCell(form.RinnList, 0, 2, "30");
        } else {
            testdb::typeInCell(form.FamList, 0, 0, "FIGLIA");
        }
        click(form.sbsave);
        expectNothingSaid();
        QCOMPARE(sqlInt(members), 1);
        const int id = sqlInt(QString("SELECT ID_SOCIO FROM soci WHERE NOMINATIVO = '%1'").arg(name));
        const QString rows = renewal ? "SELECT COUNT(*) FROM soci_rinnovi WHERE ID_SOCIO %1"
                                     : "SELECT COUNT(*) FROM soci_familiari WHERE ID_SOCIO %1";
        QCOMPARE(sqlInt(rows.arg(QString("= %1").arg(id))), 1);
        QCOMPARE(sqlInt(rows.arg("IS NULL")), 0);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM salvataggi"), 0);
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
        QVERIFY(form.sbsave->isEnabled()); // for the check the message promises
        QVERIFY(form.sbundo->isEnabled());

        if (!renamed.isEmpty()) {
            click(form.sbEdit);
            testdb::typeInto(name, renamed);
        }
        click(form.sbsave);
        expectNothingSaid();
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM gestvol WHERE cognome LIKE 'LINK NUOVO%'"), 1);
        QCOMPARE(sqlText("SELECT cognome FROM gestvol WHERE cognome LIKE 'LINK NUOVO%'"),
                 renamed.isEmpty() ? QString("LINK NUOVO") : renamed);
        QCOMPARE(mod->TblGestVol->pendingCount(), 0);
        QCOMPARE(mod->TblGestVol->value("id").toInt(), sqlInt("SELECT id FROM gestvol WHERE cognome LIKE 'LINK NUOVO%'"));
        QVERIFY(!form.sbsave->isEnabled()); // nothing left to save
        QVERIFY(form.sbEdit->isEnabled());
        registries::FrmInsertVol = nullptr;
    }

    // A staff save while the server does not answer (paused): the dialog says in plain words that
    // the person is kept and not yet stored; Salva and Annulla stay on and Nuovo off, so the same
    // person cannot be entered again beside it. Once the server answers, Salva stores it once.
    void staffSaveDuringAServerPauseIsKept()
    {
        QTest::qWait(1600); // the watches for error dialogs of earlier clicks run out
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'Q7X3%';");
        registries::TFrmInsertVol form;
        registries::FrmInsertVol = &form;
        form.show();
        form.sbNew->click(); // not click(): its watch for an error dialog would take the one below
        testdb::typeInto(form.findChild<QLineEdit *>("COGNOME"), "Q7X300001");
        testdb::choose(form.findChild<QComboBox *>("cxbGrado"), "ALLIEVO");

        auto seen = std::make_shared<QString>();
        testdb::whenModal<frame::TFrmException>(
            [this, seen](frame::TFrmException *d) {
                *seen = d->TextLabel->toPlainText() + "|" + d->DetailsMemo->toPlainText();
                proxy->setFrozen(false); // the server answers again while the operator reads
                d->close();
            },
            60000, 50);
        proxy->setFrozen(true);
        form.sbsave->click();
        proxy->setFrozen(false);
        QVERIFY2(seen->startsWith(QString::fromUtf8("Salvataggio non riuscito: le modifiche non sono ancora registrate "
                                                    "nel database, ma sono conservate.\nPremere Salva per riprovare, "
                                                    "oppure Annulla per scartarle.|")),
                 qPrintable(*seen));
        QVERIFY(messages.isEmpty());
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM gestvol WHERE cognome = 'Q7X300001'"), 0);
        QCOMPARE(mod->TblGestVol->state(), DsState::Browse);
        QVERIFY(form.sbsave->isEnabled() && form.sbundo->isEnabled());
        QVERIFY(!form.sbNew->isEnabled());
        QVERIFY(form.lblPending->isVisible());
        QVERIFY(form.lblPending->text().contains("Q7X300001"));
        click(form.sbNew); // off: the person is not entered a second time
        QCOMPARE(mod->TblGestVol->state(), DsState::Browse);

        click(form.sbsave);
        expectNothingSaid();
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM gestvol WHERE cognome = 'Q7X300001'"), 1);
        QCOMPARE(mod->TblGestVol->pendingCount(), 0);
        QVERIFY(!form.lblPending->isVisible());
        QVERIFY(!form.sbsave->isEnabled() && form.sbNew->isEnabled());
        registries::FrmInsertVol = nullptr;
    }

    // The staff registry after an unknown outcome: Modifica while the server is down puts the
    // toolbar in edit (Salva and Annulla on), and once the server is back Salva stores the
    // person once.
    void staffToolbarFollowsTheTableWhileTheServerIsDown()
    {
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'LINK GIU%';");
        registries::TFrmInsertVol form;
        registries::FrmInsertVol = &form;
        form.show();
        auto *name = form.findChild<QLineEdit *>("COGNOME");
        click(form.sbNew);
        testdb::typeInto(name, "LINK GIU");
        testdb::choose(form.findChild<QComboBox *>("cxbGrado"), "AUTISTA");
        const int lost = proxy->commitsLost();
        proxy->loseNextCommitAnswer();
        click(form.sbsave);
        expectUnknownOutcome(lost);

        proxy->setRefusing(true);
        proxy->cutAll();
        click(form.sbEdit);
        expectNothingSaid();
        QVERIFY(mod->TblGestVol->isEditing());
        QVERIFY(form.sbsave->isEnabled());
        QVERIFY(form.sbundo->isEnabled());
        QVERIFY(!form.sbEdit->isEnabled() && !form.sbNew->isEnabled() && !form.sbExit->isEnabled());
        testdb::typeInto(name, "LINK GIU RIPRESO");

        proxy->setRefusing(false);
        click(form.sbsave);
        expectNothingSaid();
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM gestvol WHERE cognome LIKE 'LINK GIU R%'"), 1);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM gestvol WHERE cognome = 'LINK GIU'"), 0);
        QCOMPARE(form.tot->text(), QString::number(sqlInt("SELECT COUNT(*) FROM gestvol")));
        QVERIFY(!mod->TblGestVol->updatesPending());
        QVERIFY(!form.sbsave->isEnabled() && form.sbEdit->isEnabled() && form.sbNew->isEnabled());
        registries::FrmInsertVol = nullptr;
    }

    // What the operator undid after a lost answer that the server had stored is undone on the
    // server by the save that finds it stored: a new person cancelled with Annulla, a family row
    // removed with Rimuovi.
    void staffPersonCancelledAfterALostAnswerIsNotKept()
    {
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'LINK ANN%'; INSERT INTO gestvol (cognome, grado, "
                              "servizio, aspett, dimiss) VALUES ('LINK ANNO ALTRA', 'AU', 1, 0, 0);");
        registries::TFrmInsertVol form;
        registries::FrmInsertVol = &form;
        form.show();
        auto *name = form.findChild<QLineEdit *>("COGNOME");
        click(form.sbNew);
        testdb::typeInto(name, "LINK ANNULLATA");
        testdb::choose(form.findChild<QComboBox *>("cxbGrado"), "AUTISTA");
        const int lost = proxy->commitsLost();
        proxy->loseNextCommitAnswer();
        click(form.sbsave);
        expectUnknownOutcome(lost);
        QTRY_COMPARE(sqlInt("SELECT COUNT(*) FROM gestvol WHERE cognome = 'LINK ANNULLATA'"), 1);

        click(form.sbundo); // "Annullare le modifiche ?" Yes
        messages.clear();
        QVERIFY(!mod->TblGestVol->updatesPending());
        form.edSearch->setText("LINK ANNO");
        form.acnSearch->trigger();
        QCOMPARE(mod->TblGestVol->value("cognome").toString(), QString("LINK ANNO ALTRA"));
        click(form.sbEdit);
        testdb::typeInto(name, "LINK ANNO ALTRA BIS");
        click(form.sbsave);
        expectNothingSaid();
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM gestvol WHERE cognome = 'LINK ANNULLATA'"), 0);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM gestvol WHERE cognome = 'LINK ANNO ALTRA BIS'"), 1);
        QVERIFY(!mod->TblGestVol->updatesPending());
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM salvataggi"), 0);
        registries::FrmInsertVol = nullptr;
    }

    void membersFamilyRowRemovedAfterALostAnswerIsNotKept()
    {
        static int card = 800;
        ++card;
        registries::TFrmSoci form;
        const int id = showStoredMember(form, card, "CON RIMOSSO");
        click(form.sbEdit);
        form.PageDettagli->setCurrentWidget(form.findChild<QWidget *>("TabFamiliari"));
        click(form.btnAddFamiliare);
        testdb::typeInCell(form.FamList, 0, 0, "NIPOTE");
        const QString family = QString("SELECT COUNT(*) FROM soci_familiari WHERE ID_SOCIO = %1").arg(id);
        const int lost = proxy->commitsLost();
        proxy->loseNextCommitAnswer();
        click(form.sbsave);
        expectUnknownOutcome(lost);
        QTRY_COMPARE(sqlInt(family), 1);

        click(form.sbEdit);
        form.PageDettagli->setCurrentWidget(form.findChild<QWidget *>("TabFamiliari"));
        QCOMPARE(form.FamList->model()->rowCount(), 1);
        QTest::mouseClick(form.FamList->viewport(), Qt::LeftButton, {},
                          form.FamList->visualRect(form.FamList->model()->index(0, 0)).center());
        click(form.btnDelFamiliare); // "Eliminare la riga selezionata?" Yes
        messages.clear();
        QCOMPARE(sqlInt(family), 0);
        click(form.sbsave);
        expectNothingSaid();
        QCOMPARE(sqlInt(family), 0);
        QCOMPARE(form.qryFamiliari->loadedCount(), 0);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM salvataggi"), 0);
    }

    // A token left behind by a fault goes a week after it was written; a younger one stays, for
    // the program that may still check it.
    void oldTokensAreRemoved()
    {
        testdb::adminSql(kDb, "DELETE FROM salvataggi; INSERT INTO salvataggi (token, creato) VALUES "
                              "('vecchio', NOW() - INTERVAL 8 DAY), ('recente', NOW() - INTERVAL 2 DAY);");
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'LINK TOKEN%';");
        registries::TFrmInsertVol form;
        registries::FrmInsertVol = &form;
        form.show();
        click(form.sbNew);
        testdb::typeInto(form.findChild<QLineEdit *>("COGNOME"), "LINK TOKEN");
        testdb::choose(form.findChild<QComboBox *>("cxbGrado"), "AUTISTA");
        click(form.sbsave);
        expectNothingSaid();
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM gestvol WHERE cognome = 'LINK TOKEN'"), 1);
        QCOMPARE(sqlText("SELECT GROUP_CONCAT(token) FROM salvataggi"), QString("recente"));
        testdb::adminSql(kDb, "DELETE FROM salvataggi;");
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
        testdb::typeInCell(grid, grid->model()->rowCount() - 1, 0, "LNK");
        testdb::typeInCell(grid, grid->model()->rowCount() - 1, 1, "AMBULANZA");
        testdb::typeInCell(grid, grid->model()->rowCount() - 1, 2, "DUCATO");

        const int lost = proxy->commitsLost();
        proxy->loseNextCommitAnswer(reachesServer);
        click(dlg.findChild<QToolButton *>("SaveAuto"));
        expectUnknownOutcome(lost);
        QTRY_COMPARE(sqlInt("SELECT COUNT(*) FROM park WHERE cod_auto = 'LNK'"), reachesServer ? 1 : 0);
        // Salva stays offered for the check, and Annulla; the dialog waits for one of them.
        QVERIFY(dlg.findChild<QToolButton *>("SaveAuto")->isEnabled());
        QVERIFY(dlg.findChild<QToolButton *>("annAuto")->isEnabled());
        QVERIFY(!dlg.findChild<QToolButton *>("modAuto")->isEnabled());

        click(dlg.findChild<QToolButton *>("SaveAuto"));
        expectNothingSaid();
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM park WHERE cod_auto = 'LNK'"), 1);
        QVERIFY(!mod->TblPark->updatesPending());
        QVERIFY(!dlg.findChild<QToolButton *>("SaveAuto")->isEnabled());
        QVERIFY(dlg.findChild<QToolButton *>("modAuto")->isEnabled());
    }
};

QTEST_MAIN(TstSavesLink)
#include "tst_saves_link.moc"
