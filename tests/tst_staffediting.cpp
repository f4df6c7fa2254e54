// The staff registry at the edges of the operator's work: a new person saved empty, a name longer
// than its column typed or pasted, a paste with line breaks, Esc and the close box in the middle
// of an edit, a move to another person in the list (keyboard and mouse) with an edit pending, and
// another workstation changing or deleting that person meanwhile. What reaches the server is read
// back from it.
#include "StaffKit.h"

#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "platform/WindowedGrid.h"
#include "platform/WindowedModel.h"
#include "registries/UntGestionePersonale.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using registries::TFrmInsertVol;

namespace {
const QString kDb = QStringLiteral("tst_staffediting");

QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }
void admin(const QString &sql) { testdb::adminSql(kDb, sql); }

int addPerson(const QString &name) { return kit::addPerson(kDb, name); }
QString nameOf(int id) { return scalar(QString("SELECT IFNULL(cognome, '') FROM gestvol WHERE id = %1").arg(id)).toString(); }
} // namespace

class TstStaffEditing : public kit::StaffForm {
    Q_OBJECT
public:
    TstStaffEditing() : StaffForm(kDb) {}

private:

    QLineEdit *name() const { return testdb::childOf<QLineEdit>(form, "COGNOME"); }
    // The list's row that shows person `id`; -1 when it is not among the rows read.
    int listRowOf(int id)
    {
        const QAbstractItemModel *m = form->DBGrid1->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->index(r, 0).data().toInt() == id)
                return r;
        return -1;
    }
    // Modifica on person `id`, the name typed over.
    void editName(int id, const QString &typed)
    {
        search(nameOf(id));
        QCOMPARE(staff()->value("id").toInt(), id);
        form->sbEdit->click();
        QCOMPARE(staff()->state(), DsState::Edit);
        testdb::typeInto(name(), typed);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(openModule());
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }
    void cleanupTestCase() { closeModule(); }
    void init() { resetAnswers(); }
    void cleanup()
    {
        form->PAGESOCI->setCurrentWidget(form->TabSoci);
        undoPending();
    }

    // Nuovo then Salva with nothing typed: refused in words that name the name's caption, the
    // form still on the new person; nobody stored.
    void newPersonSavedEmpty()
    {
        const int before = scalar("SELECT COUNT(*) FROM gestvol").toInt();
        form->sbNew->click();
        QCOMPARE(staff()->state(), DsState::Insert);
        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("Nominativo"), qPrintable(messages[0].text));
        QCOMPARE(staff()->state(), DsState::Insert);
        QVERIFY(name()->isEnabled());
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol").toInt(), before);
    }

    // A name longer than the column, typed or pasted, stops at the column's width in sight; a
    // paste with line breaks becomes one line. What the edit shows is what is stored.
    void nameKeptAsShown_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString n40 = "ABBRACCIAVENTO MONTEMAGGIORE MASSIMILIA";
        QTest::newRow("typed, longer") << false << n40 << n40.left(30);
        QTest::newRow("pasted, longer") << true << n40 << n40.left(30);
        QTest::newRow("pasted with line breaks") << true << "ROSSI\nMARIO\r\n" << "ROSSI MARIO";
    }
    void nameKeptAsShown()
    {
        QFETCH(bool, pasted);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        const QString before = QString("DA RINOMINARE %1").arg(qstrlen(QTest::currentDataTag()));
        const int id = addPerson(before);
        reshow();
        search(before);
        QCOMPARE(staff()->value("id").toInt(), id);
        form->sbEdit->click();
        if (pasted) {
            QGuiApplication::clipboard()->setText(text);
            name()->setFocus();
            name()->selectAll();
            QTest::keyClick(name(), Qt::Key_V, Qt::ControlModifier);
        } else {
            testdb::typeInto(name(), text);
        }
        QCOMPARE(name()->text().trimmed(), shown);
        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(nameOf(id), shown);
        QCOMPARE(name()->text(), shown); // as stored
        admin(QString("DELETE FROM gestvol WHERE id = %1;").arg(id));
    }

    // Esc, or the close box, while a name is being typed: the window stays with what was typed
    // and says why; Salva then stores it.
    void leavingInTheMiddleOfAnEdit_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Esc") << false;
        QTest::newRow("close box") << true;
    }
    void leavingInTheMiddleOfAnEdit()
    {
        QFETCH(bool, closeBox);
        const int id = addPerson(closeBox ? "ALLA CHIUSURA" : "ALL ESC");
        reshow();
        editName(id, "A META RINOMINATO");
        if (closeBox)
            form->close();
        else
            QTest::keyClick(name(), Qt::Key_Escape);
        QVERIFY(form->isVisible());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(name()->text(), QString("A META RINOMINATO"));
        QCOMPARE(staff()->state(), DsState::Edit);
        form->sbsave->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(nameOf(id), QString("A META RINOMINATO"));
    }

    // A move to another person in the list with the edit pending, with Enter on the next row or a
    // double click on it: the change waits, named in sight, and no other person is started; Salva
    // stores the change on the person it was made on, and the other is left alone.
    void movedAwayWithAnEditPending_data()
    {
        QTest::addColumn<bool>("mouse");
        QTest::newRow("keyboard") << false;
        QTest::newRow("double click") << true;
    }
    void movedAwayWithAnEditPending()
    {
        QFETCH(bool, mouse);
        const QString tag = mouse ? "AAM" : "AAK";
        const int first = addPerson(tag + " PRIMO");
        const int second = addPerson(tag + " SECONDO");
        reshow();
        editName(first, tag + " PRIMO CAMBIATO");

        form->PAGESOCI->setCurrentWidget(form->tablista);
        auto *grid = qobject_cast<WindowedGrid *>(form->DBGrid1);
        QVERIFY(grid);
        QTRY_VERIFY(grid->isVisible() && listRowOf(second) >= 0);
        const int row = listRowOf(second);
        // Laid out on its page, the row in sight.
        QTRY_VERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(row, 2))));
        if (mouse) {
            const QRect cell = grid->visualRect(grid->model()->index(row, 2));
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        } else {
            grid->setFocus();
            grid->setCurrentRow(row, 2);
            QTest::keyClick(grid, Qt::Key_Return);
        }
        QCOMPARE(form->PAGESOCI->currentWidget(), form->TabSoci);
        // Nothing stored yet, and nothing lost.
        QCOMPARE(nameOf(first), tag + " PRIMO");
        const bool waits = staff()->isEditing() || staff()->updatesPending();
        QVERIFY(waits);
        if (!staff()->isEditing())
            QVERIFY2(form->lblPending->isVisible() && form->lblPending->text().contains(tag + " PRIMO"),
                     qPrintable(form->lblPending->text()));
        QVERIFY(!form->sbNew->isEnabled());
        if (!staff()->isEditing()) // the change waits: the person chosen is shown
            QCOMPARE(staff()->value("id").toInt(), second);

        form->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(nameOf(first), tag + " PRIMO CAMBIATO");
        QCOMPARE(nameOf(second), tag + " SECONDO");
        QCOMPARE(staff()->pendingCount(), 0);
    }

    // Another workstation changes or deletes the person while it is edited here and the operator
    // moves to another: Salva stores or drops the change in words, never half of it unsaid.
    void changedOrDeletedElsewhereWhileMovedAway_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("changed elsewhere") << false;
        QTest::newRow("deleted elsewhere") << true;
    }
    void changedOrDeletedElsewhereWhileMovedAway()
    {
        QFETCH(bool, deleted);
        const QString tag = deleted ? "BBD" : "BBC";
        const int first = addPerson(tag + " PRIMO");
        const int second = addPerson(tag + " SECONDO");
        reshow();
        editName(first, tag + " PRIMO QUI");
        search(tag + " SECONDO"); // a move with the edit pending
        QCOMPARE(staff()->value("id").toInt(), second);
        auto other = testdb::connect(kDb, QStringLiteral("ALTRA"));
        other->execute(deleted ? QString("DELETE FROM gestvol WHERE id = %1").arg(first)
                               : QString("UPDATE gestvol SET cognome = 'BBB PRIMO ALTROVE', dae = 'D-7' WHERE id = %1").arg(first));
        form->sbsave->click();
        if (deleted) {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].text.contains(tag + " PRIMO") && messages[0].text.contains("non è stata registrata"),
                     qPrintable(messages[0].text));
            QCOMPARE(scalar(QString("SELECT COUNT(*) FROM gestvol WHERE id = %1").arg(first)).toInt(), 0);
        } else {
            // The row is found by its key: the last write wins for the name, the rest stays.
            QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
            QCOMPARE(scalar(QString("SELECT CONCAT(cognome, '|', dae) FROM gestvol WHERE id = %1").arg(first)).toString(),
                     tag + " PRIMO QUI|D-7");
        }
        QCOMPARE(nameOf(second), tag + " SECONDO");
        QCOMPARE(staff()->pendingCount(), 0);
        QVERIFY(!form->lblPending->isVisible());
    }

    // A person another workstation deleted after the list was read, chosen in the list by a click
    // and a double click: the operator is told who is gone, the list is read again without them,
    // and no other person is chosen in their place.
    void chosenInTheListAfterDeletedElsewhere()
    {
        const int shown = addPerson("CCA PRIMO");
        // Far from the person shown in the order of the registry's cursor (its key), which then
        // does not hold the deleted person; next to them in the list's order (the name).
        admin("INSERT INTO gestvol (cognome, grado, sesso, servizio, aspett, dimiss) SELECT CONCAT('ZZC ', seq), 'SO', 'M', 1, 0, 0 "
              "FROM seq_1_to_60;");
        const int gone = addPerson("CCB ELIMINATO");
        reshow();
        search("CCA PRIMO");
        QCOMPARE(staff()->value("id").toInt(), shown);
        form->PAGESOCI->setCurrentWidget(form->tablista);
        auto *grid = qobject_cast<WindowedGrid *>(form->DBGrid1);
        QVERIFY(grid);
        QTRY_VERIFY(grid->isVisible() && listRowOf(gone) >= 0);
        const int row = listRowOf(gone);
        QTRY_VERIFY(grid->viewport()->rect().contains(grid->visualRect(grid->model()->index(row, 2))));
        auto other = testdb::connect(kDb, QStringLiteral("ALTRA"));
        other->execute(QString("DELETE FROM gestvol WHERE id = %1").arg(gone));

        const QRect cell = grid->visualRect(grid->model()->index(row, 2));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTRY_COMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QVERIFY2(messages[0].text.contains("CCB ELIMINATO") && messages[0].text.contains("eliminato"),
                 qPrintable(messages[0].text));
        QTRY_COMPARE(listRowOf(gone), -1);
        QCOMPARE(grid->totalRows(), scalar("SELECT COUNT(*) FROM gestvol").toInt());
        // Nothing chosen: the list stays in sight, the person shown before is still the one shown.
        QCOMPARE(form->PAGESOCI->currentWidget(), form->tablista);
        QCOMPARE(staff()->value("id").toInt(), shown);
        QCOMPARE(name()->text(), QString("CCA PRIMO"));
        QVERIFY(!staff()->isEditing() && !staff()->updatesPending());
        admin("DELETE FROM gestvol WHERE cognome LIKE 'ZZC %';");
    }
};

QTEST_MAIN(TstStaffEditing)
#include "tst_staffediting.moc"
