// The templates registry: the default of a new template, the leg of the journey and the receipt
// flag as stored, the hospital picker, the search, a refused save kept and retried, and a saved
// template copied by a transport frame into a new service.
#include "TestDb.h"

#include "frame/UntException.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dataset.h"
#include "register/ServiceFrames.h"
#include "register/UntOspedale.h"
#include "register/dmServizi.h"
#include "registries/UntModelli.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using registries::TFrmModelli;

namespace {
const QString kDb = QStringLiteral("tst_modelli");
// Runs through the test's own connection, outside the program's datasets, so it reads what is
// really stored and not what is waiting in the cache.
QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }
void admin(const QString &sql) { testdb::adminSql(kDb, sql); }

int addTemplate(const QString &name, const QString &viaggioSql)
{
    // The leg is inserted as raw SQL, so callers pass its quotes too: "'ANDATA'" for text, "NULL"
    // for no value. The name is quoted here.
    admin(QString("INSERT INTO modelli (identificativo, viaggio, bolla) VALUES ('%1', %2, 'False');").arg(name, viaggioSql));
    // MAX(id) picks the newest row in case the name is already there.
    return scalar(QString("SELECT MAX(id) FROM modelli WHERE identificativo = '%1'").arg(name)).toInt();
}
} // namespace

