// The staff registry's own behaviour: defaults, the sex radio buttons, refused and failed saves,
// what another workstation changed meanwhile, the columns without a control, the list by name.
#include "StaffKit.h"

#include "frame/UntException.h"
#include "frame/UntPassword.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dialogs.h"
#include "platform/WindowedGrid.h"
#include "platform/WindowedModel.h"
#include "registries/UntGestionePersonale.h"

#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using registries::TFrmInsertVol;

namespace {
const QString kDb = QStringLiteral("tst_staff");

QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }
void admin(const QString &sql) { testdb::adminSql(kDb, sql); }

// A person with the required columns; `sesso` as SQL (a quoted text or NULL).
int addPerson(const QString &name, const QString &sessoSql = QStringLiteral("'M'"))
{
    return kit::addPerson(kDb, name, sessoSql);
}
} // namespace

class TstStaff : public kit::StaffForm {
    Q_OBJECT
public:
    TstStaff() : StaffForm(kDb) {}

private:
    QString errorText; // the text of the last error dialog

    template <class W> W *child(const char *name) const { return testdb::childOf<W>(&*form, name); }
    void type(const char *edit, const QString &text)
    {
        auto *e = child<QLineEdit>(edit);
        e->setFocus();
        e->selectAll();
        if (text.isEmpty())
            QTest::keyClick(e, Qt::Key_Delete);
        else
            QTest::keyClicks(e, text);
    }
    // Clicks Salva expecting the error dialog; gives its details.
    QString saveExpectingError()
    {
        auto details = std::make_shared<QString>();
        testdb::whenModal<frame::TFrmException>(
            [details, this](frame::TFrmException *dlg) {
                *details = dlg->DetailsMemo->toPlainText();
                errorText = dlg->TextLabel->toPlainText();
                dlg->close();
            },
            3000);
        form->sbsave->click();
        return *details;
    }

private slots:
    void initTestCase() { QVERIFY(openModule()); }
    void cleanupTestCase() { closeModule(); }
    void init() { resetAnswers(); }
    void cleanup() { undoPending(); }

