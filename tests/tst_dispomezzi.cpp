/*
 * Drives the vehicle availability dialog through its widgets and actions, then checks what the
 * controls show against what the database holds. One database, one main module and one dialog are
 * built once and shared by all tests; init and cleanup hide and reopen the dialog around each
 * test, so that its week is read again. Rows outlive the test that wrote them, and Qt Test runs
 * the slots in declaration order, so several tests put back or delete the rows they touch. Values
 * typed but not yet saved are read from the dialog's dataset, stored ones by separate SQL.
 */
#include "TestDb.h"

#include "ui_untDispoMezzi.h"

#include "frame/UntMain.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"
#include "register/svrFrame118.h"
#include "registries/untDispoMezzi.h"

#include "ui_svrFrame118.h"

#include <QAction>
#include <QFont>
#include <QTableView>
#include <QTime>
#include <QtTest>

using namespace platform;
using registries::TfrmDispoMezzi;

namespace {
const QString kDb = QStringLiteral("tst_dispomezzi");
// Seeded as a post and later compared in full, so a widget, field or column that cut the name
// short would make periodAtAPost fail.
const QString kLongPost = QStringLiteral("PARCHEGGIO OSPEDALE NUOVO LORMEZZOS"); // 35 characters

// Also runs UPDATE statements, in which case the result is ignored.
QVariant sql(const QString &s) { return testdb::scalar(kDb, s); }

// Picks an item as an operator would. Matching by prefix lets "AMB3" find an entry such as "AMB3 -
// AMBULANZA". A failed check returns from this helper only: the test is marked failed, but its
// remaining lines still run.
void chooseItem(QComboBox *cb, const QString &text)
{
    const int i = cb->findText(text, Qt::MatchStartsWith);
    QVERIFY2(i >= 0, qPrintable(cb->objectName() + ": no item " + text));
    cb->setCurrentIndex(i);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so handlers
    // connected to it would not run without this.
    emit cb->activated(i);
}

// Turns "07.30" into 450. Text that is no time, the empty one included, gives -1000, which is far
// from every minute of the day (0 to 1439), so aboutNow rejects it.
int minutesSinceMidnight(const QString &hhmm)
{
    const QTime t = QTime::fromString(hhmm, "hh.mm");
    return t.isValid() ? t.hour() * 60 + t.minute() : -1000;
}

// Allows one minute of difference because the clock may tick between the dialog filling the field
// and this check: "10.59" read at 11.00 compares 659 with 660 and passes.
bool aboutNow(const QString &hhmm)
{
    const QTime now = QTime::currentTime();
    return qAbs(minutesSinceMidnight(hhmm) - (now.hour() * 60 + now.minute())) <= 1;
}
} // namespace

// The weekly availability of the vehicles: the week shown, new, changed, ended and deleted
// periods, closing with a pending period, and the rows shared with the 118 mission frame.
class TstDispoMezzi : public QObject {
    Q_OBJECT
    MsgButton question = mbYes;
    // Answers the message boxes: a box offering Yes gets the current value of question, another
    // gets Cancel if it has that button, else OK. The lambda reads question at the time of the
    // call, so a test may change the answer between two actions.
    testdb::MessageRecorder messages{[this](const MsgRequest &r) {
        if (r.buttons & mbYes)
            return question;
        return (r.buttons & mbCancel) ? mbCancel : mbOK;
    }};
    testdb::MainModule mod;
    TfrmDispoMezzi *dlg = nullptr;
    // Belongs to dlg and is valid only as long as dlg exists.
    Ui::TfrmDispoMezzi *ui = nullptr;