class TstModelli : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{[this](const MsgRequest &r) { return (r.buttons & mbYes) ? answer : mbOK; }};
    testdb::MainModule mod;
    // One form serves the whole class, so a test that hides or closes it must show it again, or
    // the next one works on a hidden window.
    TFrmModelli *form = nullptr;
    // The reply given to a question that offers Yes; other boxes get OK. The recorder reads it
    // when the box comes, so a test may change it at any time, and init() sets it back.
    MsgButton answer = mbYes;

    Table *templates() const { return mod->TblModelli; }
    template <class W> W *child(const char *name) const { return testdb::childOf<W>(&*form, name); }
    // Sends real key presses, so the edit's own handling takes part: capitals, and the point
    // placed in a time. The old text is selected first and so replaced.
    void type(const char *edit, const QString &text)
    {
        auto *e = child<QLineEdit>(edit);
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    void search(const QString &text)
    {
        // Setting the text alone does not search; the action does, and it moves the current
        // template.
        form->edSearch->setText(text);
        form->acnSearch->trigger();
    }
    // Rows inserted by addTemplate() are unknown to the open table, so it is read again before a
    // search can find them. The form is hidden meanwhile and shows the new rows when it returns.
    void reshow()
    {
        form->hide();
        templates()->refresh();
        form->show();
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        QVERIFY(mod.open(kDb, "[FEED]\nFEEDRSS=False\n"));
        // The datasets are opened before the form is built on them, and closed in
        // cleanupTestCase() after the form is deleted.
        mod->OpenDatasets();
        form = new TFrmModelli;
        registries::FrmModelli = form;
        form->show();
    }
    void cleanupTestCase()
    {
        delete form;
        mod->CloseDatasets();
        mod.reset();
    }
    void init()
    {
        messages.clear();
        answer = mbYes;
    }
    void cleanup()
    {
        // A test that stops half way can leave an edit or a cached change behind. Undoing it here
        // keeps it from being saved by the next test.
        if (templates()->isEditing() || templates()->updatesPending())
            form->sbundoClick();
    }

    // Nuovo: "False" in bolla, the box unticked; ticking writes "TRUE", unticking "FALSE"; Salva
    // stores the leg from the radio buttons and what was typed, in capitals.
    void newTemplate()
    {
        // The button is set before Nuovo so that the check below can show that a new template does
        // not reset it.
        form->rdiRitorno->setChecked(true);
        form->sbNew->click();
        QCOMPARE(templates()->state(), DsState::Insert);
        QVERIFY(form->grpModifica->isEnabled());
        QCOMPARE(templates()->value("bolla").toString(), QString("False"));
        auto *bolla = child<QCheckBox>("chkbolla");
        QVERIFY(!bolla->isChecked());
        QVERIFY(form->rdiRitorno->isChecked()); // as the template shown before
        // Three clicks take the field through TRUE, FALSE and TRUE again, so TRUE is what must be
        // found in the saved row.
        bolla->click();
        QCOMPARE(templates()->value("bolla").toString(), QString("TRUE"));
        bolla->click();
        QCOMPARE(templates()->value("bolla").toString(), QString("FALSE"));
        bolla->click();
        type("IDENTIFICATIVO", "dialisi verdi");
        type("NOMEECOGNOME", "verdi anna");
        type("km", "12");
        // Typed with a decimal comma, stored as 30.5. The time typed below without a separator,
        // 0730, is stored as 07.30.
        type("costo", "30,5");
        type("ora_serv", "0730");
        form->rdiAndata->setChecked(true);
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        // Joins the stored columns into one text to compare. CONCAT_WS leaves out nulls, so a
        // field that was not saved makes the text shorter and the check fail.
        QCOMPARE(scalar("SELECT CONCAT_WS('|', identificativo, viaggio, nominativo, km, costo, ora_serv, bolla) FROM modelli "
                        "WHERE identificativo = 'DIALISI VERDI'")
                     .toString(),
                 QString("DIALISI VERDI|ANDATA|VERDI ANNA|12|30.5|07.30|TRUE"));
        QVERIFY(!form->grpModifica->isEnabled());
        // The counter on the form must include the row just saved, so it is compared with a count
        // made by the server.
        QCOMPARE(form->tot->text(), scalar("SELECT COUNT(*) FROM modelli").toString());
    }

    // Only exactly "ANDATA" shows Andata; saved through Modifica and Salva any other gets "RITORNO".
    void legOfTheJourney_data()
    {
        // The column holds SQL text, quotes included, which lets one row store a real null beside
        // the one with an empty string.
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("outward");
        QTest::newRow("ANDATA") << "'ANDATA'" << true;
        QTest::newRow("RITORNO") << "'RITORNO'" << false;
        QTest::newRow("empty") << "''" << false;
        QTest::newRow("null") << "NULL" << false;
        QTest::newRow("lower case") << "'andata'" << false;
        QTest::newRow("other") << "'A/R'" << false;
    }
    void legOfTheJourney()
    {
        QFETCH(QString, stored);
        QFETCH(bool, outward);
        // The name is built from the row's tag, so that "lower case" searches for "VIAGGIO LOWER
        // CASE" and does not meet another row's template.
        const QString name = "VIAGGIO " + QString(QTest::currentDataTag()).toUpper();
        const int id = addTemplate(name, stored);
        reshow();
        (outward ? form->rdiRitorno : form->rdiAndata)->setChecked(true);
        // The radio button opposite to the expected one was set just before, so a search that
        // failed to update the buttons would be noticed.
        search(name);
        QCOMPARE(templates()->value("id").toInt(), id);
        QCOMPARE(form->rdiAndata->isChecked(), outward);
        form->sbEdit->click();
        form->sbsave->click();
        QVERIFY(messages.isEmpty());
        // Saving normalises the leg: the row stored as 'andata' shows Ritorno and comes back as
        // "RITORNO". BINARY returns the bytes as they are, so a difference in case counts.
        QCOMPARE(scalar(QString("SELECT BINARY viaggio FROM modelli WHERE id = %1").arg(id)).toString(),
                 QString(outward ? "ANDATA" : "RITORNO"));
    }

    // The picker fills the departure (town cut to its width) or the destination; Annulla changes nothing.
    void hospitalPicker()
    {
        addTemplate("OSPEDALI", "'ANDATA'");
        reshow();
        search("OSPEDALI");
        form->sbEdit->click();
        // Sets up the answer to a dialog that is not open yet, so it must be called before the
        // button is clicked. The name and the choice are copied, as the handler runs after this
        // function has returned.
        auto pick = [](const QString &hospital, bool ok) {
            testdb::whenModal<reg::TFrmOspedali>([hospital, ok](reg::TFrmOspedali *dlg) {
                testdb::choose(dlg->OspedaleList, hospital);
                (ok ? dlg->btnSi : dlg->btnNo)->click();
            });
        };
        pick("H. MADONNA DELLE GRAZIE", true);
        child<QToolButton>("btnOspedaliFrom")->click();
        QCOMPARE(templates()->value("luogo").toString(), QString("H. MADONNA DELLE GRAZIE"));
        // These 20 characters are what is kept of the town. The shorter "CASTELFERRO (LZ)" below,
        // at 16, arrives whole with its suffix.
        QCOMPARE(templates()->value("luogo_citta").toString(), QString("SAN QUIRICO DI VALLE"));
        pick("POLICLINICO UNIVERSITARIO", false);
        child<QToolButton>("btnOspedaliTo")->click();
        // The dialog was left with the No button after a hospital had been chosen in it, so the
        // choice itself must not write to the template.
        QVERIFY(templates()->value("destinaz").isNull());
        pick("POLICLINICO UNIVERSITARIO", true);
        child<QToolButton>("btnOspedaliTo")->click();
        QCOMPARE(child<QLineEdit>("DESTINAZ")->text(), QString("POLICLINICO UNIVERSITARIO"));
        QCOMPARE(child<QLineEdit>("DESTINAZ_CITTA")->text(), QString("CASTELFERRO (LZ)"));
        form->sbsave->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(scalar("SELECT CONCAT_WS('|', luogo, luogo_citta, destinaz, destinaz_citta) FROM modelli WHERE "
                        "identificativo = 'OSPEDALI'")
                     .toString(),
                 QString("H. MADONNA DELLE GRAZIE|SAN QUIRICO DI VALLE|POLICLINICO UNIVERSITARIO|CASTELFERRO (LZ)"));
    }

    // Only the search button searches, by the leading part of the name in any case.
    void searchByButtonOnly()
    {
        const int first = addTemplate("CERCA PRIMO", "'ANDATA'");
        addTemplate("CERCA SECONDO", "'ANDATA'");
        reshow();
        templates()->first();
        // Remembers the template shown, so the Return key can be proved to leave it where it is.
        const QVariant before = templates()->value("id");
        form->edSearch->setText("cerca");
        QTest::keyClick(form->edSearch, Qt::Key_Return);
        QCOMPARE(templates()->value("id"), before);
        form->acnSearch->trigger();
        // Both names begin with CERCA, and the search stops on the first of them.
        QCOMPARE(templates()->value("id").toInt(), first);
        search("NESSUNO");
        // A search that finds nothing leaves the current template in place and raises no message.
        QCOMPARE(templates()->value("id").toInt(), first);
        QVERIFY(messages.isEmpty());
    }

    // The list is the registry: choosing another row during an edit posts the edit into the cache,
    // and the current template shows selected in the list.
    void listIsTheRegistry()
    {
        addTemplate("LISTA UNO", "'ANDATA'");
        addTemplate("LISTA DUE", "'ANDATA'");
        reshow();
        search("LISTA UNO");
        // The list and the table are expected to agree on the row number, which the next steps
        // rely on when they choose a row.
        QCOMPARE(form->DBGrid1->currentIndex().row(), templates()->currentIndex());
        form->sbEdit->click();
        type("MOTIVO", "cambiato");
        form->PAGESOCI->setCurrentWidget(form->tablista);
        QCOMPARE(templates()->state(), DsState::Edit); // leaving the details keeps the edit
        // LISTA DUE was inserted right after LISTA UNO, so it is expected one row further down.
        const int other = templates()->currentIndex() + 1;
        form->DBGrid1->selectRow(other);
        QCOMPARE(templates()->currentIndex(), other);
        QCOMPARE(templates()->state(), DsState::Browse);
        // Leaving the row ends the edit, but the change waits in the cache; the server does not
        // have it until Salva.
        QCOMPARE(templates()->pendingCount(), 1);
        QTest::keyClick(form->DBGrid1, Qt::Key_Return);
        QCOMPARE(form->PAGESOCI->currentWidget(), form->TabSoci);
        QCOMPARE(child<QLineEdit>("IDENTIFICATIVO")->text(), QString("LISTA DUE"));
        QVERIFY(!form->sbEdit->isEnabled()); // the waiting change is stored or dropped first
        QVERIFY(form->sbsave->isEnabled() && form->sbundo->isEnabled());
        // The notice names the template with the waiting change, LISTA UNO, while the details
        // already show LISTA DUE.
        QVERIFY(form->lblPending->text().contains("il modello \"LISTA UNO\""));
        // Salva stores the waiting change even though another template is the current one.
        form->sbsave->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(scalar("SELECT motivo FROM modelli WHERE identificativo = 'LISTA UNO'").toString(), QString("CAMBIATO"));
    }

    // A waiting change of a template above the one shown is dropped by Salva, as another
    // workstation deleted that template: the form and its list stay on the template shown.
    void changeDroppedAboveKeepsTheTemplate()
    {
        // Inserted in this order so that one template lies above the one shown and one below it. A
        // wrong shift after the deletion would then land on SOTTO.
        const int above = addTemplate("SOPRA", "'ANDATA'");
        const int here = addTemplate("QUI", "'ANDATA'");
        addTemplate("SOTTO", "'ANDATA'");
        reshow();
        search("SOPRA");
        form->sbEdit->click();
        type("MOTIVO", "visita");
        search("QUI"); // the move posts the change into the cache
        QCOMPARE(templates()->pendingCount(), 1);
        // The helper meant for reading runs a DELETE here, on the test's connection, so the
        // program learns of it when it tries to save.
        scalar(QString("DELETE FROM modelli WHERE id = %1").arg(above)); // the other workstation

        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString::fromUtf8("Un'altra postazione ha eliminato il modello \"SOPRA\": la modifica "
                                                     "fatta qui non è stata registrata."));
        QCOMPARE(templates()->pendingCount(), 0);
        // With SOPRA gone the rows below move up by one, so the id is compared and not the
        // position.
        QCOMPARE(templates()->value("id").toInt(), here);
        QCOMPARE(child<QLineEdit>("IDENTIFICATIVO")->text(), QString("QUI"));
        QCOMPARE(form->DBGrid1->currentIndex().row(), templates()->currentIndex());
        messages.clear();
        form->sbEdit->click();
        type("MOTIVO", "dialisi");
        // A second edit and save show that the form still writes to QUI and not to a neighbour
        // that took over its old row number.
        form->sbsave->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(scalar(QString("SELECT motivo FROM modelli WHERE id = %1").arg(here)).toString(), QString("DIALISI"));
    }

    // The close box or Escape during an edit keep the window open as it is, with the program's
    // warning; the template typed is then stored by Salva, and the window closes.
    void closedWhileEditing()
    {
        form->sbNew->click();
        type("IDENTIFICATIVO", "LASCIATO APERTO");
        // The same edit goes through both attempts, so the second also shows that the first
        // refusal left it as it was.
        for (bool byEscape : {false, true}) {
            messages.clear();
            if (byEscape)
                testdb::pressKey(form, Qt::Key_Escape);
            else
                form->close();
            QVERIFY(form->isVisible());
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, QString("Modifiche in corso. Salvare o annullare prima di chiudere"));
        }
        // The refused closes must neither post nor cancel, so the new template is still in the
        // insert state with its text.
        QCOMPARE(templates()->state(), DsState::Insert);
        QCOMPARE(child<QLineEdit>("IDENTIFICATIVO")->text(), QString("LASCIATO APERTO"));
        messages.clear();
        form->sbsave->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(scalar("SELECT COUNT(*) FROM modelli WHERE identificativo = 'LASCIATO APERTO'").toInt(), 1);
        form->close();
        QVERIFY(!form->isVisible());
        QVERIFY(messages.isEmpty());
        // The tests after this one use the same form, so it is shown again.
        form->show();
    }

    // A save refused by the server keeps the change; Modifica then Salva writes it once.
    void failedSaveKeptAndRetried()
    {
        form->sbNew->click();
        type("IDENTIFICATIVO", "RIPROVA");
        // The trigger makes the server reject any insert into this table with a known text, which
        // must reach the details of the error dialog.
        admin("CREATE TRIGGER refuse_tpl BEFORE INSERT ON modelli FOR EACH ROW "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'modello rifiutato';");
        QString details;
        // Prepared before Salva is clicked, since the error dialog is modal and has to be read and
        // closed from inside.
        testdb::whenModal<frame::TFrmException>([&details](frame::TFrmException *dlg) {
            details = dlg->DetailsMemo->toPlainText();
            dlg->close();
        });
        form->sbsave->click();
        QCOMPARE(details, QString("modello rifiutato"));
        // The row has left the insert state and waits in the cache, so what was typed is not lost
        // when the server refuses it.
        QCOMPARE(templates()->state(), DsState::Browse);
        QCOMPARE(templates()->pendingCount(), 1);
        // While a change waits it can be saved or undone, but a new template cannot be started.
        QVERIFY(form->sbsave->isEnabled() && form->sbundo->isEnabled() && !form->sbNew->isEnabled());
        admin("DROP TRIGGER refuse_tpl;");
        // With the trigger gone, Salva alone sends the cached row again. The count of 1 shows it
        // was stored, and not twice.
        form->sbsave->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(scalar("SELECT COUNT(*) FROM modelli WHERE identificativo = 'RIPROVA'").toInt(), 1);
    }

    // A template saved here is offered by a transport frame and copied into the new service.
    void usedByATransportFrame()
    {
        form->sbNew->click();
        type("IDENTIFICATIVO", "TRASFERIMENTO ROSSI");
        type("MOTIVO", "visita");
        type("LUOGO", "VIA ROMA 1");
        type("LUOGO_CITTA", "LORMEZZO");
        type("DESTINAZ", "H. CIVILE SAN GIORGIO");
        type("DESTINAZ_CITTA", "VALDORNA (LZ)");
        type("km", "18");
        type("ora_serv", "0915");
        // The client is the first one listed, whatever it is, and its name is kept to compare with
        // the new service.
        testdb::choose(child<QComboBox>("RICHIEDENTE"), child<QComboBox>("RICHIEDENTE")->itemText(0));
        const QString client = child<QComboBox>("RICHIEDENTE")->itemText(0);
        form->rdiAndata->setChecked(true);
        form->sbsave->click();
        QVERIFY(messages.isEmpty());

        QWidget owner;
        auto *dm = new reg::TdmdServizi(&owner);
        dm->OpenDatasets();
        dm->TblServizi->append();
        dm->TblServizi->setValue("num", 1);
        // locate() moves the table to type 5, and the next line reads the type's name from that
        // row. The frame is then created for the same number.
        QVERIFY(dm->TblTipo_serv->locate("cod", 5));
        dm->TblServizi->setValue("tipo", dm->TblTipo_serv->value("tiposerv"));
        QWidget *frame = reg::createServiceFrame(5, &owner, dm);
        owner.show();
        auto *box = frame->findChild<QComboBox *>("MODELLO");
        QVERIFY(box);
        // The list shows the name and the leg joined by " - ", so the leg chosen above is part of
        // the text searched for.
        const int i = box->findText("TRASFERIMENTO ROSSI - ANDATA");
        QVERIFY2(i >= 0, "the new template is offered");
        box->setCurrentIndex(i);
        // Setting the index from code does not emit activated(), which Qt keeps for a choice made
        // by the user. It is emitted by hand so that the template is copied.
        emit box->activated(i);
        QCOMPARE(dm->TblServizi->value("motivo").toString(), QString("VISITA"));
        QCOMPARE(dm->TblServizi->value("destinaz").toString(), QString("H. CIVILE SAN GIORGIO"));
        QCOMPARE(dm->TblServizi->value("km").toInt(), 18);
        QCOMPARE(dm->TblServizi->value("ora_serv").toString(), QString("09.15"));
        // Both sides are trimmed, so spaces around the client's name do not matter.
        QCOMPARE(dm->TblServizi->value("cliente").toString().trimmed(), client.trimmed());
        // The frame works on the data module, so it goes first. The service appended for the test
        // is then cancelled, leaving nothing stored, before the datasets close.
        delete frame;
        dm->TblServizi->cancel();
        dm->CloseDatasets();
    }

    // "Gestione Modelli" shows this same form modally, no password asked.
    void shownByTheMainWindow()
    {
        frame::TFrmAuto w;
        // The form is hidden because the main window has to show it again itself, this time as a
        // modal dialog.
        form->hide();
        bool seen = false;
        // Comparing the pointers shows that the action uses the existing form and does not build
        // another. The exit button then closes it, so that trigger() can return.
        testdb::whenModal<TFrmModelli>([&seen](TFrmModelli *dlg) {
            seen = dlg == registries::FrmModelli && dlg->windowTitle() == "Gestione Modelli";
            dlg->sbExit->click();
        });
        w.acnModelli->trigger();
        QVERIFY(seen);
        QVERIFY(messages.isEmpty());
        QVERIFY(!mod->tblCliente->isActive()); // closed with the form
    }
};

QTEST_MAIN(TstModelli)
#include "tst_modelli.moc"
