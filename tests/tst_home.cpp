/*
 * Drives the home page over a real database: services and vehicle periods are written with SQL
 * behind the page, which is then refreshed, clicked or resized while its grids, popups and search
 * box are read back. One page and one data module are built in initTestCase and shared by the
 * tests, which Qt runs in the order they are declared. Rows and windows left by one test are used
 * by later ones: number 17 must still be on top when savedServiceShowsAtTop starts, and
 * enterInTownSearches needs the search window that searchBox opened. Messages go to a recorder
 * that is emptied before each test.
 */
#include "TestDb.h"

#include "frame/UntMain.h"
#include "frame/UntStrade.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dialogs.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeWidget>
#include <QtTest>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_home");

// The minutes are the number modulo 60 in two digits, so 7 gives 10.07, 17 gives 10.17 and 100
// gives 10.40. With the numbers used here a higher number is also a later time on the same day, so
// "newest first" means the same by number or by time. The text of tipo goes between the quotes as
// it is and must hold no apostrophe.
void addService(int num, int deleted = 0, const QString &tipo = "TRASPORTO")
{
    testdb::adminSql(kDb, QString("INSERT INTO servizi (num, tipo, centralino, bolla, data_serv, ora_serv, deleted) "
                                  "VALUES (%1, '%2', 'ROSSI', '0', '2026-12-01', '10.%3', %4);")
                              .arg(num)
                              .arg(tipo)
                              .arg(num % 60, 2, 10, QChar('0'))
                              .arg(deleted));
}
} // namespace

class TstHome : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    testdb::MainModule mod;
    // Owned by this class: made in initTestCase, deleted in cleanupTestCase, and also reachable by
    // the program as frame::FrmMain.
    frame::TFrmMain *page = nullptr;

    // Finds a child of the page by object name. A missing one ends the whole run with its name,
    // since QVERIFY cannot be used in a function that returns a value and a null pointer would
    // only crash later.
    template <typename T> T *w(const char *name) const
    {
        T *c = page->findChild<T *>(name);
        if (!c)
            qFatal("no %s", name);
        return c;
    }
    // Reads the display text, so a check sees the value as formatted for the operator and not as
    // stored.
    QString cell(QTableView *grid, int row, int col) const
    {
        return grid->model()->index(row, col).data().toString();
    }