    // The dataset behind the grid and the detail. While a period is being edited it holds the
    // values not yet stored, which sql() cannot see.
    Query *q() const { return mod->qryOrariDispo; }
    // The grid row of the period with that id; -1 when the week does not show it.
    int rowOf(int id) const
    {
        // The scan reads the loaded rows by position and leaves the current record alone. The
        // result also serves as the row number in the grid's model.
        const int col = q()->fieldByName("id")->index();
        for (int r = 0; r < q()->loadedCount(); ++r)
            if (q()->loadedValue(r, col).toInt() == id)
                return r;
        return -1;
    }
    // Goes through the grid rather than the dataset, so the last check also proves that
    // highlighting a row moves the dataset to the same period.
    void select(int id)
    {
        const int r = rowOf(id);
        QVERIFY2(r >= 0, qPrintable(QString("period %1 not in the week").arg(id)));
        ui->elenco->selectRow(r);
        QCOMPARE(q()->value("id").toInt(), id);
    }
    // Names the row just stored as long as new ids are higher than the existing ones; tests take
    // the value before and after to tell whether anything was inserted.
    int lastId() const { return sql("select max(id) from oraridispo").toInt(); }
    // The column name is pasted into the statement because SQL cannot bind identifiers. Compared
    // as text, NULL and an empty string look the same; tests that care about the difference call
    // isNull().
    QVariant column(int id, const char *name) const
    {
        return sql(QString("select %1 from oraridispo where id = %2").arg(name).arg(id));
    }
    // Types a day into the picker of the period, section by section from the first; a picker
    // that shows no day is first stepped onto one.
    void typeDay(const QDate &day)
    {
        ui->Giorno->setFocus();
        if (ui->Giorno->date() == ui->Giorno->minimumDate())
            QTest::keyClick(ui->Giorno, Qt::Key_Up);
        // The day goes in as eight digits without separators, 14 December 2026 as 14122026. The
        // picker moves on when a section is full, so typing has to start in the day section.
        ui->Giorno->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(ui->Giorno, day.toString("ddMMyyyy"));
    }
    // The state with no period pending: the detail is locked, and the actions that start something
    // are available. Exact counterpart of checkEditing.
    void checkBrowse()
    {
        QVERIFY(!ui->grpOrari->isEnabled());
        QVERIFY(!ui->grpPartenza->isEnabled());
        QVERIFY(!ui->grpConvenzione->isEnabled());
        QVERIFY(dlg->acnNew->isEnabled() && dlg->acnModify->isEnabled() && dlg->acnDelete->isEnabled());
        QVERIFY(!dlg->acnUndo->isEnabled() && !dlg->acnSave->isEnabled());
        QVERIFY(dlg->acnClose->isEnabled());
        QVERIFY(ui->setday->isEnabled());
    }
    void checkEditing()
    {
        QVERIFY(ui->grpOrari->isEnabled());
        QVERIFY(ui->grpPartenza->isEnabled());
        QVERIFY(ui->grpConvenzione->isEnabled());
        QVERIFY(!dlg->acnNew->isEnabled() && !dlg->acnModify->isEnabled() && !dlg->acnDelete->isEnabled());
        QVERIFY(dlg->acnUndo->isEnabled() && dlg->acnSave->isEnabled());
        // Only the action is blocked. The window can still be closed by its close box, which then
        // tries to store the period, as pendingPeriodStoredOnClose shows.
        QVERIFY(!dlg->acnClose->isEnabled());
        QVERIFY(!ui->setday->isEnabled()); // no other week while a period is pending
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        // Period 1 is open and period 2 ended, both today. Period 3 lies seven days back, the same
        // weekday one week earlier, so it is outside the current week whatever day the tests run.
        testdb::adminSql(kDb, QString("INSERT INTO colonnine (colonnina, comune) VALUES ('%1', 'LORMEZZO');"
                                      "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('ROSSI', 0, 0);"
                                      "INSERT INTO oraridispo (id, giorno, mezzo, convenzione, operativa, posizione, "
                                      "ora_inizio, ora_fine) VALUES "
                                      "(1, CURDATE(), 'AMB1', 'H24', 1, 'SEDE', '07.00', NULL),"
                                      "(2, CURDATE(), 'AMB2', 'H16', 0, NULL, '08.00', '12.00'),"
                                      "(3, CURDATE() - INTERVAL 7 DAY, 'AMB3', 'EST', 1, 'SEDE', '09.00', NULL);")
                                  .arg(kLongPost));
        QVERIFY(mod.open(kDb));
        frame::FrmAuto = new frame::TFrmAuto;
        frame::FrmMain = new frame::TFrmMain;
        frame::FrmMain->show();
        dlg = new TfrmDispoMezzi;
        // The global points at the same object, so code that reaches the dialog through it works
        // on the one under test.
        registries::frmDispoMezzi = dlg;
        ui = dlg->ui;
        dlg->resize(1024, 700);
    }
    // Takes things down in the reverse order of their creation: the windows first, the module with
    // the datasets last. Each global ends up null rather than pointing at a deleted window.
    void cleanupTestCase()
    {
        registries::frmDispoMezzi = nullptr;
        delete dlg;
        delete frame::FrmMain;
        frame::FrmMain = nullptr;
        delete frame::FrmAuto;
        frame::FrmAuto = nullptr;
        mod.reset();
    }
    void init()
    {
        // Tests count the messages exactly, so those of the previous test must not remain.
        messages.clear();
        question = mbYes;
        dlg->show(); // each test starts from a fresh opening on today's week
    }
    // Runs after a failed test too, which may have stopped in the middle of an edit. That period
    // is dropped first, so the next test does not open in the editing state. Hiding matters as
    // well: show() on a window already visible would not count as a new opening.
    void cleanup()
    {
        if (dlg->pending())
            dlg->acnUndoExecute();
        dlg->hide();
    }

