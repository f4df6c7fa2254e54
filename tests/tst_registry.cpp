// The registry pattern through the staff registry: the toolbar's state table, the questions of
// Annulla and Elimina, the search, the list, and the cache written in one transaction.
#include "StaffKit.h"

#include "frame/UntException.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "platform/WindowedModel.h"
#include "registries/UntGestionePersonale.h"

#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using registries::TFrmInsertVol;

namespace {
const QString kDb = QStringLiteral("tst_registry");

QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }
void admin(const QString &sql) { testdb::adminSql(kDb, sql); }

void addPerson(const QString &name, const QString &grado = QStringLiteral("SO"), const QString &sesso = QStringLiteral("M"))
{
    admin(QString("INSERT INTO gestvol (cognome, grado, sesso, servizio, aspett, dimiss) VALUES ('%1', '%2', '%3', 1, 0, 0);")
              .arg(name, grado, sesso));
}
// The smallest registry a form can make of the pattern: the members' table, one edit, rows found
// by all their old values when a change is written.
class MinimalRegistry : public registries::RegistryForm {
public:
    MinimalRegistry() : RegistryForm(frame::ModServ->TblSoci, QStringLiteral("dtsSociList"), UpdateMode::WhereAll)
    {
        setCaptions(QStringLiteral("Gestione Soci"), QStringLiteral("SOCI"), QStringLiteral("Cerca :"));
        auto *box = new QWidget;
        auto *name = new QLineEdit(box);
        name->setObjectName(QStringLiteral("NOMINATIVO"));
        name->setProperty("dataSource", QStringLiteral("DsrSoci"));
        name->setProperty("dataField", QStringLiteral("NOMINATIVO"));
        setDetails(box, {box}, name);
        setSearchField(QStringLiteral("NOMINATIVO"));
        setRowName(QStringLiteral("il socio"), QStringLiteral("NOMINATIVO"));
    }
};
} // namespace

class TstRegistry : public kit::StaffForm {
    Q_OBJECT
public:
    TstRegistry() : StaffForm(kDb) {}

private:


    // The enabled state of Nuovo, Modifica, Elimina, Annulla, Salva and the exit button.
    QString toolbar() const
    {
        QString s;
        for (QToolButton *b : {form->sbNew, form->sbEdit, form->sbDel, form->sbundo, form->sbsave, form->sbExit})
            s += b->isEnabled() ? u'1' : u'0';
        return s;
    }
    static constexpr const char *kBrowse = "111001";
    static constexpr const char *kBrowseEmpty = "100001";
    static constexpr const char *kEditing = "000110";
    static constexpr const char *kWaiting = "000111";     // a change of another row waits
    static constexpr const char *kWaitingHere = "010111"; // the shown row's change waits

