// "Elenco Soci" at the edges of the operator's work: a new member saved empty, a name longer than
// its column typed or pasted, a paste with line breaks, Esc and the close box in the middle of an
// edit, a move to the list ("Elenco", by mouse and keyboard) and to another member there with an
// edit pending, and another workstation changing or deleting the member meanwhile. What reaches
// the server is read back from it.
#include "TestDb.h"

#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "registries/UntSoci.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using registries::TFrmSoci;

namespace {
const QString kDb = QStringLiteral("tst_sociediting");
QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }
void admin(const QString &sql) { testdb::adminSql(kDb, sql); }

int addMember(int card, const QString &name)
{
    admin(QString("INSERT INTO soci (TESSERA, NOMINATIVO, INDIRIZZO, CITTA, PROV, LUOGO_DI_NASCITA, DATA_DI_NASCITA, "
                  "TELEFONO, TRATTAMENTO_DATI) VALUES (%1, '%2', 'VIA ROMA 1', 'LORMEZZO', 'LZ', 'LORMEZZO', '1970-01-01', "
                  "'0555', 1);")
              .arg(card)
              .arg(name));
    return scalar(QString("SELECT MAX(ID_SOCIO) FROM soci WHERE TESSERA = %1").arg(card)).toInt();
}
QString stored(int id, const char *column)
{
    return scalar(QString("SELECT IFNULL(%1, '') FROM soci WHERE ID_SOCIO = %2").arg(column).arg(id)).toString();
}
} // namespace

