/*
 * Drives the services list window against a real test database: it sends keys, clicks and model
 * edits, then compares the window, the shared cursor `mod->TblServizi` and the stored tables. One
 * window, one data module and one database serve the whole run, and Qt Test calls the slots in the
 * order they are declared. Later tests therefore build on rows and forms left by earlier ones,
 * such as services 5000 and 6000 and the main form. The program's messages go to a recorder that
 * also answers them, while modal windows are handled by callbacks set up before the action that
 * opens them. Changes from "another workstation" are plain SQL that bypasses the cursor.
 */
#include "TestDb.h"

#include "frame/UntException.h"
#include "frame/UntMain.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "platform/WindowedGrid.h"
#include "platform/WindowedModel.h"
#include "register/UntElServ.h"
#include "register/UntReport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;

namespace {
// Names the database for the direct SQL and for the data module alike, so both see the same
// tables.
const QString kDb = QStringLiteral("tst_elserv");
constexpr int kServices = 350; // several windows of the shared cursor

QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }

// The override cursor is null while none is set, so the pointer is tested before its shape.
bool busyCursor() { return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor; }

// A complete service row: every column the program requires, with `num`, `tipo` and the extra
// columns given.
QString serviceInsert(const QString &num, const QString &tipo, const QString &extraCols = {},
                      const QString &extraVals = {})
{
    // The statement stops before FROM and the semicolon, and the caller supplies the rest: ";" for
    // one row, or " FROM seq_1_to_350;" for one row per number of MariaDB's sequence table. `num`
    // goes in unquoted so that it can be an expression such as "100000 + seq". The extra columns
    // and values get their leading comma here, so empty ones leave the statement valid.
    return QString("INSERT INTO servizi (num, tipo, cliente, stato, luogo, luogo_citta, motivo, autista, centralino, km, "
                   "mezzo, bolla, data_serv, ora_serv, ora_fine, cs%1) SELECT %2, '%3', 'PRIVATO', 'ESEGUITO', "
                   "'VIA ROMA', 'LORMEZZO', 'VISITA', 'VERDI', 'ROSSI', 10, 'AMB1', '0', '2026-01-01', '08.00', "
                   "'09.00', 'BIANCHI'%4")
        .arg(extraCols.isEmpty() ? QString() : ", " + extraCols, num, tipo,
             extraVals.isEmpty() ? QString() : ", " + extraVals);
}

// Runs `act` on the next modal window within a few seconds (then gives up).
void onNextModal(std::function<void(QWidget *)> act, int timeoutMs = 5000)
{
    // Call this before the step that opens the window: a modal window runs its own event loop
    // inside that step, so nothing written after it would run until the window is closed. `act`
    // has to close the window itself.
    testdb::whenModal<QWidget>(act, timeoutMs, 50);
}
} // namespace

// The window and the module live from initTestCase() to cleanupTestCase(). A test that changes the
// register or hides the window leaves that state to the next one, which is why several end by
// cancelling, by showing the list again or by putting a value back.
class TstElServ : public QObject {
    Q_OBJECT
    QList<bool> busyAtMessage; // whether each message showed over the busy cursor
    // Answers in place of the operator: `answer` when Yes is among the buttons offered, otherwise
    // OK. The cursor is sampled at the moment of the request, because by the time a test looks at
    // its results the busy cursor may be gone.
    testdb::MessageRecorder messages{[this](const MsgRequest &r) {
        busyAtMessage << busyCursor();
        return (r.buttons & mbYes) ? answer : mbOK;
    }};
    testdb::MainModule mod;
    // Owned by this class and deleted in cleanupTestCase(), before the module whose cursors it
    // shows.
    reg::TFrmElServ *list = nullptr;
    MsgButton answer = mbYes;