    void type(const QString &text)
    {
        auto *e = form->findChild<QLineEdit *>("COGNOME");
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    void pickGrado(const QString &text) { testdb::choose(form->findChild<QComboBox *>("cxbGrado"), text); }
    // Clicks a command that may show the error dialog; gives the dialog's details (empty when none).
    QString clickExpectingError(QToolButton *b)
    {
        auto details = std::make_shared<QString>();
        testdb::whenModal<frame::TFrmException>(
            [details](frame::TFrmException *dlg) {
                *details = dlg->TextLabel->toPlainText() + "|" + dlg->DetailsMemo->toPlainText();
                dlg->close();
            },
            3000);
        b->click();
        QTest::qWait(50);
        return *details;
    }
    QString shownName() const { return form->findChild<QLineEdit *>("COGNOME")->text(); }

private slots:
    void initTestCase()
    {
        QVERIFY(openModule());
        form->activateWindow();
    }
    void cleanupTestCase() { closeModule(); }
    void init() { resetAnswers(); }

    // An empty registry offers Nuovo only; the count reads 0; a double-click on the empty list
    // shows the details with nothing located.
    void emptyRegistry()
    {
        QCOMPARE(toolbar(), QString(kBrowseEmpty));
        QCOMPARE(form->tot->text(), QString("0"));
        QVERIFY(!form->findChild<QWidget *>("TabGen")->isEnabled());
        form->PAGESOCI->setCurrentWidget(form->tablista);
        QCOMPARE(form->DBGrid1->model()->rowCount(), 0);
        QTest::mouseDClick(form->DBGrid1->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
        QCOMPARE(form->PAGESOCI->currentWidget(), form->TabSoci);
        QCOMPARE(toolbar(), QString(kBrowseEmpty));
        QVERIFY(messages.isEmpty());
    }

    // Browsing keeps the details disabled, yet their values are drawn in the normal text colour.
    void browsedValuesReadAsNormalText()
    {
        auto *name = form->findChild<QLineEdit *>("COGNOME");
        QVERIFY(!name->isEnabled());
        const QPalette pal = name->palette();
        QCOMPARE(pal.color(QPalette::Disabled, QPalette::Text), pal.color(QPalette::Active, QPalette::Text));
        auto *label = form->findChild<QWidget *>("TabGen")->findChild<QLabel *>();
        QVERIFY(label);
        QCOMPARE(label->palette().color(QPalette::Disabled, QPalette::WindowText),
                 label->palette().color(QPalette::Active, QPalette::WindowText));
    }

    // Nuovo, then Annulla answered No keeps everything typed; Yes discards the row.
    void newThenUndo()
    {
        form->PAGESOCI->setCurrentWidget(form->tablista);
        form->sbNew->click();
        QCOMPARE(staff()->state(), DsState::Insert);
        QCOMPARE(toolbar(), QString(kEditing));
        QCOMPARE(form->PAGESOCI->currentWidget(), form->TabSoci);
        QCOMPARE(form->PageVol->currentIndex(), 0);
        QVERIFY(form->findChild<QWidget *>("TabGen")->isEnabled());
        QVERIFY(form->findChild<QWidget *>("TabNote")->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), form->findChild<QWidget *>("COGNOME"));
        type("ROSSI MARIO");

        answer = mbNo;
        form->sbundo->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Annullare le modifiche ?"));
        QCOMPARE(staff()->state(), DsState::Insert);
        QCOMPARE(shownName(), QString("ROSSI MARIO"));
        QCOMPARE(toolbar(), QString(kEditing));

        answer = mbYes;
        form->sbundo->click();
        QCOMPARE(staff()->state(), DsState::Browse);
        QVERIFY(!staff()->updatesPending());
        QCOMPARE(toolbar(), QString(kBrowseEmpty));
        QVERIFY(!form->findChild<QWidget *>("TabGen")->isEnabled());
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol").toInt(), 0);
    }

    // Salva writes the row; the count and the list follow at once.
    void newThenSave()
    {
        form->sbNew->click();
        type("VERDI ANNA");
        pickGrado("SOCCORRITORE");
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(staff()->state(), DsState::Browse);
        QVERIFY(!staff()->updatesPending());
        QCOMPARE(toolbar(), QString(kBrowse));
        QCOMPARE(form->tot->text(), QString("1"));
        QVERIFY(!form->findChild<QWidget *>("TabGen")->isEnabled());
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol WHERE cognome = 'VERDI ANNA' AND grado = 'SO'").toInt(), 1);
        QVERIFY(!staff()->value("id").isNull()); // the server's key read back
        QCOMPARE(form->DBGrid1->model()->rowCount(), 1);
        QCOMPARE(form->DBGrid1->model()->index(0, 2).data().toString(), QString("VERDI ANNA"));
    }

    // Modifica puts the shown row in edit; Annulla Yes restores it.
    void modifyThenUndo()
    {
        form->sbEdit->click();
        QCOMPARE(staff()->state(), DsState::Edit);
        QCOMPARE(toolbar(), QString(kEditing));
        type("VERDI ANNAMARIA");
        form->sbundo->click();
        QCOMPARE(shownName(), QString("VERDI ANNA"));
        QCOMPARE(toolbar(), QString(kBrowse));
        QCOMPARE(scalar("SELECT cognome FROM gestvol").toString(), QString("VERDI ANNA"));
    }

    // A search that finds nothing: no move, no message, no change of state; one that finds a
    // name by its leading part, in any case, shows it.
    void searchFindsByLeadingPart()
    {
        addPerson("BIANCHI LUCA");
        addPerson("NERI PAOLO");
        reshow(); // the list is read again when it was closed
        search("verdi");
        QCOMPARE(shownName(), QString("VERDI ANNA"));
        search("ZZZ");
        QCOMPARE(shownName(), QString("VERDI ANNA"));
        QCOMPARE(toolbar(), QString(kBrowse));
        QVERIFY(messages.isEmpty());
        search("ner");
        QCOMPARE(shownName(), QString("NERI PAOLO"));
        form->acnSearch->trigger();
        QCOMPARE(shownName(), QString("NERI PAOLO"));
    }

    // Choosing in the list (double-click or Enter) shows that person's details.
    void chooseFromTheList()
    {
        form->PAGESOCI->setCurrentWidget(form->tablista);
        QAbstractItemModel *m = form->DBGrid1->model();
        QCOMPARE(m->rowCount(), 3);
        QCOMPARE(m->index(0, 2).data().toString(), QString("BIANCHI LUCA")); // by name
        form->DBGrid1->setCurrentIndex(m->index(0, 2));
        QTest::mouseDClick(form->DBGrid1->viewport(), Qt::LeftButton, {},
                           form->DBGrid1->visualRect(m->index(0, 2)).center());
        QCOMPARE(form->PAGESOCI->currentWidget(), form->TabSoci);
        QCOMPARE(shownName(), QString("BIANCHI LUCA"));

        form->PAGESOCI->setCurrentWidget(form->tablista);
        form->DBGrid1->setFocus();
        form->DBGrid1->setCurrentIndex(m->index(2, 2));
        QTest::keyClick(form->DBGrid1, Qt::Key_Return);
        QCOMPARE(form->PAGESOCI->currentWidget(), form->TabSoci);
        QCOMPARE(shownName(), QString("VERDI ANNA"));
    }

    // Elimina answered No changes nothing; Yes deletes the shown row and the list follows.
    void deleteAsks()
    {
        search("BIANCHI");
        answer = mbNo;
        form->sbDel->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Eliminare il record ?"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol").toInt(), 3);
        QCOMPARE(shownName(), QString("BIANCHI LUCA"));