class TstSociEditing : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{[this](const MsgRequest &r) { return (r.buttons & mbYes) ? answer : mbOK; }};
    testdb::MainModule mod;
    std::unique_ptr<TFrmSoci> form;
    MsgButton answer = mbYes;

    Table *members() const { return mod->TblSoci; }
    QLineEdit *edit(const char *name) const { return testdb::childOf<QLineEdit>(&*form, name); }
    void open()
    {
        form = TFrmSoci::opening();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(&*form));
    }
    // Modifica on the member with card `card`.
    void modify(int card)
    {
        form->rdiTessera->click();
        form->edSearch->setText(QString::number(card));
        form->acnSearch->trigger();
        QCOMPARE(members()->value("TESSERA").toInt(), card);
        form->sbEdit->click();
        QCOMPARE(members()->state(), DsState::Edit);
    }
    void paste(QLineEdit *e, const QString &text)
    {
        QGuiApplication::clipboard()->setText(text);
        e->setFocus();
        e->selectAll();
        QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
    }
    // Clicks the page tab `page` of the form's page control, as the operator does.
    void clickPage(QWidget *page)
    {
        QTabBar *bar = form->PAGESOCI->tabBar();
        const int i = form->PAGESOCI->indexOf(page);
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        QVERIFY(mod.open(kDb, "[FEED]\nFEEDRSS=False\n"));
        mod->OpenDatasets();
    }
    void init()
    {
        messages.clear();
        answer = mbYes;
    }
    void cleanup()
    {
        answer = mbYes;
        if (form && (members()->isEditing() || members()->updatesPending()))
            form->acnUndoExecute();
        form.reset();
    }
    void cleanupTestCase()
    {
        mod->CloseDatasets();
        mod.reset();
    }

    // Nuovo then Salva with nothing typed: refused in words, the new member still being edited;
    // nothing stored.
    void newMemberSavedEmpty()
    {
        addMember(1, "PRIMO SOCIO");
        open();
        const int before = scalar("SELECT COUNT(*) FROM soci").toInt();
        form->sbNew->click();
        QCOMPARE(members()->state(), DsState::Insert);
        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(!messages[0].text.isEmpty(), "a message that names what is missing");
        QCOMPARE(members()->state(), DsState::Insert);
        QVERIFY(edit("NOMINATIVO")->isEnabled());
        QCOMPARE(scalar("SELECT COUNT(*) FROM soci").toInt(), before);
    }

    // A name longer than its column, typed or pasted, stops at the column's width in sight; a
    // paste with line breaks becomes one line. What the edit shows is what is stored.
    void nameKeptAsShown_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString n50 = "ABBRACCIAVENTO MONTEMAGGIORE MASSIMILIANO WALTERIO";
        QTest::newRow("typed, longer") << false << n50 << n50.left(40);
        QTest::newRow("pasted, longer") << true << n50 << n50.left(40);
        QTest::newRow("pasted with line breaks") << true << "ROSSI\nMARIA\r\n" << "ROSSI MARIA";
    }
    void nameKeptAsShown()
    {
        QFETCH(bool, pasted);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const int id = addMember(701, "DA RINOMINARE");
        open();
        modify(701);
        if (pasted)
            paste(edit("NOMINATIVO"), text);
        else
            testdb::typeInto(edit("NOMINATIVO"), text);
        QCOMPARE(edit("NOMINATIVO")->text().trimmed(), shown);
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(stored(id, "NOMINATIVO"), shown);
        QCOMPARE(edit("NOMINATIVO")->text(), shown); // as stored
        admin(QString("DELETE FROM soci WHERE ID_SOCIO = %1;").arg(id));
    }

    // Esc, or the close box, while an address is being typed: the window stays with what was
    // typed and says why; Salva then stores it.
    void leavingTheWindowInTheMiddleOfAnEdit_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Esc") << false;
        QTest::newRow("close box") << true;
    }
    void leavingTheWindowInTheMiddleOfAnEdit()
    {
        QFETCH(bool, closeBox);
        const int id = addMember(702, "A META");
        open();
        modify(702);
        testdb::typeInto(edit("INDIRIZZO"), "VIA NUOVA 2");
        if (closeBox)
            form->close();
        else
            QTest::keyClick(edit("INDIRIZZO"), Qt::Key_Escape);
        QVERIFY(form->isVisible());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(edit("INDIRIZZO")->text(), QString("VIA NUOVA 2"));
        QCOMPARE(members()->state(), DsState::Edit);
        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(stored(id, "INDIRIZZO"), QString("VIA NUOVA 2"));
        admin(QString("DELETE FROM soci WHERE ID_SOCIO = %1;").arg(id));
    }

    // A move to "Elenco" with an edit pending, by a click on its tab or the arrow key on the tabs,
    // discards the edit without a question, as Annulla answered Yes does: nothing stored, the
    // list shown, where another member is then chosen with nothing else asked.
    void movingToTheListWithAnEditPending_data()
    {
        QTest::addColumn<bool>("keyboard");
        QTest::newRow("tab clicked") << false;
        QTest::newRow("arrow key") << true;
    }
    void movingToTheListWithAnEditPending()
    {
        QFETCH(bool, keyboard);
        const int card = 800 + 10 * int(qstrlen(QTest::currentDataTag())); // one pair of members a row
        const int id = addMember(card, "IN MODIFICA");
        addMember(card + 1, "UN ALTRO");
        open();
        modify(card);
        testdb::typeInto(edit("INDIRIZZO"), "VIA CAMBIATA 5");
        if (keyboard) {
            form->PAGESOCI->tabBar()->setFocus();
            QTest::keyClick(form->PAGESOCI->tabBar(), Qt::Key_Right);
        } else
            clickPage(form->tablista);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(form->PAGESOCI->currentWidget(), form->tablista);
        QCOMPARE(members()->state(), DsState::Browse);
        QVERIFY(!members()->updatesPending());
        QCOMPARE(stored(id, "INDIRIZZO"), QString("VIA ROMA 1"));
        // Another member chosen in the list with Enter: shown, and nothing asked.
        QTableView *grid = form->DBGrid1;
        QTRY_VERIFY(grid->model() && grid->model()->rowCount() >= 2);
        int row = -1;
        for (int r = 0; r < grid->model()->rowCount() && row < 0; ++r)
            if (grid->model()->index(r, 1).data().toInt() == card + 1)
                row = r;
        QVERIFY(row >= 0);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(row, 2));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(form->PAGESOCI->currentWidget(), form->TabSoci);
        QCOMPARE(edit("NOMINATIVO")->text(), QString("UN ALTRO"));
        QVERIFY(messages.isEmpty());
    }

    // Another workstation changes or deletes the member while it is edited here: Salva stores
    // nothing over the other's change and says so; nothing is left half-written.
    void changedOrDeletedElsewhere_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("changed elsewhere") << false;
        QTest::newRow("deleted elsewhere") << true;
    }
    void changedOrDeletedElsewhere()
    {
        QFETCH(bool, deleted);
        const int id = addMember(901, "CONTESO");
        open();
        modify(901);
        testdb::typeInto(edit("INDIRIZZO"), "VIA DI QUI 1");
        auto other = testdb::connect(kDb, QStringLiteral("ALTRA"));
        other->execute(deleted ? QString("DELETE FROM soci WHERE ID_SOCIO = %1").arg(id)
                               : QString("UPDATE soci SET INDIRIZZO = 'VIA DI LA 2' WHERE ID_SOCIO = %1").arg(id));
        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("CONTESO") && messages[0].text.contains("non è stata registrata"),
                 qPrintable(messages[0].text));
        if (deleted)
            QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci WHERE ID_SOCIO = %1").arg(id)).toInt(), 0);
        else
            QCOMPARE(stored(id, "INDIRIZZO"), QString("VIA DI LA 2"));
        QCOMPARE(members()->pendingCount(), 0);
        admin(QString("DELETE FROM soci WHERE ID_SOCIO = %1;").arg(id));
    }
};

QTEST_MAIN(TstSociEditing)
#include "tst_sociediting.moc"