    void opensOnTodaysWeek()
    {
        const QDate today = QDate::currentDate();
        // dayOfWeek runs from 1 for Monday to 7 for Sunday, so Sunday the 20th goes back six days
        // to the 14th and a Monday stays where it is.
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        QCOMPARE(ui->Settimana_da->text(), "Settimana dal " + monday.toString("dd/MM/yyyy"));
        QCOMPARE(ui->settimana_al->text(), "al " + monday.addDays(6).toString("dd/MM/yyyy"));
        QCOMPARE(ui->setday->date(), today);
        QCOMPARE(ui->Giorno->date(), today);
        QVERIFY(rowOf(1) >= 0 && rowOf(2) >= 0);
        QCOMPARE(rowOf(3), -1); // last week's
        checkBrowse();
        QVERIFY(!dlg->pending());
        QVERIFY(!q()->updatesPending());
        QVERIFY(!ui->rdiFine->isChecked());
        QVERIFY(!ui->ora_fine->isEnabled());
        QCOMPARE(ui->elenco->model()->headerData(3, Qt::Horizontal).toString(), QString("Ambulanza"));
        // Open periods in bold on sky blue; ended ones as usual.
        auto *model = ui->elenco->model();
        QCOMPARE(model->index(rowOf(1), 0).data(Qt::BackgroundRole).value<QColor>(), QColor(166, 202, 240));
        QVERIFY(model->index(rowOf(1), 5).data(Qt::FontRole).value<QFont>().bold());
        // An invalid value means the model sets no colour of its own, and the view paints the row
        // in its default style.
        QVERIFY(!model->index(rowOf(2), 0).data(Qt::BackgroundRole).isValid());
        QCOMPARE(model->index(rowOf(2), 0).data(Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
    }

    // The detail shows the period the grid highlights from the opening on: its day and its end,
    // here a period another workstation ended on another day of the week. Modifica and Annulla
    // keep showing that period.
    void opensShowingTheHighlightedPeriod()
    {
        // init has already opened the dialog; it is hidden so that the change below is in the
        // table before the next opening reads it.
        dlg->hide();
        const QDate today = QDate::currentDate();
        const QDate monday = today.addDays(1 - today.dayOfWeek());
        // A day that differs from today but is still in the week shown: Tuesday when today is
        // Monday, otherwise Monday. If it equalled today, a detail wrongly left on today would go
        // unnoticed.
        const QDate other = today == monday ? monday.addDays(1) : monday;
        sql(QString("UPDATE oraridispo SET giorno = '%1', operativa = 0, posizione = NULL, ora_fine = '12.30' WHERE id = 1")
                .arg(other.toString(Qt::ISODate)));
        dlg->show();
        // Compares the detail with whatever record is current, so it also holds right after
        // opening, before the test has selected anything. An operativa of 1 means open; any other
        // value must show as ended.
        auto shown = [this] {
            const int row = q()->currentIndex();
            QVERIFY(row >= 0);
            QVERIFY(ui->elenco->selectionModel()->isRowSelected(row, QModelIndex()));
            QCOMPARE(ui->Giorno->date(), q()->value("giorno").toDate());
            QCOMPARE(ui->rdiFine->isChecked(), q()->value("operativa").toInt() != 1);
        };
        shown();
        select(1);
        shown();
        QCOMPARE(ui->Giorno->date(), other);
        QVERIFY(ui->rdiFine->isChecked());
        dlg->acnModify->trigger();
        shown();
        QCOMPARE(ui->Giorno->date(), other);
        QCOMPARE(ui->ora_fine->text(), QString("12.30"));
        dlg->acnUndo->trigger();
        shown();
        QVERIFY(ui->rdiFine->isChecked());
        // Restores the seeded values, because later tests expect period 1 open, today and at the
        // base.
        sql("UPDATE oraridispo SET giorno = CURDATE(), operativa = 1, posizione = 'SEDE', ora_fine = NULL WHERE id = 1");
    }

    // Fixed dates for the edges of a week: Sunday closes the week begun on the Monday before it,
    // and 3 January 2027 belongs to the week that starts on 28 December 2026.
    void weekBounds_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::newRow("wednesday") << QDate(2026, 12, 16) << "14/12/2026" << "20/12/2026";
        QTest::newRow("sunday") << QDate(2026, 12, 20) << "14/12/2026" << "20/12/2026";
        QTest::newRow("monday") << QDate(2026, 12, 21) << "21/12/2026" << "27/12/2026";
        QTest::newRow("sunday across the year") << QDate(2027, 1, 3) << "28/12/2026" << "03/01/2027";
    }
    void weekBounds()
    {
        QFETCH(QDate, day);
        QFETCH(QString, from);
        QFETCH(QString, to);
        ui->setday->setDate(day);
        QCOMPARE(ui->Settimana_da->text(), "Settimana dal " + from);
        QCOMPARE(ui->settimana_al->text(), "al " + to);
        QCOMPARE(dlg->monday().dayOfWeek(), 1);
        // The labels could be right while the query reads other days, so its parameters are
        // checked separately.
        QCOMPARE(q()->param("dal").toDate(), QDate::fromString(from, "dd/MM/yyyy"));
        QCOMPARE(q()->param("al").toDate(), QDate::fromString(to, "dd/MM/yyyy"));
    }

    void lastWeekShowsItsPeriods()
    {
        ui->setday->setDate(QDate::currentDate().addDays(-7));
        QVERIFY(rowOf(3) >= 0);
        QCOMPARE(rowOf(1), -1);
    }

    // New, then Salva with only a vehicle chosen: the defaults are stored. Without the vehicle
    // the period is refused and stays pending.
    void newThenSaveStoresTheDefaults()
    {
        const int before = lastId();
        QTest::mouseClick(ui->btnNew, Qt::LeftButton);
        checkEditing();
        // A widget has focus only while its window is active, which some test platforms never
        // grant, so focus is required only when the dialog is active.
        QVERIFY(ui->MEZZO->hasFocus() || !dlg->isActiveWindow());
        QVERIFY(aboutNow(ui->ora_inizio->text()));
        QVERIFY(ui->rdiEST->isChecked());
        QTest::mouseClick(ui->btnSave, Qt::LeftButton);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Il campo 'Mezzo' deve avere un valore"));
        // The refusal must come before anything is inserted, so the highest id has not moved.
        QCOMPARE(lastId(), before);
        checkEditing();
        messages.clear();
        chooseItem(ui->MEZZO, "AMB2");
        QTest::mouseClick(ui->btnSave, Qt::LeftButton);
        QVERIFY(messages.isEmpty());
        checkBrowse();
        const int id = lastId();
        QVERIFY(id > before);
        QCOMPARE(column(id, "giorno").toDate(), QDate::currentDate());
        QCOMPARE(column(id, "convenzione").toString(), QString("EST"));
        QCOMPARE(column(id, "posizione").toString(), QString("SEDE"));
        QCOMPARE(column(id, "operativa").toInt(), 1);
        QCOMPARE(column(id, "ora_fine").toString(), QString(""));
        QVERIFY(aboutNow(column(id, "ora_inizio").toString()));
        QCOMPARE(column(id, "mezzo").toString(), QString("AMB2"));
        QVERIFY(rowOf(id) >= 0); // the week is read again
        QVERIFY(ui->elenco->model()->rowCount() == q()->loadedCount());
    }

    // Choosing the end on a new period enables the end time and fills it with the current time;
    // the saved row is not operative and has no position.
    void newEndedPeriod()
    {
        dlg->acnNew->trigger();
        chooseItem(ui->MEZZO, "AMB3");
        chooseItem(ui->MEZZO, "AMB3"); // shows the vehicle's type beside its code
        QVERIFY(ui->MEZZO->currentText().startsWith("AMB3 - AMBULANZA"));
        ui->rdiH24->click();
        ui->rdiFine->click();
        QVERIFY(ui->ora_fine->isEnabled());
        QVERIFY(aboutNow(ui->ora_fine->text()));
        dlg->acnSave->trigger();
        const int id = lastId();
        QCOMPARE(column(id, "mezzo").toString(), QString("AMB3"));
        QCOMPARE(column(id, "convenzione").toString(), QString("H24"));
        QCOMPARE(column(id, "operativa").toInt(), 0);
        QVERIFY(aboutNow(column(id, "ora_fine").toString()));
        QCOMPARE(column(id, "posizione").toString(), QString(""));
    }

    void periodAtAPost()
    {
        dlg->acnNew->trigger();
        chooseItem(ui->MEZZO, "AMB2");
        ui->rdiColonnina->click();
        QVERIFY(ui->COLONNINA->isEnabled());
        // Choosing the post radio empties the position at once; it stays null until a post is
        // picked.
        QVERIFY(q()->fieldByName("posizione")->isNull());
        chooseItem(ui->COLONNINA, kLongPost);
        // The choice reaches the dataset immediately, before Salva.
        QCOMPARE(q()->value("posizione").toString(), kLongPost);
        dlg->acnSave->trigger();
        QCOMPARE(column(lastId(), "posizione").toString(), kLongPost); // the whole name
        QCOMPARE(column(lastId(), "operativa").toInt(), 1);

        // The next new period starts at the base, the post radio still chosen: no post picked,
        // no position stored.
        dlg->acnNew->trigger();
        chooseItem(ui->MEZZO, "AMB3");
        QVERIFY(ui->rdiColonnina->isChecked());
        QCOMPARE(q()->value("posizione").toString(), QString("SEDE"));
        dlg->acnSave->trigger();
        QCOMPARE(column(lastId(), "posizione").toString(), QString(""));
        // The dialog is shared and the radio keeps its state from one period to the next, so a
        // later test would otherwise start with the post chosen.
        ui->rdiSede->setChecked(true);
    }

    // Ends period 1 and opens it again, following the end time, the position and the row colour
    // both ways. It finishes with the row as seeded, apart from what the dialog does not change.
    void endAndReopenAPeriod()
    {
        select(1);
        dlg->acnModify->trigger();
        checkEditing();
        QVERIFY(!ui->rdiFine->isChecked());
        QVERIFY(!ui->ora_fine->isEnabled());
        QVERIFY(!ui->Giorno->isEnabled()); // a change keeps the day
        QVERIFY(ui->rdiH24->isChecked());
        ui->rdiFine->click();
        // An ended vehicle stands nowhere: the position is cleared by the click itself, not by the
        // save.
        QVERIFY(q()->fieldByName("posizione")->isNull());
        dlg->acnSave->trigger();
        QCOMPARE(column(1, "operativa").toInt(), 0);
        QVERIFY(aboutNow(column(1, "ora_fine").toString()));
        QVERIFY(column(1, "posizione").isNull());
        QVERIFY(!ui->elenco->model()->index(rowOf(1), 0).data(Qt::BackgroundRole).isValid());

        select(1);
        dlg->acnModify->trigger();
        QVERIFY(ui->rdiFine->isChecked());
        QVERIFY(ui->ora_fine->isEnabled());
        // A second click takes the end away again. The end time goes back to NULL and the position
        // to the base, as the stored row shows below.
        ui->rdiFine->click();
        QVERIFY(!ui->ora_fine->isEnabled());
        dlg->acnSave->trigger();
        QCOMPARE(column(1, "operativa").toInt(), 1);
        QVERIFY(column(1, "ora_fine").isNull());
        QCOMPARE(column(1, "posizione").toString(), QString("SEDE"));
        QCOMPARE(column(1, "giorno").toDate(), QDate::currentDate());
    }

    void undoDropsThePeriod()
    {
        const int before = sql("select count(*) from oraridispo").toInt();
        dlg->acnNew->trigger();
        dlg->acnUndo->trigger();
        checkBrowse();
        QCOMPARE(sql("select count(*) from oraridispo").toInt(), before);
        // Locked controls alone would not prove the undo; the dataset must have left its edit
        // state too.
        QVERIFY(!q()->isEditing());
    }

    void deleteAsksFirst()
    {
        testdb::adminSql(kDb, "INSERT INTO oraridispo (id, giorno, mezzo, convenzione, operativa, posizione, ora_inizio)"
                              " VALUES (50, CURDATE(), 'DIS1', 'EST', 1, 'SEDE', '10.00');");
        // The row was inserted behind the dialog's back and the dialog is already visible, so the
        // opening handler is called directly to read the week again.
        dlg->FormShow();
        select(50);
        question = mbNo;
        dlg->acnDelete->trigger();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Eliminare la riga selezionata?"));
        QCOMPARE(sql("select count(*) from oraridispo where id = 50").toInt(), 1);
        QVERIFY(rowOf(50) >= 0);

        question = mbYes;
        // No new selection is needed: after the answer No, period 50 is still the highlighted one.
        dlg->acnDelete->trigger();
        QCOMPARE(sql("select count(*) from oraridispo where id = 50").toInt(), 0);
        QCOMPARE(rowOf(50), -1);
        QVERIFY(!ui->rdiFine->isChecked());
    }

    void pendingPeriodStoredOnClose()
    {
        const int before = lastId();
        dlg->acnNew->trigger();
        chooseItem(ui->MEZZO, "DIS2");
        // Closes the window itself, since the Close action is disabled while a period is pending.
        // Closing stores a complete period without a click on Salva.
        dlg->close();
        QVERIFY(!dlg->isVisible());
        QVERIFY(lastId() > before);
        QCOMPARE(column(lastId(), "mezzo").toString(), QString("DIS2"));
        QVERIFY(!q()->isEditing());
    }

    // The main window's action shows the dialog modally; the home page then lists the change.
    void actionRefreshesTheHomePage()
    {
        // The action has to show the dialog itself, modally, so the opening made by init is undone
        // first.
        dlg->hide();
        QTableView *grid = frame::FrmMain->gridMezziAttivi;
        // Brings the home page up to date with the rows left by earlier tests, so the count taken
        // next differs only by the period added below.
        frame::FrmMain->RefreshQuery();
        const int open = grid->model()->rowCount();
        bool seen = false;
        // Must be set up before the trigger, which does not return until the dialog is closed. For
        // the same reason the lambda may capture locals by reference.
        testdb::whenModal<TfrmDispoMezzi>([&](TfrmDispoMezzi *d) {
            seen = true;
            d->acnNew->trigger();
            chooseItem(d->ui->MEZZO, "AMB1");
            d->acnSave->trigger();
            d->acnClose->trigger();
        });
        frame::FrmAuto->acnDispoMezzi->trigger();
        // Without this, a callback that never ran would be reported only as a puzzling row count.
        QVERIFY(seen);
        QVERIFY(!dlg->isVisible());
        QCOMPARE(grid->model()->rowCount(), open + 1);
    }

    // A 118 mission that ends its vehicle's period, and the dialog, work on the same rows.
    void missionAndDialogShareThePeriods()
    {
        // Leaves AMB2 with a single period, so the mission can end no other than number 60.
        testdb::adminSql(kDb, "DELETE FROM oraridispo WHERE mezzo = 'AMB2';"
                              "INSERT INTO oraridispo (id, giorno, mezzo, convenzione, operativa, posizione, ora_inizio)"
                              " VALUES (60, CURDATE(), 'AMB2', 'H24', 1, 'SEDE', '06.00');");
        testdb::OpenWindows<reg::TfrmServizi> forms;
        reg::TfrmServizi *f = forms.open(); // reads the open periods now
        testdb::choose(f->TIPO, "118");

        // The dialog moves the period to a post meanwhile.
        dlg->FormShow();
        select(60);
        dlg->acnModify->trigger();
        ui->rdiColonnina->click();
        chooseItem(ui->COLONNINA, kLongPost);
        dlg->acnSave->trigger();
        QCOMPARE(column(60, "posizione").toString(), kLongPost);

        // The mission then ends the period: it finds the row as it is now.
        auto *frame = qobject_cast<reg::TFrame118 *>(f->FrameServizio());
        QVERIFY(frame);
        Dataset *r = f->dmServizio()->TblServizi;
        const std::pair<const char *, QVariant> values[] = {
            {"centralino", "ROSSI"}, {"luogo", "VIA VERDI 3"}, {"luogo_citta", "LORMEZZO"}, {"motivo", "MALORE"},
            {"autista", "ROSSI"},    {"km", 12},               {"bolla", "123"},            {"stato", "NON NECESSARIO"},
            {"num118", "A1"}};
        // The mission's other fields are written straight into its dataset; vehicle and position
        // go through the widgets, because they are what links the mission to the period.
        for (const auto &[c, v] : values)
            r->setValue(c, v);
        testdb::choose(frame->ui->MEZZO, "AMB2");
        frame->ui->POSIZIONE->setCurrentText("NON DISPONIBILE");
        QVERIFY(f->Save());
        QCOMPARE(column(60, "operativa").toInt(), 0);

        // The dialog shows the period ended when it opens again.
        dlg->hide();
        dlg->show();
        QVERIFY(rowOf(60) >= 0);
        select(60);
        QCOMPARE(q()->value("operativa").toInt(), 0);
        QVERIFY(!ui->elenco->model()->index(rowOf(60), 0).data(Qt::BackgroundRole).isValid());
        forms.closeAll();
    }

    // Modifica with no period selected changes nothing and starts nothing: in an empty week,
    // and in a week whose only period the operator unselected.
    void modifyWithNothingSelected_data()
    {
        QTest::addColumn<bool>("emptyWeek");
        QTest::newRow("empty week") << true;
        QTest::newRow("period unselected") << false;
    }
    void modifyWithNothingSelected()
    {
        QFETCH(bool, emptyWeek);
        // Ten whole weeks ahead, beyond the days used by the other tests, so the week is empty
        // unless the row inserted below is there.
        const QDate day = QDate::currentDate().addDays(70);
        if (!emptyWeek)
            testdb::adminSql(kDb, QString("INSERT INTO oraridispo (id, giorno, mezzo, convenzione, operativa, posizione,"
                                          " ora_inizio) VALUES (70, '%1', 'AMB3', 'H24', 1, 'SEDE', '07.00');")
                                      .arg(day.toString("yyyy-MM-dd")));
        const int rows = sql("select count(*) from oraridispo").toInt();
        ui->setday->setDate(day);
        QCOMPARE(q()->loadedCount(), emptyWeek ? 0 : 1);
        if (!emptyWeek) {
            // The grid shows the current period selected; a Ctrl+click takes the selection away.
            const QRect cell = ui->elenco->visualRect(ui->elenco->model()->index(0, 1));
            QVERIFY(ui->elenco->selectionModel()->isRowSelected(0, {}));
            QTest::mouseClick(ui->elenco->viewport(), Qt::LeftButton, Qt::ControlModifier, cell.center());
            QVERIFY(!ui->elenco->selectionModel()->hasSelection());
        }
        QTest::mouseClick(ui->btnModifica, Qt::LeftButton);
        QVERIFY(!dlg->pending());
        checkBrowse();
        QTest::mouseClick(ui->btnSave, Qt::LeftButton); // disabled: nothing to store
        dlg->close();
        QVERIFY(messages.isEmpty());
        QCOMPARE(sql("select count(*) from oraridispo").toInt(), rows);
        // Looks for the blank record that an edit started on nothing would leave behind: a day
        // before 1900, or no vehicle.
        QCOMPARE(sql("select count(*) from oraridispo where giorno < '1900-01-01' or ifnull(mezzo, '') = ''").toInt(), 0);
        if (!emptyWeek)
            QCOMPARE(column(70, "ora_inizio").toString(), QString("07.00"));
        // Has no effect in the empty week case, where no such row was inserted.
        testdb::adminSql(kDb, "DELETE FROM oraridispo WHERE id = 70;");
    }

    // A period without a vehicle, or a new one without a day, is refused by Salva and by closing,
    // named by its field; it stays pending as it was until it is completed or dropped.
    void refusedWithoutVehicleOrDay_data()
    {
        QTest::addColumn<bool>("change");  // an existing period changed, else a new one
        QTest::addColumn<bool>("noDay");   // the day typed away, the vehicle chosen
        QTest::addColumn<bool>("closing"); // the close box, else Salva
        QTest::addColumn<QString>("message");
        const QString vehicle = "Il campo 'Mezzo' deve avere un valore", day = "Il campo 'Giorno' deve avere un valore";
        // With noDay false it is the vehicle that is missing. There is no case of a change without
        // a day, because the day cannot be edited on an existing period.
        QTest::newRow("new without vehicle") << false << false << false << vehicle;
        QTest::newRow("new without vehicle, closing") << false << false << true << vehicle;
        QTest::newRow("new without day") << false << true << false << day;
        QTest::newRow("new without day, closing") << false << true << true << day;
        QTest::newRow("change without vehicle") << true << false << false << vehicle;
    }
    void refusedWithoutVehicleOrDay()
    {
        QFETCH(bool, change);
        QFETCH(bool, noDay);
        QFETCH(bool, closing);
        QFETCH(QString, message);
        // A period stored without a vehicle before such periods were refused.
        testdb::adminSql(kDb, "INSERT INTO oraridispo (id, giorno, mezzo, convenzione, operativa, posizione, ora_inizio)"
                              " VALUES (80, CURDATE(), NULL, 'EST', 1, 'SEDE', '06.30');");
        dlg->FormShow();
        // Counted after period 80 was inserted, so it is the figure that must hold until the
        // completed period is saved.
        const int rows = sql("select count(*) from oraridispo").toInt();
        if (change) {
            select(80);
            QTest::mouseClick(ui->btnModifica, Qt::LeftButton);
        } else {
            QTest::mouseClick(ui->btnNew, Qt::LeftButton);
        }
        checkEditing();
        if (noDay) {
            chooseItem(ui->MEZZO, "AMB1");
            // The lowest day the picker takes shows as no day at all.
            typeDay(ui->Giorno->minimumDate());
            // At its minimum the picker still returns a valid date; only the blank text tells the
            // operator that no day is set. A check for a null date would therefore miss this case.
            QCOMPARE(ui->Giorno->date(), ui->Giorno->minimumDate());
            QCOMPARE(ui->Giorno->text().trimmed(), QString());
        }
        if (closing)
            dlg->close();
        else
            QTest::mouseClick(ui->btnSave, Qt::LeftButton);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, message);
        QVERIFY(dlg->isVisible());
        checkEditing();
        // The cursor must land in the field the message names. The cast gives both branches of the
        // conditional a common pointer type.
        QVERIFY((noDay ? static_cast<QWidget *>(ui->Giorno) : ui->MEZZO)->hasFocus() || !dlg->isActiveWindow());
        QCOMPARE(sql("select count(*) from oraridispo").toInt(), rows);
        // A refused change must not have touched the stored row, which still has no vehicle.
        QVERIFY(column(80, "mezzo").isNull());

        // Completed, it is stored.
        messages.clear();
        if (noDay)
            typeDay(QDate::currentDate());
        else
            chooseItem(ui->MEZZO, "AMB1");
        QTest::mouseClick(ui->btnSave, Qt::LeftButton);
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text + " " + ui->Giorno->date().toString() + "|" + ui->Giorno->text()));
        checkBrowse();
        // A change keeps its id and the number of rows; a new period gets the highest id and adds
        // one row.
        const int id = change ? 80 : lastId();
        QCOMPARE(column(id, "mezzo").toString(), QString("AMB1"));
        QCOMPARE(column(id, "giorno").toDate(), QDate::currentDate());
        QCOMPARE(sql("select count(*) from oraridispo").toInt(), change ? rows : rows + 1);
        // Row 80 goes in both cases, since the next data row inserts that id again. For a change
        // the list simply names 80 twice.
        testdb::adminSql(kDb, QString("DELETE FROM oraridispo WHERE id IN (80, %1);").arg(id));
    }
};

// Supplies main() with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TstDispoMezzi)
#include "tst_dispomezzi.moc"