        answer = mbYes;
        form->sbDel->click();
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol WHERE cognome = 'BIANCHI LUCA'").toInt(), 0);
        QCOMPARE(form->tot->text(), QString("2"));
        QCOMPARE(form->DBGrid1->model()->rowCount(), 2);
        QCOMPARE(toolbar(), QString(kBrowse));
    }

    // A change left by a search (a move away from the edit) waits in the cache in sight: named
    // beside the count, with Salva and Annulla on. Until it is stored or dropped no other person
    // is started, changed or deleted, so no later save writes it unseen with another row; its own
    // row may be changed again. Salva from the list's browsing stores it, Annulla drops it.
    void changeLeftByAMoveWaitsInSight()
    {
        search("NERI");
        form->sbEdit->click();
        type("NERI PAOLA");
        search("VERDI"); // the move posts the change into the cache
        QCOMPARE(staff()->state(), DsState::Browse);
        QCOMPARE(staff()->pendingCount(), 1);
        QCOMPARE(toolbar(), QString(kWaiting));
        QVERIFY(form->lblPending->isVisible());
        QVERIFY2(form->lblPending->text().contains("la persona \"NERI PAOLA\""), qPrintable(form->lblPending->text()));
        form->sbNew->click();
        form->sbEdit->click();
        QCOMPARE(staff()->state(), DsState::Browse);
        QCOMPARE(shownName(), QString("VERDI ANNA"));
        search("NERI");
        QCOMPARE(toolbar(), QString(kWaitingHere));
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol WHERE cognome = 'NERI PAOLO'").toInt(), 1);

        search("VERDI");
        form->sbundo->click(); // "Annullare le modifiche ?" Yes
        QCOMPARE(staff()->pendingCount(), 0);
        QCOMPARE(toolbar(), QString(kBrowse));
        QVERIFY(!form->lblPending->isVisible());
        search("NERI");
        QCOMPARE(shownName(), QString("NERI PAOLO"));

        form->sbEdit->click();
        type("NERI PAOLA");
        search("VERDI");
        messages.clear();
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(staff()->pendingCount(), 0);
        QCOMPARE(toolbar(), QString(kBrowse));
        QVERIFY(!form->lblPending->isVisible());
        QCOMPARE(scalar("SELECT GROUP_CONCAT(cognome ORDER BY cognome) FROM gestvol").toString(), QString("NERI PAOLA,VERDI ANNA"));
    }

    // An Elimina that the server refuses keeps the deletion and says so in plain words; Salva
    // and Annulla stay on, and Salva alone writes it once the server accepts it.
    void refusedDeletionKeptForSalva()
    {
        search("VERDI");
        admin("CREATE TRIGGER no_delete BEFORE DELETE ON gestvol FOR EACH ROW "
              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'cancellazione rifiutata';");
        const QString details = clickExpectingError(form->sbDel);
        QVERIFY2(details.startsWith(QString::fromUtf8("Salvataggio non riuscito: le modifiche non sono ancora registrate nel "
                                                      "database, ma sono conservate.\nPremere Salva per riprovare, oppure "
                                                      "Annulla per scartarle."))
                     && details.endsWith("|cancellazione rifiutata"),
                 qPrintable(details));
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol").toInt(), 2);
        QCOMPARE(staff()->pendingCount(), 1);
        QCOMPARE(toolbar(), QString(kWaiting));
        QVERIFY(form->lblPending->text().contains("VERDI"));
        QVERIFY(!mod->Database->inTransaction());

        admin("DROP TRIGGER no_delete;");
        messages.clear();
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(staff()->pendingCount(), 0);
        QCOMPARE(scalar("SELECT GROUP_CONCAT(cognome ORDER BY cognome) FROM gestvol").toString(), QString("NERI PAOLA"));
        QCOMPARE(form->tot->text(), QString("1"));
    }

    // The close box and Escape during an edit keep the window open as it is, with the program's
    // warning, as its exit button is off then; so does every way of closing while a change waits
    // in the cache. Once the changes are stored or discarded the window closes.
    void closedDuringEdit()
    {
        const QString warning = "Modifiche in corso. Salvare o annullare prima di chiudere";
        auto refused = [&](const std::function<void()> &closeIt) {
            messages.clear();
            closeIt();
            QVERIFY(form->isVisible());
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, warning);
            QCOMPARE(messages[0].kind, MsgKind::Warning);
            QCOMPARE(messages[0].buttons, MsgButtons(mbOK));
        };
        form->sbEdit->click();
        type("NERI PAOLA MARIA");
        refused([this] { form->close(); });
        refused([this] { QTest::keyClick(form->findChild<QLineEdit *>("COGNOME"), Qt::Key_Escape); });
        QCOMPARE(staff()->state(), DsState::Edit);
        QCOMPARE(shownName(), QString("NERI PAOLA MARIA"));
        QCOMPARE(toolbar(), QString(kEditing));
        QVERIFY(form->findChild<QWidget *>("TabGen")->isEnabled());

        search("NESSUNO"); // the move posts the change into the cache: the exit button is on again
        QCOMPARE(toolbar(), QString(kWaitingHere));
        refused([this] { form->sbExit->click(); });
        refused([this] { form->close(); });
        refused([this] { QTest::keyClick(form->edSearch, Qt::Key_Escape); });
        QCOMPARE(staff()->pendingCount(), 1);

        answer = mbYes;
        form->sbEdit->click();
        form->sbundo->click();
        QCOMPARE(shownName(), QString("NERI PAOLA"));
        QCOMPARE(staff()->pendingCount(), 0);
        messages.clear();
        QTest::keyClick(form->edSearch, Qt::Key_Escape); // nothing pending: Escape still does not close
        QVERIFY(form->isVisible());
        form->sbExit->click();
        QVERIFY(!form->isVisible());
        QVERIFY(messages.isEmpty());
        QCOMPARE(scalar("SELECT cognome FROM gestvol").toString(), QString("NERI PAOLA"));
        form->show();
    }

    // A registry whose rows are found by all their old values: a row changed elsewhere meanwhile
    // refuses the change made here. Salva says so in plain words (no error dialog), drops that
    // change and shows the row as the other workstation stored it; the next Salva works.
    void rowChangedElsewhereIsDroppedAndShown()
    {
        admin("INSERT INTO soci (TESSERA, NOMINATIVO, INDIRIZZO, CITTA, PROV, LUOGO_DI_NASCITA, DATA_DI_NASCITA, TELEFONO) "
              "VALUES (7, 'SOCIO UNO', 'VIA ROMA 1', 'LORMEZZO', 'LZ', 'LORMEZZO', '1970-01-01', '0123');");
        MinimalRegistry reg;
        reg.show();
        Table *soci = mod->TblSoci;
        reg.edSearch->setText("socio");
        reg.acnSearch->trigger();
        QCOMPARE(soci->value("NOMINATIVO").toString(), QString("SOCIO UNO"));
        reg.sbEdit->click();
        auto *name = reg.findChild<QLineEdit *>("NOMINATIVO");
        name->selectAll();
        QTest::keyClicks(name, "SOCIO PRIMO");
        admin("UPDATE soci SET TELEFONO = '0999' WHERE TESSERA = 7;");

        const auto dialog = testdb::watchErrorDialog();
        reg.sbsave->click();
        QVERIFY(!*dialog);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].text, QString::fromUtf8("Un'altra postazione ha modificato il socio \"SOCIO UNO\" mentre era "
                                                     "in modifica qui: la modifica fatta qui non è stata registrata. Ora sono "
                                                     "mostrati i dati registrati dall'altra postazione: ripetere la modifica "
                                                     "se serve ancora."));
        QCOMPARE(soci->state(), DsState::Browse);
        QCOMPARE(soci->pendingCount(), 0);
        QCOMPARE(scalar("SELECT CONCAT(NOMINATIVO, '|', TELEFONO) FROM soci WHERE TESSERA = 7").toString(),
                 QString("SOCIO UNO|0999"));
        QVERIFY(!mod->Database->inTransaction());
        QCOMPARE(name->text(), QString("SOCIO UNO"));
        QCOMPARE(soci->value("TELEFONO").toString(), QString("0999"));

        messages.clear();
        reg.sbEdit->click();
        name->selectAll();
        QTest::keyClicks(name, "SOCIO PRIMO");
        reg.sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar("SELECT CONCAT(NOMINATIVO, '|', TELEFONO) FROM soci WHERE TESSERA = 7").toString(),
                 QString("SOCIO PRIMO|0999"));
    }
};

QTEST_MAIN(TstRegistry)
#include "tst_registry.moc"