    // Nuovo: the six defaults, the lookups empty, the sex as the person shown before.
    void newPersonDefaults()
    {
        addPerson("ROSSA ANNA", "'F'");
        reshow();
        search("ROSSA");
        QVERIFY(form->F->isChecked());
        form->sbNew->click();
        QCOMPARE(staff()->state(), DsState::Insert);
        QCOMPARE(staff()->value("servizio").toInt(), 1);
        QCOMPARE(staff()->value("aspett").toInt(), 0);
        QCOMPARE(staff()->value("dimiss").toInt(), 0);
        QCOMPARE(staff()->value("serv_int").toInt(), 1);
        QCOMPARE(staff()->value("indisposto").toInt(), 0);
        QCOMPARE(staff()->value("patente").toString(), QString("0"));
        QVERIFY(child<QCheckBox>("DBCheckBox1")->isChecked());
        QVERIFY(!child<QCheckBox>("DBCheckBox2")->isChecked());
        QVERIFY(!child<QCheckBox>("DBCheckBox3")->isChecked());
        QVERIFY(child<QCheckBox>("DBCheckBox4")->isChecked());
        QVERIFY(!child<QCheckBox>("DBCheckBox5")->isChecked());
        QVERIFY(!child<QCheckBox>("patente")->isChecked());
        for (const char *lookup : {"cbxInstructionLevel", "cxbPosizione", "cxbGrado", "DBLookupComboBox2", "DBLookupComboBox3"})
            QVERIFY2(child<QComboBox>(lookup)->currentIndex() < 0, lookup);
        QVERIFY(form->F->isChecked()); // as the person shown before
        QVERIFY(child<QLineEdit>("COGNOME")->text().isEmpty());

        // Every control writes its column; the new person is stored with all of them.
        type("COGNOME", "gialli marco");
        form->M->setChecked(true);
        type("RESIDENZA", "via roma 1");
        type("NATOIL", "02031980");
        testdb::choose(child<QComboBox>("cbxInstructionLevel"), "LICENZA MEDIA");
        child<QCheckBox>("patente")->click();
        type("tessera", "123");
        testdb::choose(child<QComboBox>("cxbPosizione"), "DIPENDENTE");
        testdb::choose(child<QComboBox>("cxbGrado"), "AUTISTA");
        testdb::choose(child<QComboBox>("DBLookupComboBox2"), "MARTEDI");
        testdb::choose(child<QComboBox>("DBLookupComboBox3"), "DOMENICA 1");
        child<QPlainTextEdit>("DBMemo1")->setPlainText("Corso BLSD 2020");
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar("SELECT CONCAT_WS('|', cognome, sesso, residenza, nato_il, studio, patente, tessera, id_posizione, "
                        "grado, sq_fer, sq_fes, note, servizio, aspett, dimiss, serv_int, indisposto) FROM gestvol "
                        "WHERE cognome LIKE 'GIALLI%'")
                     .toString(),
                 QString("GIALLI MARCO|M|VIA ROMA 1|1980-03-02|LICENZA MEDIA|1|123|2|AU|MA|D1|Corso BLSD 2020|1|0|0|1|0"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol WHERE foto IS NULL AND nome IS NULL AND all_ac IS NULL").toInt(), 2);
    }

    // `sesso` exactly "M" shows M; anything else shows F, and Modifica then Salva stores "F".
    void sexReading_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("showsM");
        QTest::addColumn<QString>("saved");
        QTest::newRow("M") << "'M'" << true << "M";
        QTest::newRow("F") << "'F'" << false << "F";
        QTest::newRow("empty") << "''" << false << "F";
        QTest::newRow("other") << "'X'" << false << "F";
        QTest::newRow("lower m") << "'m'" << false << "F";
    }
    void sexReading()
    {
        QFETCH(QString, stored);
        QFETCH(bool, showsM);
        QFETCH(QString, saved);
        const QString name = "SESSO " + QString(QTest::currentDataTag()).toUpper();
        const int id = addPerson(name, stored);
        // The radio buttons start the other way round, so that showing the person must set them.
        (showsM ? form->F : form->M)->setChecked(true);
        search(name);
        QCOMPARE(staff()->value("id").toInt(), id);
        QCOMPARE(form->M->isChecked(), showsM);
        QCOMPARE(form->F->isChecked(), !showsM);
        form->sbEdit->click();
        form->sbsave->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(scalar(QString("SELECT BINARY sesso FROM gestvol WHERE id = %1").arg(id)).toString(), saved);
    }