    QTableView *grid(const char *name) const { return list->findChild<QTableView *>(name); }
    WindowedGrid *services() const { return list->findChild<WindowedGrid *>("grdServizi"); }
    // A disabled button ignores click(), so the tests check the effect of a click and not merely
    // that it was made. A name that matches no tool button gives a null pointer here.
    void click(const char *name) { list->findChild<QToolButton *>(name)->click(); }
    // "&Salva"; gives the details of the error dialog it showed (empty when none).
    QString save()
    {
        // Held jointly by this method and the callback, so the string stays valid for whichever of
        // the two lasts longer.
        auto details = std::make_shared<QString>();
        onNextModal(
            [details](QWidget *w) {
                if (auto *dlg = qobject_cast<frame::TFrmException *>(w)) {
                    *details = dlg->DetailsMemo->toPlainText();
                    dlg->close();
                }
            },
            500);
        click("btnApply");
        // The wait of 600 ms is longer than the 500 ms given to the callback. A callback still
        // waiting after save() returns could meet the error dialog of a later step and close it
        // before that step has read it.
        QTest::qWait(600); // lets the poll run out
        return *details;
    }
    // Finds the column by its heading, so the tests don't depend on column positions. The first
    // match wins; with none, qFatal() ends the whole run and not just the current test, which is
    // also why no return follows it.
    int columnOf(QAbstractItemModel *m, const QString &title) const
    {
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->headerData(c, Qt::Horizontal).toString() == title)
                return c;
        qFatal("no column %s", qPrintable(title));
    }
    // Selects the row of service `num` in the list (services are listed in key order).
    // Types `text` into a cell of the services grid as the operator does: the cell made current,
    // the keys, Enter.
    void typeInto(int row, int column, const QString &text)
    {
        // The keys need an active window with the focus in the grid, hence the order: activate,
        // wait, focus, choose the cell, type. A failing QVERIFY leaves this helper but not the
        // test that called it, which then goes on to its own checks.
        WindowedGrid *g = services();
        list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list));
        g->setFocus();
        g->setCurrentRow(row, column);
        testdb::typeKeys(g, text);
        testdb::pressKey(g, Qt::Key_Return);
    }

    // The list is in id order, so the row of a service is the number of services with a smaller
    // id: with services 1 to 350 stored in order, service 7 has six before it and stands on row 6.
    // A `num` that isn't stored makes the inner query NULL, which counts nothing and gives row 0.
    // Making the row current also moves the shared cursor, and with it the persons grid.
    int selectService(int num)
    {
        const int row = scalar(QString("SELECT COUNT(*) FROM servizi WHERE id < (SELECT id FROM servizi WHERE num=%1)")
                                   .arg(num))
                            .toInt();
        services()->setCurrentRow(row, 1);
        return row;
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        // Each service takes its number from the sequence, 1 to 350 in order, so row r of the list
        // shows number r + 1; many checks below rely on this. Service 5 gets two persons for the
        // tests of the persons grid. The rows are stored before the module opens its datasets.
        testdb::adminSql(kDb, serviceInsert("seq", "TRASPORTO") + QString(" FROM seq_1_to_%1;"
                                      "INSERT INTO trasport (num, nominativo, paese) VALUES (5, 'MARIO ROSSI', 'LORMEZZO'),"
                                      "(5, 'ANNA VERDI', 'LORMEZZO');")
                                  .arg(kServices));
        QVERIFY(mod.open(kDb, "[FEED]\nFEEDRSS=False\n"));
        mod->OpenDatasets();
        list = new reg::TFrmElServ;
        reg::FrmElServ = list;
        list->resize(1100, 700);
        list->show();
    }

    void cleanupTestCase()
    {
        // The forms go first, then the datasets are closed and the module released, so no window
        // outlives the cursors it reads. When only chosen tests are run the main form may not have
        // been made; delete accepts a null pointer.
        delete reg::FrmReport;
        delete frame::FrmMain;
        delete list;
        mod->CloseDatasets();
        mod.reset();
    }

    void init()
    {
        // Runs before each test and each data row, so message counts such as "exactly one" refer
        // to that test alone, and an `answer` of No doesn't carry over to the next.
        messages.clear();
        busyAtMessage.clear();
        answer = mbYes;
    }

    void listReadsInWindows()
    {
        WindowedModel *m = list->servicesModel();
        QCOMPARE(m->rowCount(), kServices);
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QString("Numero"));
        QCOMPARE(m->headerData(m->columnCount() - 1, Qt::Horizontal).toString(), QString("ANNULLATO"));
        // Rows 349, 0, 170 and 171 are read next: four rows in three places. The counter may rise
        // by three at most, so a model that fetched a page for each row would fail with four.
        const int before = m->pagesRead();
        QCOMPARE(m->index(kServices - 1, 0).data().toString(), QString::number(kServices)); // from the end
        QCOMPARE(m->index(0, 0).data().toString(), QString("1"));
        QCOMPARE(m->index(170, 0).data().toString(), QString("171"));
        QCOMPARE(m->index(171, 0).data().toString(), QString("172"));
        QVERIFY(m->pagesRead() - before <= 3);
        // The last row becomes the shared cursor's current row.
        services()->setCurrentRow(kServices - 1, 2);
        QCOMPARE(mod->TblServizi->fieldByName("num")->asInteger(), kServices);
        // The grid holds the rows on screen only, whatever the register's length.
        WindowedGrid *g = services();
        QVERIFY(g->visibleRows() >= 10);
        QVERIFY(g->model()->rowCount() <= g->visibleRows() + 2);
        QCOMPARE(g->verticalHeader()->count(), g->model()->rowCount());
        // The bar counts rows of the register, not rows of the grid's own small model. With 20
        // rows visible its maximum is 350 - 20 = 330, where the grid shows rows 330 to 349.
        QCOMPARE(g->verticalScrollBar()->maximum(), kServices - g->visibleRows());
        QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable) || grid("grdServizi")->itemDelegate());
    }

    void correctionSavedInOneTransaction()
    {
        // Two columns are corrected here, then a third is changed by SQL before the save. ALTRO
        // can survive only if the save writes the changed columns and leaves the others out;
        // service 8 is read as well, to show that the update stayed on one row.
        WindowedModel *m = list->servicesModel();
        const int row = selectService(7);
        QVERIFY(m->setData(m->index(row, columnOf(m, "Ora inizio missione")), "09.15", Qt::EditRole));
        QVERIFY(m->setData(m->index(row, columnOf(m, "Capo Servizio")), "NERI", Qt::EditRole));
        // Another workstation changes a column this list did not touch.
        testdb::adminSql(kDb, "UPDATE servizi SET motivo = 'ALTRO' WHERE num = 7;");
        QCOMPARE(m->index(row, columnOf(m, "Capo Servizio")).data().toString(), QString("NERI"));
        QCOMPARE(save(), QString());
        QVERIFY(messages.isEmpty());
        QCOMPARE(scalar("SELECT ora_serv FROM servizi WHERE num = 7").toString(), QString("09.15"));
        QCOMPARE(scalar("SELECT cs FROM servizi WHERE num = 7").toString(), QString("NERI"));
        QCOMPARE(scalar("SELECT motivo FROM servizi WHERE num = 7").toString(), QString("ALTRO"));
        QVERIFY(!mod->TblServizi->updatesPending());
        QCOMPARE(scalar("SELECT cs FROM servizi WHERE num = 8").toString(), QString("BIANCHI"));
    }

    // A correction not yet stored keeps the list open, whichever way it is closed ("&Uscita", the
    // close box, Esc), with the program's warning: left in the shared cursor, the next "&Salva"
    // would write it with another correction. Once stored or dropped, the list closes.
    void pendingCorrectionKeepsTheListOpen()
    {
        WindowedModel *m = list->servicesModel();
        const int row = selectService(9);
        QVERIFY(m->setData(m->index(row, columnOf(m, "Autista")), "GIALLI", Qt::EditRole));
        // The three ways are tried in turn on the same pending correction, so each refusal must
        // also leave that correction in place for the next. The messages are cleared inside the
        // loop to count one warning per way.
        const std::function<void()> ways[] = {[this] { click("btnExit"); }, [this] { list->close(); },
                                              [this] { testdb::pressKey(list, Qt::Key_Escape); }};
        for (const auto &closeIt : ways) {
            messages.clear();
            closeIt();
            QVERIFY(list->isVisible());
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, QString("Modifiche in corso. Salvare o annullare prima di chiudere"));
            QCOMPARE(messages[0].kind, MsgKind::Warning);
        }
        QCOMPARE(list->servicesModel()->index(row, columnOf(m, "Autista")).data().toString(), QString("GIALLI"));
        QCOMPARE(scalar("SELECT autista FROM servizi WHERE num = 9").toString(), QString("VERDI"));
        messages.clear();
        QCOMPARE(save(), QString());
        QCOMPARE(scalar("SELECT autista FROM servizi WHERE num = 9").toString(), QString("GIALLI"));
        click("btnExit");
        QVERIFY(!list->isVisible());
        QVERIFY(messages.isEmpty());
        list->show();

        // A row appended with the down arrow and left untouched is no correction: the list closes.
        const int before = scalar("SELECT COUNT(*) FROM servizi").toInt();
        // `before` is a count, so the last service stands on row `before - 1`; the down arrow
        // appends from there and from no earlier row.
        services()->setCurrentRow(before - 1, 1);
        services()->setFocus();
        QTest::keyClick(services(), Qt::Key_Down);
        QCOMPARE(mod->TblServizi->state(), DsState::Insert);
        testdb::pressKey(list, Qt::Key_Escape);
        QVERIFY(!list->isVisible());
        QVERIFY(messages.isEmpty());
        QCOMPARE(mod->TblServizi->state(), DsState::Browse);
        QCOMPARE(scalar("SELECT COUNT(*) FROM servizi").toInt(), before);
        list->show();
    }

    void deletedPersonBackAfterCancel()
    {
        // Selecting service 5 brings its two persons into the second grid. The deletion is
        // confirmed by the recorder's Yes but stays pending in the cursor: the grid drops to one
        // row, and the cancel brings it back to two without the table having changed.
        selectService(5);
        QTableView *persons = grid("grdTrasportati");
        QCOMPARE(persons->model()->rowCount(), 2);
        QCOMPARE(persons->model()->headerData(4, Qt::Horizontal).toString(), QString("Città"));
        persons->setFocus();
        persons->setCurrentIndex(persons->model()->index(0, 1));
        QTest::keyClick(persons, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Eliminare il record?"));
        QCOMPARE(persons->model()->rowCount(), 1);
        click("btnCancel");
        QCOMPARE(persons->model()->rowCount(), 2);
        QCOMPARE(scalar("SELECT COUNT(*) FROM trasport WHERE num = 5").toInt(), 2);
        QVERIFY(!mod->TblTrasport->updatesPending());
    }

    void refusedDeletionKeepsThePerson()
    {
        selectService(5);
        QTableView *persons = grid("grdTrasportati");
        persons->setFocus();
        persons->setCurrentIndex(persons->model()->index(0, 1));
        // Set just before the key, since the recorder reads it when the question is asked; init()
        // puts Yes back for the next test.
        answer = mbNo;
        QTest::keyClick(persons, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(persons->model()->rowCount(), 2);
        QVERIFY(!mod->TblTrasport->updatesPending());
    }

    void deletedServiceLeavesTheListUntilCancelled()
    {
        WindowedModel *m = list->servicesModel();
        QTableView *g = grid("grdServizi");
        // Service 20 stands on row 19. Once it is deleted, service 21 moves up to row 19 and
        // service 350 to row 348, so the model must shift the rows after the deleted one although
        // the table still holds it.
        const int row = selectService(20);
        g->setFocus();
        QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(m->rowCount(), kServices - 1);
        QCOMPARE(m->index(row, 0).data().toString(), QString("21"));
        QCOMPARE(m->index(kServices - 2, 0).data().toString(), QString::number(kServices));
        click("btnCancel");
        QCOMPARE(m->rowCount(), kServices);
        QCOMPARE(m->index(row, 0).data().toString(), QString("20"));
    }

    void newRowAtTheEndAbandonedWhenLeavingTheGrid()
    {
        WindowedGrid *g = services();
        WindowedModel *m = list->servicesModel();
        list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list));
        const int rows = m->rowCount();
        g->setFocus();
        g->setCurrentRow(rows - 1, 1);
        QTest::keyClick(g, Qt::Key_Down); // on the last row: a new row
        QCOMPARE(m->rowCount(), rows + 1);
        QCOMPARE(mod->TblServizi->state(), DsState::Insert);
        QCOMPARE(g->currentRow(), rows);
        QVERIFY(m->index(rows, 0).data().toString().isEmpty());
        // Moving the focus out of the grid is what abandons the untouched row. The check that
        // follows polls, because the row need not be gone by the time setFocus() returns.
        list->findChild<QPlainTextEdit *>("DBMemo1")->setFocus();
        QTRY_COMPARE(m->rowCount(), rows);
        QCOMPARE(mod->TblServizi->state(), DsState::Browse);
        QVERIFY(!mod->TblServizi->updatesPending());
    }

    // The last row of the register appends, not the last row on screen.
    void downAppendsOnlyAfterTheLastService()
    {
        WindowedGrid *g = services();
        WindowedModel *m = list->servicesModel();
        list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list));
        const int rows = m->rowCount();
        g->setFocus();
        g->scrollToRow(100, QAbstractItemView::PositionAtTop);
        // With 20 rows visible from row 100, the bottom one is 119. The down arrow must go to row
        // 120, which holds number 121, hence `bottom + 1` for the row and `bottom + 2` for the
        // number.
        const int bottom = 100 + g->visibleRows() - 1;
        g->setCurrentRow(bottom, 1);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(m->rowCount(), rows);
        QCOMPARE(mod->TblServizi->state(), DsState::Browse);
        QCOMPARE(g->currentRow(), bottom + 1);
        QCOMPARE(mod->TblServizi->fieldByName("num")->asInteger(), bottom + 2);

        QTest::keyClick(g, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(g->currentRow(), rows - 1);
        QCOMPARE(mod->TblServizi->fieldByName("num")->asInteger(),
                 scalar("SELECT num FROM servizi ORDER BY id DESC LIMIT 1").toInt());
        QCOMPARE(m->rowCount(), rows);
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(m->rowCount(), rows + 1);
        QCOMPARE(mod->TblServizi->state(), DsState::Insert);
        QCOMPARE(g->currentRow(), rows);
        // The added row must be scrolled into view as well as current. The vertical heading counts
        // from 1 over the whole register, so with 350 services the new row has index 350 and
        // heading 351.
        QVERIFY(g->viewport()->rect().contains(g->visualRect(g->currentIndex())));
        QCOMPARE(g->model()->headerData(g->currentIndex().row(), Qt::Vertical).toInt(), rows + 1);
        mod->TblServizi->cancel();
        QCOMPARE(m->rowCount(), rows);
        QVERIFY(!mod->TblServizi->updatesPending());
    }

    void failedSaveKeepsTheChanges()
    {
        WindowedModel *m = list->servicesModel();
        const int row = selectService(11);
        // Service 11 takes number 12, which exists: the server refuses the update.
        mod->TblServizi->edit();
        // Set through the cursor because "Numero" takes no typing in the grid. The change of "cs"
        // goes with it, to show below that a refused save stores neither value and keeps both.
        mod->TblServizi->fieldByName("num")->setValue(12);
        mod->TblServizi->fieldByName("cs")->setValue("VIOLA");
        mod->TblServizi->post();
        QString dialogText;
        onNextModal([&](QWidget *w) {
            if (auto *dlg = qobject_cast<frame::TFrmException *>(w)) {
                dialogText = dlg->TextLabel->toPlainText();
                dlg->close();
            }
        });
        click("btnApply");
        QCOMPARE(dialogText, QString::fromUtf8("Salvataggio non riuscito: le modifiche non sono ancora registrate nel "
                                               "database, ma sono conservate.\nPremere Salva per riprovare, oppure "
                                               "Annulla per scartarle."));
        // After the refusal three things must hold together: no transaction is left open, the
        // table has the old value, and the cursor still has the new one. Without the last,
        // pressing Salva again would have nothing to write.
        QVERIFY(!mod->Database->inTransaction());
        QCOMPARE(scalar("SELECT cs FROM servizi WHERE num = 11").toString(), QString("BIANCHI"));
        QVERIFY(mod->TblServizi->updatesPending());
        QCOMPARE(m->index(row, columnOf(m, "Capo Servizio")).data().toString(), QString("VIOLA"));
        // Corrected, the same changes are written by the next save.
        mod->TblServizi->edit();
        // Putting the number back to 11 removes the clash, while VIOLA remains from the first
        // post. The save that follows therefore shows that the earlier change is still pending and
        // gets written.
        mod->TblServizi->fieldByName("num")->setValue(11);
        mod->TblServizi->post();
        QCOMPARE(save(), QString());
        QCOMPARE(scalar("SELECT cs FROM servizi WHERE num = 11").toString(), QString("VIOLA"));
        QVERIFY(!mod->TblServizi->updatesPending());
    }

    // A required value missing is the operator's to give: the data layer's message names the
    // column in a plain box, not the error dialog; Annulla drops the correction.
    void emptyRequiredColumnIsReported()
    {
        WindowedModel *m = list->servicesModel();
        const int row = selectService(13);
        QVERIFY(m->setData(m->index(row, columnOf(m, "Centralino")), "", Qt::EditRole));
        // The watch starts before the click and its flag is read after it, so an error dialog
        // opened during the save would be noticed.
        const auto dialog = testdb::watchErrorDialog();
        click("btnApply");
        QVERIFY(!*dialog);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("Centralino", Qt::CaseInsensitive), qPrintable(messages[0].text));
        QVERIFY(!messages[0].text.contains("assistenza"));
        click("btnCancel");
        QCOMPARE(m->index(row, columnOf(m, "Centralino")).data().toString(), QString("ROSSI"));
        QVERIFY(!mod->TblServizi->isEditing());
    }

    // A correction of a service that another workstation changed in the same column meanwhile:
    // Salva says so in plain words (no error dialog) and the list shows what is stored there.
    // Annulla of a correction likewise shows the values stored now, not those first read.
    void correctionOfAServiceChangedElsewhere()
    {
        WindowedModel *m = list->servicesModel();
        const int time = columnOf(m, "Ora inizio missione");
        int row = selectService(15);
        typeInto(row, time, "00.17");
        QCOMPARE(m->index(row, time).data().toString(), QString("00.17"));
        // The order matters: the cell is read and corrected first and the stored value changes
        // afterwards. The save then finds 00.18 where the cursor had read an older time. Here both
        // sides changed the same column, so the stored value wins, unlike in
        // correctionSavedInOneTransaction(), where different columns are both kept.
        testdb::adminSql(kDb, "UPDATE servizi SET ora_serv = '00.18' WHERE num = 15;"); // the other workstation
        QCOMPARE(save(), QString());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].text, QString::fromUtf8("Un'altra postazione ha modificato il servizio numero 15 mentre era in "
                                                     "modifica qui: la modifica fatta qui non è stata registrata. Ora sono "
                                                     "mostrati i dati registrati dall'altra postazione: ripetere la modifica "
                                                     "se serve ancora."));
        QCOMPARE(scalar("SELECT ora_serv FROM servizi WHERE num = 15").toString(), QString("00.18"));
        QVERIFY(!mod->TblServizi->updatesPending());
        QCOMPARE(m->index(row, time).data().toString(), QString("00.18"));

        messages.clear();
        row = selectService(16);
        typeInto(row, time, "00.17");
        QCOMPARE(m->index(row, time).data().toString(), QString("00.17"));
        testdb::adminSql(kDb, "UPDATE servizi SET ora_serv = '00.18' WHERE num = 16;");
        click("btnCancel");
        QVERIFY(messages.isEmpty());
        QCOMPARE(m->index(row, time).data().toString(), QString("00.18"));
        QCOMPARE(mod->TblServizi->value("ora_serv").toString(), QString("00.18"));
    }

    // A new service (Insert, or the down arrow on the last one) is the grid's current row, in its
    // first cell that takes typing: what is typed goes into it. The service that was current keeps
    // its values, and a value still being typed in it when the key came is written into it.
    void typedIntoTheAddedService_data()
    {
        QTest::addColumn<bool>("down");
        QTest::addColumn<QString>("typedBefore"); // in "Capo Servizio", without Enter
        QTest::newRow("Insert") << false << QString();
        QTest::newRow("down arrow on the last service") << true << QString();
        QTest::newRow("Insert while typing") << false << "VERDONE";
        QTest::newRow("down arrow while typing") << true << "VERDONE";
    }
    void typedIntoTheAddedService()
    {
        QFETCH(bool, down);
        QFETCH(QString, typedBefore);
        WindowedGrid *g = services();
        WindowedModel *m = list->servicesModel();
        list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list));
        const int rows = m->rowCount();
        const int centralino = columnOf(m, "Centralino"), cs = columnOf(m, "Capo Servizio");
        // The down arrow appends only from the last row, so that case starts there. Insert works
        // from anywhere and starts in the middle of the register, on service 9, to show that the
        // new row still comes last.
        const int from = down ? rows - 1 : selectService(9);
        g->setFocus();
        g->setCurrentRow(from, cs);
        const QString before = m->index(from, centralino).data().toString();
        const QString csBefore = m->index(from, cs).data().toString();
        testdb::typeKeys(g, typedBefore);
        testdb::pressKey(g, down ? Qt::Key_Down : Qt::Key_Insert);
        QCOMPARE(m->rowCount(), rows + 1);
        QCOMPARE(g->currentRow(), rows);
        QCOMPARE(g->currentIndex().column(), centralino); // "Numero" is not typed
        QCOMPARE(list->focusWidget(), g);
        // The tab ends the first cell and moves on to "Num. Mezzo", and Enter ends the second. Had
        // the keys gone to the service that was current before, its "Centralino" would no longer
        // equal `before`.
        testdb::typeKeys(g, "GIALLI\tAMB7\n");
        QCOMPARE(m->index(rows, centralino).data().toString(), QString("GIALLI"));
        QCOMPARE(m->index(rows, columnOf(m, "Num. Mezzo")).data().toString(), QString("AMB7"));
        QVERIFY(m->index(rows, cs).data().toString().isEmpty());
        QCOMPARE(m->index(from, centralino).data().toString(), before);
        QCOMPARE(m->index(from, cs).data().toString(), typedBefore.isEmpty() ? csBefore : typedBefore);
        QCOMPARE(mod->TblServizi->state(), DsState::Insert);
        // A value that was being typed has been posted to the earlier service and counts as one
        // pending change. The new row is still being inserted and isn't counted, so without typing
        // the count is 0. The cancel must then drop both.
        QCOMPARE(mod->TblServizi->pendingCount(), typedBefore.isEmpty() ? 0 : 1);
        click("btnCancel");
        QCOMPARE(m->rowCount(), rows);
        QCOMPARE(m->index(from, cs).data().toString(), csBefore);
        QCOMPARE(scalar("SELECT COUNT(*) FROM servizi WHERE centralino = 'GIALLI' OR cs = 'VERDONE'").toInt(), 0);
    }

    // Insert in the persons grid adds a person where the current one is: what is typed goes into
    // the new person, stored with the service; the person there before stays as it was.
    void typedIntoTheAddedPerson()
    {
        // Stored before the service is selected, so the persons grid reads it when the cursor
        // arrives there.
        testdb::adminSql(kDb,
                         "INSERT INTO trasport (num, nominativo, paese) VALUES (12, 'PRIMO PAZIENTE', 'LORMEZZO');");
        list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list));
        selectService(12);
        QTableView *persons = grid("grdTrasportati");
        QCOMPARE(persons->model()->rowCount(), 1);
        persons->setFocus();
        persons->setCurrentIndex(persons->model()->index(0, 2));
        QTest::keyClick(persons, Qt::Key_Insert);
        QCOMPARE(persons->model()->rowCount(), 2);
        QCOMPARE(persons->currentIndex(), persons->model()->index(mod->TblTrasport->currentIndex(), 1));
        QCOMPARE(list->focusWidget(), persons);
        // Typing starts in column 1, the name; a tab leads to the address in column 2. Enter stays
        // in the cell, and two tabs then lead from column 2 to column 4, the town. One more pair
        // of tabs reaches the cell that takes the 0.
        testdb::typeKeys(persons, "SECONDO PAZIENTE\tVIA VERDI 2\n\t\tVALDORNA\n\t\t0\n");
        QCOMPARE(save(), QString());
        // CONCAT_WS skips NULL values, so IFNULL puts a dash where the address is missing. It
        // shows that the first person was given no address by the typing meant for the second.
        QCOMPARE(scalar("SELECT GROUP_CONCAT(CONCAT_WS(' ', nominativo, IFNULL(indirizzo, '-'), paese) ORDER BY id "
                        "SEPARATOR '|') FROM trasport WHERE num = 12")
                     .toString(),
                 QString("PRIMO PAZIENTE - LORMEZZO|SECONDO PAZIENTE VIA VERDI 2 VALDORNA"));
    }

    // A person added with Insert above the others and left empty for a click on a person below:
    // the empty row is dropped, the person clicked is the current one, and nothing is stored.
    void blankPersonLeftForAnotherRow()
    {
        list->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(list));
        selectService(5);
        QTableView *persons = grid("grdTrasportati");
        QCOMPARE(persons->model()->rowCount(), 2);
        persons->setFocus();
        persons->setCurrentIndex(persons->model()->index(0, 1));
        QTest::keyClick(persons, Qt::Key_Insert);
        QCOMPARE(persons->model()->rowCount(), 3);
        QCOMPARE(mod->TblTrasport->currentIndex(), 0);
        // The blank row was inserted at row 0 and pushed ANNA VERDI from row 1 to row 2. The click
        // on row 2 removes the blank row first, so she ends up on row 1: the grid has to follow
        // the person and not the row number clicked.
        const QModelIndex anna = persons->model()->index(2, 1);
        QCOMPARE(anna.data().toString(), QString("ANNA VERDI"));
        QTest::mouseClick(persons->viewport(), Qt::LeftButton, {}, persons->visualRect(anna).center());
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(persons->model()->rowCount(), 2);
        QCOMPARE(mod->TblTrasport->state(), DsState::Browse);
        QCOMPARE(mod->TblTrasport->value("nominativo").toString(), QString("ANNA VERDI"));
        // Polled because the grid may catch up with the cursor only after the click has been
        // handled.
        QTRY_COMPARE(persons->currentIndex().row(), mod->TblTrasport->currentIndex());
        QVERIFY(!mod->TblTrasport->updatesPending());
        QCOMPARE(scalar("SELECT COUNT(*) FROM trasport WHERE num = 5").toInt(), 2);
    }

    // A longer value brought on screen by the bar widens its column; going back narrows nothing.
    void longerValueScrolledIntoViewWidensItsColumn()
    {
        const QString longer = "ASSOCIAZIONE SPORTIVA LORMEZZO"; // as long as the column allows
        testdb::adminSql(kDb, QString("UPDATE servizi SET cliente = '%1' WHERE num = 200;").arg(longer));
        // The list opens on the shared cursor's service, so going to service 5 and showing the
        // window again puts the first rows on screen, well away from service 200 and its long
        // value.
        selectService(5);
        list->hide();
        list->show();
        WindowedGrid *g = services();
        QCoreApplication::processEvents();
        const int col = columnOf(g->model(), "Cliente");
        const int needed = QFontMetrics(g->font()).horizontalAdvance(longer);
        QVERIFY(g->columnWidth(col) < needed); // not on screen yet
        const int row = selectService(200); // by code: the grid scrolls to it
        // The grid's own model holds the rows on screen, so a register row must be turned into a
        // screen row: with row 190 at the top, row 199 is row 9 of that model.
        QCOMPARE(g->model()->index(row - g->firstRow(), col).data().toString(), longer);
        QTRY_VERIFY(g->columnWidth(col) >= needed);
        const int widened = g->columnWidth(col);
        g->scrollToRow(0, QAbstractItemView::PositionAtTop);
        QCoreApplication::processEvents();
        QCOMPARE(g->columnWidth(col), widened);
        testdb::adminSql(kDb, "UPDATE servizi SET cliente = 'PRIVATO' WHERE num = 200;");
    }

    // Opening the list shows the busy cursor while the register is counted and the service placed,
    // and gives it back after, also when the register cannot be read.
    void busyWhileOpening()
    {
        QList<bool> busyWhileCounting;
        // The model resets while the register is being counted, which gives a point inside the
        // opening at which to sample the cursor. The connection is cut before the test ends
        // because the callback writes to a local list.
        auto seen = connect(list->servicesModel(), &QAbstractItemModel::modelReset, this,
                            [&] { busyWhileCounting << busyCursor(); });
        list->hide();
        list->show();
        QCoreApplication::processEvents(); // the service is placed once the grid is laid out
        disconnect(seen);
        QVERIFY(!busyWhileCounting.isEmpty());
        QVERIFY(!busyWhileCounting.contains(false));
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(messages.isEmpty());

        testdb::adminSql(kDb, "RENAME TABLE servizi TO servizi_altrove;");
        list->hide();
        list->show();
        QCoreApplication::processEvents();
        // The name is restored before anything is checked: a failing check leaves the test at
        // once, and every later test needs the table.
        testdb::adminSql(kDb, "RENAME TABLE servizi_altrove TO servizi;");
        QVERIFY(!messages.isEmpty());
        QCOMPARE(messages[0].kind, MsgKind::Error);
        QVERIFY(!busyAtMessage.contains(true));
        QVERIFY(!QApplication::overrideCursor());

        messages.clear();
        list->hide();
        list->show();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(list->servicesModel()->rowCount(), scalar("SELECT COUNT(*) FROM servizi").toInt());
    }

    void serviceStoredLaterIsListed()
    {
        // This service stays in the table: cardOfServiceWithoutPersons() looks for it again. It
        // becomes row 350, after the original 350 services.
        testdb::adminSql(kDb, serviceInsert("5000", "NUOVO") + ";");
        list->hide();
        list->show();
        WindowedModel *m = list->servicesModel();
        QCOMPARE(m->rowCount(), kServices + 1);
        QCOMPARE(m->index(kServices, 0).data().toString(), QString("5000"));
        services()->setCurrentRow(kServices, 3);
        QCOMPARE(mod->TblServizi->fieldByName("num")->asInteger(), 5000);
        QCOMPARE(list->findChild<QPlainTextEdit *>("DBMemo1")->toPlainText(), QString());
    }

    // The program makes the list at start-up and shows it much later: where the shared cursor went
    // meanwhile (here the last service, as after a new mission) is where the list opens.
    void madeEarlyOpensOnTheCursorsService()
    {
        reg::TFrmElServ early;
        early.resize(1100, 700);
        // Moves the shared cursor from end to end while the second window exists but is hidden.
        // Its model must still count 0 rows afterwards, and the position that matters is the
        // cursor's last one when show() is called.
        for (int i = 0; i < 2; ++i) {
            mod->TblServizi->last();
            mod->TblServizi->first();
        }
        mod->TblServizi->last();
        QCOMPARE(early.servicesModel()->rowCount(), 0); // not counted before it is shown
        const int total = scalar("SELECT COUNT(*) FROM servizi").toInt();
        const QString lastNum = scalar("SELECT num FROM servizi ORDER BY id DESC LIMIT 1").toString();
        early.show();
        QCoreApplication::processEvents();
        auto *g = early.findChild<WindowedGrid *>("grdServizi");
        QCOMPARE(g->totalRows(), total);
        QCOMPARE(g->currentRow(), total - 1);
        QCOMPARE(g->currentIndex().siblingAtColumn(0).data().toString(), lastNum);
        QCOMPARE(mod->TblServizi->value("num").toString(), lastNum);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
    }

    void cardOfCancelledServiceWithTwoPersons()
    {
        // Cancelled after start-up: the card must still find it.
        testdb::adminSql(kDb, serviceInsert("6000", "MEZZO GUASTO", "bolla2, deleted, ELI, MSA, MSAonB, note",
                                            "'13', 1, 'True', 'False', 'True', 'Nota'")
                                  + ";UPDATE servizi SET bolla = '12' WHERE num = 6000;"
                              "INSERT INTO trasport (num, nominativo, paese, cap) VALUES (6000, 'PRIMO', 'A', 1000),"
                              "(6000, 'SECONDO', 'B', 2000);");
        // Kept in the global for the card tests that follow and deleted in cleanupTestCase(). The
        // new service must be the first row of last10serv for the selection below to open its
        // card.
        auto *home = new frame::TFrmMain;
        frame::FrmMain = home;
        home->RefreshQuery();
        home->last10serv->setCurrentIndex(home->last10serv->model()->index(0, 0));
        QCOMPARE(home->last10serv->model()->index(0, 0).data().toString(), QString("6000"));

        QStringList seen;
        // Each flag starts as the opposite of what is expected, so the test also fails if the card
        // never opens and the callback never runs.
        bool annullato = false, eli = false, msa = true, onBoard = false;
        onNextModal([&](QWidget *w) {
            auto *card = qobject_cast<reg::TFrmReport *>(w);
            if (!card)
                return;
            auto text = [card](const char *n) { return card->findChild<QLabel *>(n)->text(); };
            annullato = card->findChild<QLabel *>("lblAnnullato")->isVisible();
            eli = card->findChild<QCheckBox *>("ELI")->isChecked();
            msa = card->findChild<QCheckBox *>("MSA")->isChecked();
            onBoard = card->findChild<QCheckBox *>("MSAonB")->isChecked();
            seen << text("tipo") << text("bolla") << text("nominativo");
            // The name is read before and after this click to show that the card moves from the
            // first person to the second. Escape comes last, because it ends the modal loop in
            // which last10servDblClick() is waiting.
            card->findChild<QAbstractButton *>("btnNext")->click();
            seen << text("nominativo") << text("cap");
            QTest::keyClick(card, Qt::Key_Escape);
        });
        home->last10servDblClick();
        QCOMPARE(seen, (QStringList{"MEZZO GUASTO", "12 - 13", "PRIMO", "SECONDO", "2000"}));
        QVERIFY(annullato);
        QVERIFY(eli);
        QVERIFY(!msa);
        QVERIFY(onBoard);
        QVERIFY(!reg::FrmReport->isVisible());
        QCOMPARE(mod->TblServizi->fieldByName("num")->asInteger(), 6000);
    }

    void cardOfServiceWithoutPersons()
    {
        frame::FrmMain->RefreshQuery();
        const QAbstractItemModel *m = frame::FrmMain->last10serv->model();
        // Finds service 5000 by its number, since its place among the latest services depends on
        // what was stored after it. "person" starts as "x" so that an empty name read from the
        // card differs from a card that never opened.
        int row = 0;
        while (row < m->rowCount() && m->index(row, 0).data().toString() != "5000")
            ++row;
        frame::FrmMain->last10serv->setCurrentIndex(m->index(row, 0));
        QString person = "x";
        bool annullato = true;
        onNextModal([&](QWidget *w) {
            if (auto *card = qobject_cast<reg::TFrmReport *>(w)) {
                person = card->findChild<QLabel *>("nominativo")->text();
                annullato = card->findChild<QLabel *>("lblAnnullato")->isVisible();
                card->findChild<QAbstractButton *>("Button1")->click();
            }
        });
        frame::FrmMain->last10servDblClick();
        QCOMPARE(person, QString());
        QVERIFY(!annullato);
        QCOMPARE(mod->TblServizi->fieldByName("num")->asInteger(), 5000);
    }

    void cardWithoutSelectionShowsTheError()
    {
        frame::FrmMain->last10serv->setCurrentIndex({});
        frame::FrmMain->last10serv->selectionModel()->clearCurrentIndex();
        QString dialogText;
        bool cardShown = false;
        onNextModal([&](QWidget *w) {
            if (auto *dlg = qobject_cast<frame::TFrmException *>(w)) {
                dialogText = dlg->TextLabel->toPlainText();
                dlg->close();
                // The card opens after the error dialog has closed, so its callback is set up from
                // within the first one. If it were set up earlier, it would meet the error dialog
                // instead of the card.
                onNextModal([&](QWidget *w2) {
                    cardShown = qobject_cast<reg::TFrmReport *>(w2) != nullptr;
                    w2->close();
                });
            }
        });
        frame::FrmMain->last10servDblClick();
        QVERIFY(dialogText.startsWith("Impossibile visualizzare questa scheda a causa di un errore sconosciuto."));
        QVERIFY(cardShown); // the card carries on with the current rows
    }

    // Opened again on a register of several thousand services over many blocks of ids, after
    // another workstation deleted, added and corrected services: the list stands on the shared
    // cursor's service and the bar dragged far from it shows the rows there.
    void openedAgainAfterChangesElsewhereShowsFarRows()
    {
        // Numbers run from 100001 to 106000 and ids from 100002 to 112000 in steps of two. Ids and
        // positions thus differ widely, and a row can't be found by taking an id for a position.
        testdb::adminSql(kDb, serviceInsert("100000 + seq", "TRASPORTO", "id", "100000 + seq * 2")
                                  + " FROM seq_1_to_6000;");
        // Asks the server directly which service stands at a position, counted from 0 as in the
        // grid, so the expected rows don't come from the model under test.
        auto numAt = [](int position) {
            return scalar(QString("SELECT num FROM servizi ORDER BY id LIMIT 1 OFFSET %1").arg(position)).toString();
        };
        // The cursor is moved while the list is hidden, so the list has to find the service's
        // position as it opens. In a full run service 104500 has 352 older services and 4499 of
        // the new ones before it, so it stands on row 4851.
        auto openOn = [&](int num) {
            list->hide();
            QVERIFY(mod->TblServizi->locate("num", num));
            list->show();
            QCoreApplication::processEvents();
            WindowedGrid *g = services();
            const int total = scalar("SELECT COUNT(*) FROM servizi").toInt();
            QCOMPARE(g->totalRows(), total);
            QCOMPARE(g->verticalScrollBar()->maximum(), total - g->visibleRows());
            QCOMPARE(g->currentRow(),
                     scalar(QString("SELECT COUNT(*) FROM servizi WHERE id < (SELECT id FROM servizi WHERE num = %1)")
                                .arg(num))
                         .toInt());
            QCOMPARE(g->currentIndex().siblingAtColumn(0).data().toString(), QString::number(num));
            // With 6352 services the bar goes to rows 3176, 1270 and 5452, on both sides of
            // service 104500. At each stop every fifth visible row is compared with the server.
            for (const int first : {total / 2, total / 5, total - 900}) {
                g->verticalScrollBar()->setValue(first);
                QCOMPARE(g->firstRow(), first);
                for (int r = 0; r < g->visibleRows(); r += 5)
                    QCOMPARE(g->model()->index(r, 0).data().toString(), numAt(first + r));
            }
        };
        openOn(104500);
        // Removes 301 services that come before 104500 and adds 50 at the end: the total goes from
        // 6352 to 6101, and service 104500 moves from row 4851 to 4550. The service renumbered
        // 999999 keeps its id, so it keeps its place too.
        testdb::adminSql(kDb, "DELETE FROM servizi WHERE num BETWEEN 101000 AND 101300;"
                              "UPDATE servizi SET num = 999999 WHERE num = 103000;"
                              + serviceInsert("200000 + seq", "TRASPORTO", "id", "120000 + seq") + " FROM seq_1_to_50;");
        openOn(104500);
        openOn(200);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        // Deleting by id also takes the renumbered service, which a condition on its old number
        // would miss. The list is then shown again so that it counts the smaller register.
        testdb::adminSql(kDb, "DELETE FROM servizi WHERE id >= 100000;");
        list->hide();
        list->show();
    }
};

QTEST_MAIN(TstElServ)
#include "tst_elserv.moc"