private slots:
    // The order matters: the data module with its settings comes first, then FrmAuto, then the
    // page that works with both.
    void initTestCase()
    {
        // The map goes to a closed local port: no request leaves the machine.
        QVERIFY(mod.openFresh(kDb, "[FEED]\nFEEDRSS=False\n[MAPPE]\nMAPPA_URL=http://127.0.0.1:9/maps?f=q\n"
                                   "BASE_INDIRIZZO=VIA DELLA SEDE 1\nBASE_COMUNE=LORMEZZO\n"));
        // Follows from FEEDRSS=False above; showingRefreshesAndNoticesOff expects the text for
        // notices switched off.
        QVERIFY(!mod->FeedRss);
        frame::FrmAuto = new frame::TFrmAuto;
        page = new frame::TFrmMain;
        frame::FrmMain = page;
        page->resize(1000, 700);
        page->show(); // shown: the queries are read
        QVERIFY(mod->qryLast10Service->isActive());
    }

    void cleanupTestCase()
    {
        // The search window exists once a search has been made; if none was, this deletes a null
        // pointer, which does nothing. The windows go before the data module they read from.
        delete frame::FrmStrade;
        delete page;
        delete frame::FrmAuto;
        frame::FrmAuto = nullptr;
        mod.reset();
    }

    void init() { messages.clear(); }

    void lastFifteenNewestFirst()
    {
        // Of the 17 services number 16 is the cancelled one. Fifteen rows from 17 down end at 3,
        // so 1 and 2 fall off the list.
        for (int n = 1; n <= 17; ++n)
            addService(n, n == 16 ? 1 : 0);
        page->RefreshQuery();
        QTableView *grid = page->last10serv;
        QCOMPARE(grid->model()->rowCount(), 15);
        QCOMPARE(cell(grid, 0, 0), QString("17"));
        // Row 14 holds 17 - 14 = 3 because the cancelled service keeps its place; were it left
        // out, the last row would be 2.
        QCOMPARE(cell(grid, 14, 0), QString("3"));
        QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QString("Scheda"));
        QCOMPARE(grid->model()->headerData(9, Qt::Horizontal).toString(), QString("Codice Trasporto"));
        QCOMPARE(cell(grid, 0, 1), QString("01/12/2026"));
        // The cancelled service is drawn in grey italics, the others in the normal font.
        const QModelIndex cancelled = grid->model()->index(1, 3);
        // Row 1 is number 16, inserted with deleted set to 1.
        QVERIFY(cancelled.data(Qt::FontRole).value<QFont>().italic());
        QCOMPARE(cancelled.data(Qt::ForegroundRole).value<QColor>(), QColor(80, 80, 80));
        // An ordinary row returns no font at all, which leaves the choice to the view.
        QVERIFY(!grid->model()->index(0, 3).data(Qt::FontRole).isValid());
        // The designed width where the page has room for every column's.
        page->resize(1300, 700);
        // Polled, as the column may take its width only after pending events have been handled.
        QTRY_COMPARE(grid->columnWidth(3), 163);
        page->resize(1000, 700);
        QCOMPARE(Qt::Alignment(grid->model()->index(0, 0).data(Qt::TextAlignmentRole).toInt()), Qt::AlignCenter);
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 3)) & Qt::ItemIsEditable));
    }

    void savedServiceShowsAtTop()
    {
        // What a service form does when it saves: write the service, then refresh the page.
        addService(100, 0, "ANNULLATO PER PROVA");
        QCOMPARE(cell(page->last10serv, 0, 0), QString("17")); // not before the refresh
        page->RefreshQuery();
        QCOMPARE(cell(page->last10serv, 0, 0), QString("100"));
        QCOMPARE(cell(page->last10serv, 0, 3), QString("ANNULLATO PER PROVA"));
        // The list stays at 15: number 100 comes in at the top and number 3 drops off the end.
        QCOMPARE(page->last10serv->model()->rowCount(), 15);
    }

    void vehiclesInService()
    {
        QTableView *grid = page->gridMezziAttivi;
        // The table is emptied first so that the row counts below depend on these three rows
        // alone. The later day is inserted before the earlier one, so insertion order cannot pass
        // for sorting, and DIS1 has the earliest hour but operativa 0, which must keep it out.
        testdb::adminSql(kDb, "DELETE FROM oraridispo;"
                              "INSERT INTO oraridispo (giorno, mezzo, convenzione, operativa, posizione, ora_inizio) VALUES "
                              "('2026-12-02', 'AMB2', 'H24', 1, 'SEDE', '08.00'),"
                              "('2026-12-01', 'AMB1', 'H16', 1, 'CAMPO SPORTIVO', '07.30'),"
                              "('2026-12-01', 'DIS1', 'EST', 0, 'SEDE', '06.00');");
        page->RefreshQuery();
        QCOMPARE(grid->model()->rowCount(), 2);
        QCOMPARE(cell(grid, 0, 0), QString("AMB1")); // oldest day first
        // This value is not among the inserted ones, so the grid's query has to take it from
        // outside oraridispo.
        QCOMPARE(cell(grid, 0, 1), QString("LZ123AB"));
        QCOMPARE(cell(grid, 0, 5), QString("CAMPO SPORTIVO"));
        QCOMPARE(grid->model()->headerData(4, Qt::Horizontal).toString(), QString("Convenzione"));
        // A period closed elsewhere (the availability dialog) leaves the list at the next refresh.
        testdb::adminSql(kDb, "UPDATE oraridispo SET operativa = 0 WHERE mezzo = 'AMB1';");
        page->RefreshQuery();
        QCOMPARE(grid->model()->rowCount(), 1);
        QCOMPARE(cell(grid, 0, 0), QString("AMB2"));
        QCOMPARE(grid->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }

    void vehiclesPopup()
    {
        auto *dispo = page->PopupMezzi->findChild<QAction *>("DisponibiltMezzi1");
        QVERIFY(dispo);
        QCOMPARE(dispo->text(), frame::FrmAuto->acnDispoMezzi->text());
        const QStringList notImplemented = {"FineDisponibilitMezzo1", "NuovaMissione1181", "ModificaEquipaggio1",
                                            "StaccoMacchina1"};
        for (const QString &name : notImplemented) {
            // Cleared for each action, so that the count of 1 below belongs to that action alone.
            messages.clear();
            page->PopupMezzi->findChild<QAction *>(name)->trigger();
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, QString("Spiacente! Funzionalità ancora non implementata."));
        }
        messages.clear();
        // Unlike the four actions above, this one must raise no message.
        page->PopupMezzi->findChild<QAction *>("Cambia1")->trigger();
        QVERIFY(messages.isEmpty());
        for (const char *name : {"Visualizzaingriglia1", "Stampa1"}) {
            messages.clear();
            page->PopupRSS->findChild<QAction *>(name)->trigger();
            QCOMPARE(messages.size(), 1);
        }
    }

    // An empty warning means that the search has to go through. The rows fix what each mode
    // checks: a point needs both street and town, while a route is stopped by an empty start even
    // if the destination is filled.
    void searchBox_data()
    {
        QTest::addColumn<bool>("route");
        QTest::addColumn<QStringList>("edits"); // to_via, to_comune, da_via, da_comune
        QTest::addColumn<QString>("warning");
        QTest::newRow("point") << false << QStringList{"VIA ROMA 1", "LORMEZZO", "", ""} << QString();
        QTest::newRow("point without town") << false << QStringList{"VIA ROMA 1", "", "", ""}
                                            << "Inserire una destinazione valida.";
        QTest::newRow("point without street") << false << QStringList{"", "LORMEZZO", "", ""}
                                              << "Inserire una destinazione valida.";
        QTest::newRow("route") << true << QStringList{"VIA ROMA 1", "LORMEZZO", "VIA PO 2", "TORINO"} << QString();
        QTest::newRow("route empty start, destination filled")
            << true << QStringList{"VIA ROMA 1", "LORMEZZO", "", "TORINO"} << "Inserire un luogo di partenza valido.";
        // In route mode an empty destination is let through: the start is filled, so no warning is
        // expected.
        QTest::newRow("route without destination") << true << QStringList{"", "", "VIA PO 2", "TORINO"} << QString();
    }
    void searchBox()
    {
        QFETCH(bool, route);
        QFETCH(QStringList, edits);
        QFETCH(QString, warning);
        // Brings the box back to point mode with empty edits, so each data row starts alike
        // whatever the previous one left.
        w<QPushButton>("Button2")->click();
        if (route)
            w<QRadioButton>("rdiPercorso")->click();
        const char *names[] = {"to_via", "to_comune", "da_via", "da_comune"};
        for (int i = 0; i < 4; ++i)
            w<QLineEdit>(names[i])->setText(edits[i]);
        // Leaves a mark in the search window and hides it, so that a refused search can be told
        // from one that filled and showed it. The rows with a warning count on the mark, so a row
        // that searches has to come before them.
        if (frame::FrmStrade) {
            frame::FrmStrade->to_via->setText("PRIMA");
            frame::FrmStrade->hide();
        }
        w<QPushButton>("Button1")->click();
        QVERIFY(frame::FrmStrade); // made before the check
        if (!warning.isEmpty()) {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, warning);
            QCOMPARE(int(messages[0].kind), int(MsgKind::Warning));
            QCOMPARE(messages[0].buttons, MsgButtons(mbOK));
            QCOMPARE(frame::FrmStrade->to_via->text(), QString("PRIMA")); // no request
            QVERIFY(!frame::FrmStrade->isVisible());
            return;
        }
        QVERIFY(messages.isEmpty());
        QVERIFY(frame::FrmStrade->isVisible());
        QCOMPARE(frame::FrmStrade->to_via->text(), edits[0]);
        QCOMPARE(frame::FrmStrade->to_comune->text(), edits[1]);
        // In route mode the start and the chosen mode must be handed over too.
        if (route) {
            QCOMPARE(frame::FrmStrade->da_via->text(), edits[2]);
            QCOMPARE(frame::FrmStrade->da_comune->text(), edits[3]);
            QVERIFY(frame::FrmStrade->rdiPercorso->isChecked());
        }
    }

    void enterInTownSearches()
    {
        w<QPushButton>("Button2")->click();
        w<QLineEdit>("to_via")->setText("VIA VERDI");
        w<QLineEdit>("to_comune")->setText("LORMEZZO");
        frame::FrmStrade->hide();
        // Return in the town edit has to do what a click on Button1 does in searchBox.
        QTest::keyClick(w<QLineEdit>("to_comune"), Qt::Key_Return);
        QVERIFY(frame::FrmStrade->isVisible());
        QCOMPARE(frame::FrmStrade->to_via->text(), QString("VIA VERDI"));
    }

    void typedLettersAreUpperCase()
    {
        w<QPushButton>("Button2")->click();
        QTest::keyClicks(w<QLineEdit>("to_via"), "via roma");
        QCOMPARE(w<QLineEdit>("to_via")->text(), QString("VIA ROMA"));
    }

    void cleanAfterRouteMode()
    {
        // Although some names say "to" or "dest", all six are checked as widgets that appear in
        // route mode and go away in point mode.
        const char *startPlace[] = {"da_via", "da_comune", "label_tocomune", "Label_tovia", "Label_dest", "chksede"};
        w<QRadioButton>("rdiPercorso")->click();
        for (const char *n : startPlace)
            QVERIFY2(page->findChild<QWidget *>(n)->isVisible(), n);
        // The box copies BASE_INDIRIZZO and BASE_COMUNE from the settings into the start and locks
        // it; the second click empties and unlocks it.
        w<QCheckBox>("chksede")->click();
        QCOMPARE(w<QLineEdit>("da_via")->text(), QString("VIA DELLA SEDE 1"));
        QCOMPARE(w<QLineEdit>("da_comune")->text(), QString("LORMEZZO"));
        QVERIFY(!w<QLineEdit>("da_via")->isEnabled());
        w<QCheckBox>("chksede")->click();
        QVERIFY(w<QLineEdit>("da_via")->text().isEmpty());
        QVERIFY(w<QLineEdit>("da_comune")->isEnabled());

        // Ticked again so that Button2 has everything to undo at once: route mode, the copied
        // address, the locked edits and a typed destination.
        w<QCheckBox>("chksede")->click();
        w<QLineEdit>("to_via")->setText("VIA ROMA");
        w<QPushButton>("Button2")->click();
        QVERIFY(w<QRadioButton>("rdiPunto")->isChecked());
        QVERIFY(!w<QRadioButton>("rdiPercorso")->isChecked());
        QVERIFY(!w<QCheckBox>("chksede")->isChecked());
        for (const char *n : {"to_via", "to_comune", "da_via", "da_comune"})
            QVERIFY(w<QLineEdit>(n)->text().isEmpty());
        // isHidden asks about the widget itself, so a hidden parent alone would not satisfy it.
        for (const char *n : startPlace)
            QVERIFY2(page->findChild<QWidget *>(n)->isHidden(), n);
        QVERIFY(w<QLineEdit>("da_via")->isEnabled());
    }

    void resizingKeepsHalves_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("even") << 1000;
        QTest::newRow("odd") << 1281;
    }
    void resizingKeepsHalves()
    {
        QFETCH(int, width);
        page->resize(width, 700);
        auto *segn = w<QGroupBox>("SegnReale");
        // Integer division rounds down. A group 1001 wide gives 500: the tree is 497 wide, the
        // description starts at 503 and is 497 wide, which leaves a gap of 6 between them and one
        // spare pixel at the right.
        const int half = segn->width() / 2;
        QCOMPARE(page->TreeSegnalazioni->width(), half - 3);
        QCOMPARE(page->lblDescription->width(), half - 3);
        QCOMPARE(page->lblDescription->x(), half + 3);
        QCOMPARE(page->lblTitle->x(), half + 6);
        QCOMPARE(w<QGroupBox>("grpStradario")->width(), half - 6);
        QCOMPARE(w<QGroupBox>("grpMezzi")->x(), half + 3);
        // QRect::bottom is the last row inside the rectangle: with a height of 700 it is 696, so
        // three rows stay free below.
        QCOMPARE(segn->geometry().bottom(), page->height() - 4); // stays at the bottom
    }

    void showingRefreshesAndNoticesOff()
    {
        // Higher than the numbers used before, so it has to come out on top.
        addService(101);
        page->hide();
        // No call to RefreshQuery here: showing the page must read the queries again by itself.
        page->show();
        QCOMPARE(cell(page->last10serv, 0, 0), QString("101"));
        QCOMPARE(page->TreeSegnalazioni->topLevelItemCount(), 1);
        QCOMPARE(page->lblDescription->toPlainText(), QString("Segnalazioni in tempo reale disattivate"));
        QVERIFY(page->lblLink->isHidden());
        // Five minutes in milliseconds; the timer runs even while the notices are off.
        QCOMPARE(page->Timer1->interval(), 300000);
        QVERIFY(page->Timer1->isActive());
    }
};

QTEST_MAIN(TstHome)
#include "tst_home.moc"