    // A date that does not convert is refused with the data layer's message when the edit is
    // left, and the edit keeps the focus.
    void badDateKeepsTheFocus()
    {
        search("GIALLI");
        form->activateWindow();
        form->sbEdit->click();
        auto *date = child<QLineEdit>("NATOIL");
        date->setFocus();
        QTRY_VERIFY(date->hasFocus());
        date->selectAll();
        QTest::keyClicks(date, "31022000");
        child<QLineEdit>("RESIDENZA")->setFocus();
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString::fromUtf8("'31/02/2000' non è un valore valido per il campo 'Nato il'"));
        QTRY_VERIFY(date->hasFocus());
        QCOMPARE(staff()->value("nato_il").toDate(), QDate(1980, 3, 2));
    }

    // A new person without "Nominativo" or "Qualifica" is refused when posted, with the message
    // naming the column; nothing is written and the row stays in insert to be completed.
    void refusedSave()
    {
        const int before = scalar("SELECT COUNT(*) FROM gestvol").toInt();
        form->sbNew->click();
        testdb::choose(child<QComboBox>("cxbGrado"), "AUTISTA");
        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Il campo 'Nominativo' deve avere un valore"));
        QCOMPARE(staff()->state(), DsState::Insert);
        QCOMPARE(form->sbsave->isEnabled(), true);

        messages.clear();
        type("COGNOME", "SENZA QUALIFICA");
        staff()->setValue("grado", QVariant());
        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Il campo 'Qualifica' deve avere un valore"));
        QCOMPARE(staff()->state(), DsState::Insert);
        QVERIFY(!staff()->updatesPending());
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol").toInt(), before);
        QVERIFY(child<QWidget>("TabGen")->isEnabled()); // the operator can complete the row
    }

    // A save that the server refuses keeps the new person and says so in plain words, with Salva
    // and Annulla on and the person named as not yet stored. Nuovo stays off until it is stored
    // or dropped, so the person cannot be entered twice; Salva alone then stores it once.
    void failedSaveKeptThenRetriedStoresOnce()
    {
        form->sbNew->click();
        type("COGNOME", "NUOVO RIPROVA");
        testdb::choose(child<QComboBox>("cxbGrado"), "ALLIEVO");
        admin("CREATE TRIGGER refuse_staff BEFORE INSERT ON gestvol FOR EACH ROW "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'inserimento rifiutato';");
        QCOMPARE(saveExpectingError(), QString("inserimento rifiutato"));
        QCOMPARE(errorText, QString::fromUtf8("Salvataggio non riuscito: le modifiche non sono ancora registrate nel "
                                              "database, ma sono conservate.\nPremere Salva per riprovare, oppure "
                                              "Annulla per scartarle."));
        QCOMPARE(staff()->state(), DsState::Browse);
        QCOMPARE(staff()->pendingCount(), 1);
        QVERIFY(form->sbsave->isEnabled() && form->sbundo->isEnabled());
        QVERIFY(!form->sbNew->isEnabled() && !form->sbDel->isEnabled());
        QVERIFY(form->lblPending->isVisible());
        QVERIFY(form->lblPending->text().contains("la persona \"NUOVO RIPROVA\""));
        QVERIFY(!child<QWidget>("TabGen")->isEnabled());
        form->sbNew->click(); // off: the same person is not entered again
        QCOMPARE(staff()->state(), DsState::Browse);
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol WHERE cognome = 'NUOVO RIPROVA'").toInt(), 0);
        QVERIFY(staff()->value("id").isNull()); // no key kept from the undone insert

        admin("DROP TRIGGER refuse_staff;");
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(staff()->pendingCount(), 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol WHERE cognome = 'NUOVO RIPROVA'").toInt(), 1);
        QCOMPARE(staff()->value("id").toInt(), scalar("SELECT id FROM gestvol WHERE cognome = 'NUOVO RIPROVA'").toInt());
        QVERIFY(!form->lblPending->isVisible());
        QVERIFY(!form->sbsave->isEnabled() && form->sbNew->isEnabled());
        form->sbEdit->click();
        form->sbsave->click(); // nothing pending: nothing written twice
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol WHERE cognome = 'NUOVO RIPROVA'").toInt(), 1);
    }

    // Modifica starts from the person as stored now: what another workstation changed since the
    // person was shown is what the edit shows, and Salva keeps it. A person deleted there is not
    // edited: a warning says so and the form shows a stored person.
    void modifyReadsThePersonAgain()
    {
        const int id = addPerson("RILETTO");
        addPerson("DOPO RILETTO");
        search("RILETTO");
        QCOMPARE(staff()->value("id").toInt(), id);
        admin(QString("UPDATE gestvol SET profession = 'ASTRONAUTA', abitazione = 'VIA ALTROVE 3' WHERE id = %1;").arg(id));
        form->sbEdit->click();
        QCOMPARE(child<QLineEdit>("PROFESSIONE")->text(), QString("ASTRONAUTA"));
        QCOMPARE(child<QLineEdit>("ABITAZIONE")->text(), QString("VIA ALTROVE 3"));
        type("ABITAZIONE", "VIA TEST 1");
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT CONCAT(profession, '|', abitazione) FROM gestvol WHERE id = %1").arg(id)).toString(),
                 QString("ASTRONAUTA|VIA TEST 1"));

        admin(QString("DELETE FROM gestvol WHERE id = %1;").arg(id));
        form->sbEdit->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].text, QString::fromUtf8("Un'altra postazione ha eliminato la persona \"RILETTO\", che non si "
                                                     "può quindi modificare."));
        QCOMPARE(staff()->state(), DsState::Browse);
        QVERIFY(!child<QWidget>("TabGen")->isEnabled());
        QVERIFY(staff()->value("id").toInt() != id);
        QVERIFY(child<QLineEdit>("COGNOME")->text() != "RILETTO");
    }

    // Another workstation changed the person meanwhile: the row is found by its key alone, so
    // the last write wins for the columns changed here and the others keep the other's values.
    void lastWriteWins()
    {
        const int id = addPerson("CONCORRENTE");
        search("CONCORRENTE");
        QCOMPARE(staff()->value("id").toInt(), id);
        admin(QString("UPDATE gestvol SET cognome = 'CONCORRENTE ALTROVE', dae = 'D-99' WHERE id = %1;").arg(id));
        form->sbEdit->click();
        type("COGNOME", "CONCORRENTE QUI");
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT CONCAT(cognome, '|', dae) FROM gestvol WHERE id = %1").arg(id)).toString(),
                 QString("CONCORRENTE QUI|D-99"));
    }

    // Another workstation deletes a person while it is changed here: Salva says so in plain words
    // (no error dialog) and drops that change; every later Salva works, for anyone.
    void personDeletedElsewhere()
    {
        const int gone = addPerson("ELIMINATO ALTROVE");
        const int kept = addPerson("RESTA QUI");
        reshow();
        search("ELIMINATO ALTROVE");
        QCOMPARE(staff()->value("id").toInt(), gone);
        form->sbEdit->click();
        type("RESIDENZA", "VIA PERSA 9");
        const auto dialog = testdb::watchErrorDialog();
        admin(QString("DELETE FROM gestvol WHERE id = %1;").arg(gone));

        form->sbsave->click();
        QVERIFY(!*dialog);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].text, QString::fromUtf8("Un'altra postazione ha eliminato la persona \"ELIMINATO ALTROVE\": la "
                                                     "modifica fatta qui non è stata registrata."));
        QCOMPARE(staff()->state(), DsState::Browse);
        QCOMPARE(staff()->pendingCount(), 0);
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM gestvol WHERE id = %1").arg(gone)).toInt(), 0);
        QCOMPARE(scalar(QString("SELECT IFNULL(residenza, '') FROM gestvol WHERE id = %1").arg(kept)).toString(), QString());
        QVERIFY(!staff()->locate("id", gone, LocateOptions{false, false}));

        messages.clear();
        search("RESTA QUI");
        QCOMPARE(staff()->value("id").toInt(), kept);
        form->sbEdit->click();
        type("COGNOME", "RESTA ANCORA");
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT cognome FROM gestvol WHERE id = %1").arg(kept)).toString(), QString("RESTA ANCORA"));
    }

    // The photo and the other columns without a control keep their stored values.
    void columnsWithoutControlKept()
    {
        const int id = addPerson("CON FOTO");
        admin(QString("UPDATE gestvol SET foto = CONCAT(UNHEX('FFD8FF00'), REPEAT(UNHEX('00FF7F'), 5000)), nome = 'MARIO', "
                      "all_ac = 1, all_pat = 2, all_cf = 3, all_ci = 4 WHERE id = %1;")
                  .arg(id));
        const QString sums = "SELECT CONCAT(MD5(foto), LENGTH(foto), nome, all_ac, all_pat, all_cf, all_ci) FROM gestvol WHERE id = %1";
        const QString before = scalar(sums.arg(id)).toString();
        search("CON FOTO");
        form->sbEdit->click();
        type("RESIDENZA", "VIA DEI MILLE 3");
        form->sbsave->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(scalar(QString("SELECT residenza FROM gestvol WHERE id = %1").arg(id)).toString(), QString("VIA DEI MILLE 3"));
        QCOMPARE(scalar(sums.arg(id)).toString(), before);
    }

    // The list shows every person by name (ties by key, empty names first), read in pages both
    // ways; choosing a row shows that person, wherever the registry's window was.
    void listByNameInWindows()
    {
        QStringList values;
        for (int i = 0; i < 260; ++i)
            values << QString("('P%1 %2', 'SO', 'M', 1, 0, 0)").arg((i * 7919) % 97, 2, 10, QChar('0')).arg(i % 3);
        admin("INSERT INTO gestvol (cognome, grado, sesso, servizio, aspett, dimiss) VALUES " + values.join(',') + ";"
              "INSERT INTO gestvol (cognome, grado, sesso, servizio, aspett, dimiss) VALUES (NULL, 'SO', 'M', 1, 0, 0);");
        reshow();
        WindowedModel *m = form->listModel();
        const int n = scalar("SELECT COUNT(*) FROM gestvol").toInt();
        QCOMPARE(m->rowCount(), n);
        QCOMPARE(form->tot->text(), QString::number(n)); // counted again at each showing
        const QString expected = scalar("SELECT GROUP_CONCAT(id ORDER BY cognome, id SEPARATOR ',') FROM gestvol").toString();
        auto shown = [&](bool backwards) {
            QStringList ids;
            for (int i = 0; i < n; ++i)
                ids << m->index(backwards ? n - 1 - i : i, 0).data().toString();
            if (backwards)
                std::reverse(ids.begin(), ids.end());
            return ids.join(',');
        };
        QCOMPARE(shown(false), expected);
        m->refresh();
        QCOMPARE(shown(true), expected);

        // Choose the 200th person by name: the registry shows exactly that person.
        const QString id200 = expected.section(',', 199, 199);
        form->PAGESOCI->setCurrentWidget(form->tablista);
        auto *grid = qobject_cast<WindowedGrid *>(form->DBGrid1);
        QVERIFY(grid);
        // The grid holds the rows on screen; its bar spans every person.
        QCOMPARE(grid->totalRows(), n);
        QCOMPARE(grid->verticalScrollBar()->maximum(), n - grid->visibleRows());
        grid->setCurrentRow(199, 2);
        QCOMPARE(grid->currentRow(), 199);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->currentIndex()).center());
        QCOMPARE(staff()->value("id").toString(), id200);
        QCOMPARE(child<QLineEdit>("COGNOME")->text(), m->index(199, 2).data().toString());
    }

    // Another workstation's additions and deletions are counted at the next showing (the open
    // list keeps its rows and position) and listed in name order when the list is read again.
    void countFollowsOtherWorkstations()
    {
        reshow();
        WindowedModel *m = form->listModel();
        const int before = m->rowCount();
        const QString firstShown = m->index(0, 0).data().toString();

        const int added = addPerson("AAA AGGIUNTO ALTROVE");
        addPerson("ZZZ AGGIUNTO ALTROVE");
        const int removed = addPerson("ZZZ TOLTO ALTROVE");
        admin(QString("DELETE FROM gestvol WHERE id = %1;").arg(removed));
        const int n = scalar("SELECT COUNT(*) FROM gestvol").toInt();
        QCOMPARE(n, before + 2);

        form->hide();
        form->show(); // the list stays open
        QCOMPARE(form->tot->text(), QString::number(n));
        QCOMPARE(m->rowCount(), before);
        QCOMPARE(m->index(0, 0).data().toString(), firstShown);

        reshow(); // the list read again
        QCOMPARE(m->rowCount(), n);
        QCOMPARE(form->tot->text(), QString::number(n));
        const QString byName = scalar("SELECT GROUP_CONCAT(id ORDER BY cognome, id SEPARATOR ',') FROM gestvol").toString();
        QStringList ids;
        for (int i = 0; i < n; ++i)
            ids << m->index(i, 0).data().toString();
        QCOMPARE(ids.join(','), byName);
        const int at = ids.indexOf(QString::number(added));
        QVERIFY(at >= 0);
        QCOMPARE(m->index(at, 2).data().toString(), QString("AAA AGGIUNTO ALTROVE"));
        QVERIFY(!ids.contains(QString::number(removed)));
    }

    // Whatever changed the staff between two showings, the list spans exactly the people stored,
    // in name order, and the total says as many: the count follows the log of staff changes
    // where it can, and counts the staff where the log cannot tell. A person added at another
    // workstation after that is counted too (the count's place in the log is right).
    void countMatchesTheStaffStored_data()
    {
        QTest::addColumn<QString>("administrator"); // as the server's administrator after a showing
        QTest::addColumn<QString>("other");         // then at another workstation, one statement a line
        const QString add = "INSERT INTO gestvol (cognome, grado, sesso, servizio, aspett, dimiss) VALUES ('CONTO %1', "
                            "'SO', 'M', 1, 0, 0)";
        const QString newest = "(SELECT n FROM (SELECT MAX(numero) AS n FROM gestvol_registro) m)";
        QTest::newRow("added, deleted, renamed")
            << "" << add.arg("UNO") + "\n" + add.arg("DUE") + "\n" + add.arg("TRE") + "\n"
                         + "DELETE FROM gestvol WHERE cognome = 'CONTO DUE'\n"
                         + "UPDATE gestvol SET cognome = 'CONTO QUATTRO' WHERE cognome = 'CONTO UNO'";
        QTest::newRow("a key changed") << add.arg("CHIAVE") + ";"
                                       << "UPDATE gestvol SET id = id + 100000 WHERE cognome = 'CONTO CHIAVE'";
        QTest::newRow("the person of the highest key deleted") << "" << "DELETE FROM gestvol WHERE cognome = 'CONTO ULTIMO'";
        QTest::newRow("more changes than followed")
            << "" << "INSERT INTO gestvol (cognome, grado, sesso, servizio, aspett, dimiss) SELECT CONCAT('CONTO ', seq), "
                     "'SO', 'M', 1, 0, 0 FROM seq_1_to_700\nDELETE FROM gestvol WHERE cognome LIKE 'CONTO 1%'";
        QTest::newRow("a change rolled back")
            << "START TRANSACTION; " + add.arg("MAI") + "; ROLLBACK;" << add.arg("UNO");
        QTest::newRow("log emptied") << add.arg("UNO") + "; DELETE FROM gestvol_registro;" << add.arg("DUE");
        QTest::newRow("log numbering gone back")
            << "DELETE FROM gestvol_registro WHERE numero = " + newest + "; ALTER TABLE gestvol_registro AUTO_INCREMENT = 1;"
            << add.arg("UNO");
        QTest::newRow("a new instance of the log")
            << add.arg("UNO") + "; UPDATE gestvol_istanza SET istanza = UUID();" << add.arg("DUE");
        // TRUNCATE fires no trigger and numbers the people from 1 again.
        QTest::newRow("staff emptied without the triggers")
            << "CREATE TABLE copia_staff AS SELECT * FROM gestvol; TRUNCATE gestvol;" << add.arg("UNO") + "\n" + add.arg("DUE");
    }
    void countMatchesTheStaffStored()
    {
        QFETCH(QString, administrator);
        QFETCH(QString, other);
        WindowedModel *m = form->listModel();
        auto stored = [] { return scalar("SELECT COUNT(*) FROM gestvol").toInt(); };
        auto check = [&] {
            const int n = stored();
            QCOMPARE(form->tot->text(), QString::number(n));
            QCOMPARE(m->rowCount(), n);
            const QString byName = scalar("SELECT GROUP_CONCAT(id ORDER BY cognome, id SEPARATOR ',') FROM gestvol").toString();
            QCOMPARE(n > 0 ? m->index(n - 1, 0).data().toString() : QString(), byName.section(',', -1));
            QCOMPARE(n > 0 ? m->index(0, 0).data().toString() : QString(), byName.section(',', 0, 0));
        };
        auto workstation = testdb::connect(kDb, "ALTRA");
        addPerson("CONTO ULTIMO"); // the highest key when the list is shown
        reshow();
        check();
        if (QTest::currentTestFailed())
            return;
        if (!administrator.isEmpty())
            admin(administrator);
        for (const QString &sql : other.split('\n'))
            workstation->execute(sql);

        form->hide();
        form->show(); // the list stays open, the total is the stored one
        QCOMPARE(form->tot->text(), QString::number(stored()));
        reshow();
        check();
        if (QTest::currentTestFailed())
            return;
        workstation->execute("INSERT INTO gestvol (cognome, grado, sesso, servizio, aspett, dimiss) VALUES "
                             "('CONTO DOPO', 'SO', 'M', 1, 0, 0)");
        reshow();
        check();
        if (QTest::currentTestFailed())
            return;

        if (scalar("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE() AND "
                   "TABLE_NAME = 'copia_staff'")
                .toInt())
            admin("DELETE FROM gestvol; INSERT INTO gestvol SELECT * FROM copia_staff; DROP TABLE copia_staff;");
        admin("DELETE FROM gestvol WHERE cognome LIKE 'CONTO %';");
        reshow();
        check();
    }

    // A person added at another workstation in a transaction still open while a third one adds
    // another: the showings in between count only the one committed, whether the count followed
    // the log or counted the staff (a new instance of the log); once the transaction commits, the
    // next showing counts both, and the third one's next addition too.
    void changeCommittedLateCounted_data()
    {
        QTest::addColumn<bool>("countedWhole");
        QTest::newRow("count followed") << false;
        QTest::newRow("staff counted") << true;
    }
    void changeCommittedLateCounted()
    {
        QFETCH(bool, countedWhole);
        const QString add = "INSERT INTO gestvol (cognome, grado, sesso, servizio, aspett, dimiss) VALUES ('CONTO %1', "
                            "'SO', 'M', 1, 0, 0)";
        WindowedModel *m = form->listModel();
        reshow();
        const int before = m->rowCount();
        QCOMPARE(before, scalar("SELECT COUNT(*) FROM gestvol").toInt());
        auto slow = testdb::connect(kDb, "ALTRA");
        slow->startTransaction();
        slow->execute(add.arg("TARDI"));
        if (countedWhole)
            admin("UPDATE gestvol_istanza SET istanza = UUID();");
        auto third = testdb::connect(kDb, "TERZA");
        third->execute(add.arg("SUBITO"));
        reshow();
        QCOMPARE(m->rowCount(), before + 1);
        QCOMPARE(form->tot->text(), QString::number(before + 1));

        slow->commit();
        reshow();
        QCOMPARE(m->rowCount(), before + 2);
        QCOMPARE(form->tot->text(), QString::number(before + 2));
        third->execute(add.arg("ANCORA"));
        reshow();
        QCOMPARE(m->rowCount(), before + 3);
        QCOMPARE(form->tot->text(), QString::number(before + 3));
        admin("DELETE FROM gestvol WHERE cognome LIKE 'CONTO %';");
    }

    // With the registry's window far from its start, a search still shows the first match in
    // key order.
    void searchFindsFirstInKeyOrder()
    {
        const QString last = scalar("SELECT MAX(id) FROM gestvol WHERE cognome LIKE 'P4%'").toString();
        QVERIFY(staff()->locate("id", last.toInt()));
        search("p4");
        QCOMPARE(staff()->value("id").toString(), scalar("SELECT MIN(id) FROM gestvol WHERE cognome LIKE 'P4%'").toString());

        // A person stored elsewhere, far beyond the registry's window: found on the server and
        // shown; a name nobody has leaves the person shown.
        QVERIFY(staff()->locate("id", scalar("SELECT MIN(id) FROM gestvol").toInt()));
        const int far = addPerson("ZZ LONTANO");
        search("zz lont");
        QCOMPARE(staff()->value("id").toInt(), far);
        QCOMPARE(child<QLineEdit>("COGNOME")->text(), QString("ZZ LONTANO"));
        search("NESSUNO COSI");
        QCOMPARE(staff()->value("id").toInt(), far);
        QCOMPARE(child<QLineEdit>("COGNOME")->text(), QString("ZZ LONTANO"));
    }

    // The text typed is searched as it stands, found on the server beyond the registry's window:
    // quotes, a backslash, accented letters; "%" and "_" are no wildcards (a person before the
    // match would fit them); text that would be SQL finds nobody and changes nothing.
    void searchTakesTheTextAsTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("found"); // empty: the person shown stays
        QTest::newRow("quote, accent") << QString::fromUtf8("d'amico è") << QString::fromUtf8("D'AMICO È");
        QTest::newRow("percent") << "100% s" << "100% SICURO";
        QTest::newRow("underscore") << "A_B" << "A_B UNO";
        QTest::newRow("backslash") << "BARRA\\OB" << "BARRA\\OBLIQUA";
        QTest::newRow("text as SQL") << "' OR 1=1 -- " << "";
        QTest::newRow("quote and backslash as SQL") << "\\' OR cognome LIKE '%" << "";
    }
    void searchTakesTheTextAsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, found);
        // The decoys come first in key order: a wildcard would find them.
        for (const char *name : {"100X SICURO", "AXB UNO", "BARRAXOBLIQUA"})
            addPerson(name);
        admin(QString::fromUtf8("INSERT INTO gestvol (cognome, grado, sesso, servizio, aspett, dimiss) VALUES "
                                "('D''AMICO È', 'SO', 'M', 1, 0, 0), ('100% SICURO', 'SO', 'M', 1, 0, 0), "
                                "('A_B UNO', 'SO', 'M', 1, 0, 0), ('BARRA\\\\OBLIQUA', 'SO', 'M', 1, 0, 0);"));
        const int people = scalar("SELECT COUNT(*) FROM gestvol").toInt();
        staff()->first(); // the registry's first window: the people added are beyond it
        const int shown = staff()->value("id").toInt();
        search(typed);
        if (found.isEmpty()) {
            QCOMPARE(staff()->value("id").toInt(), shown);
        } else {
            QCOMPARE(child<QLineEdit>("COGNOME")->text(), found);
            const QString hex = QString::fromLatin1(found.toUtf8().toHex());
            QCOMPARE(staff()->value("id").toInt(), scalar(QString("SELECT id FROM gestvol WHERE cognome = _utf8mb4 X'%1'").arg(hex)).toInt());
        }
        QVERIFY(messages.isEmpty());
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol").toInt(), people);
        admin(QString::fromUtf8("DELETE FROM gestvol WHERE cognome IN ('100X SICURO', 'AXB UNO', 'BARRAXOBLIQUA', "
                                "'D''AMICO È', '100% SICURO', 'A_B UNO', 'BARRA\\\\OBLIQUA');"));
    }

    // "Gestione Personale" asks the GESTVOL password and then shows this form modally.
    // As the operator sees it at its first showing: each page in a picture (build/tests).
    void grabPages()
    {
        QTabWidget *pages = form->PageVol;
        QVERIFY(pages);
        reshow();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        for (int i = 0; i < pages->count(); ++i) {
            pages->setCurrentIndex(i);
            QVERIFY(form->grab().save(QCoreApplication::applicationDirPath() + QString("/tst_staff-page%1.png").arg(i)));
        }
        pages->setCurrentIndex(0);
    }

    void passwordOpensTheForm()
    {
        frame::TFrmAuto w;
        frame::FrmPassword = new frame::TFrmPassword;
        QStringList seen;
        auto answerPrompt = [&](const QString &typed) {
            auto polls = std::make_shared<int>(0);
            auto poll = std::make_shared<std::function<void()>>();
            *poll = [&seen, this, typed, polls, poll] {
                QWidget *modal = QApplication::activeModalWidget();
                if (modal == frame::FrmPassword) {
                    seen.append("password:" + mod->PasswordSection);
                    frame::FrmPassword->edPassword->setText(typed);
                    QTest::mouseClick(frame::FrmPassword->btnOk, Qt::LeftButton);
                    if (frame::FrmPassword->isVisible()) {
                        seen.append("refused");
                        QTest::mouseClick(frame::FrmPassword->btnCancel, Qt::LeftButton);
                        return;
                    }
                } else if (modal == form) {
                    seen.append("staff");
                    form->sbExit->click();
                    return;
                }
                if (++*polls < 200)
                    QTimer::singleShot(25, *poll);
                else
                    *poll = nullptr;
            };
            QTimer::singleShot(0, *poll);
        };
        form->hide();
        answerPrompt("sbagliata");
        w.acnVolunteerMgmt->trigger();
        QCOMPARE(seen, (QStringList{"password:GESTVOL", "refused"}));
        seen.clear();
        const QByteArray init = qgetenv("SIRPALO_INIT_PASSWORD");
        answerPrompt(init.isEmpty() ? QStringLiteral("sirpalo") : QString::fromUtf8(init));
        w.acnVolunteerMgmt->trigger();
        QCOMPARE(seen, (QStringList{"password:GESTVOL", "staff"}));
        QVERIFY(messages.isEmpty()); // no "not implemented" message any more
        QCOMPARE(form->windowTitle(), QString("Gestione PErsaonle"));
        delete frame::FrmPassword;
        frame::FrmPassword = nullptr;
    }
};

QTEST_MAIN(TstStaff)
#include "tst_staff.moc"
