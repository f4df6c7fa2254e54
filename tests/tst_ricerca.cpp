// The staff search: each filter, the service-state boxes (a ticked box excludes its state, an
// unticked one admits it), Enter in the name edit, the reset keeping the count, typed wildcards.
#include "TestDb.h"

#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dataset.h"
#include "registries/untRicercaPersonale.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using registries::TFrmVolontari;

namespace {
// The seeding statements and the module must name the same database; otherwise the searches would
// run over rows other than those inserted in initTestCase.
const QString kDb = QStringLiteral("tst_ricerca");
} // namespace

// Runs the staff search window against one seeded table. The rows are inserted once and no test
// changes them, so a count such as 7 holds in any test; the window is built anew for each test, so
// filters set by one never reach the next. A test sets filters through the controls, clicks
// btnExecute, then reads the rows from the module's query with found() and the count from the
// estratti label.
class TstRicerca : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    testdb::MainModule mod;
    // Declared after mod, so it is destroyed before it: members go in reverse order, and the
    // searches the window starts land in the module's query.
    std::unique_ptr<TFrmVolontari> form;

    // The names found, in the order shown.
    QString found() const
    {
        // Reads the query itself, not the grid. A closed query gives "(closed)" and an open one
        // without rows gives an empty string, so tests can tell a reset from a search that found
        // nobody.
        Dataset *q = mod->QryAvailable;
        if (!q->isActive())
            return QStringLiteral("(closed)");
        QStringList names;
        for (int r = 0; r < q->loadedCount(); ++r)
            names << q->loadedValue(r, q->fieldByName("NOMINATIVO")->index()).toString();
        return names.join(',');
    }
    // Sends real key presses, so the edit's own handling applies: "alf" arrives as "ALF".
    // Selecting first makes the new text replace the old. The edit must be enabled, which it is
    // not while "any name" is ticked.
    void type(const QString &text)
    {
        form->nominativo->setFocus();
        form->nominativo->selectAll();
        QTest::keyClicks(form->nominativo, text);
    }

private slots:
    void initTestCase()
    {
        // Twelve rows, seven of which pass the initial filters. The others each miss for a chosen
        // reason: GAMMA is unavailable, DELTA out of service, EPS resigned, ZETA on leave, and ETA
        // both resigned and on leave.
        testdb::freshDatabase(kDb);
        // cognome, grado, sq_fer, sq_fes, id_posizione, indisposto, dae, servizio, dimiss, aspett
        testdb::adminSql(kDb, "INSERT INTO gestvol (cognome, grado, sq_fer, sq_fes, id_posizione, indisposto, dae, "
                              "servizio, dimiss, aspett, sesso) VALUES "
                              "('ALFA', 'SO', 'LU', 'S1', 1, 0, '0', 1, 0, 0, 'M'),"
                              "('BETA', 'AU', 'MA', 'S2', 2, 0, 'DAE-LZ-4001', 1, 0, 0, 'F'),"
                              "('GAMMA', 'SO', 'LU', 'D1', 1, 1, '0', 1, 0, 0, 'M'),"
                              "('DELTA', 'SO', 'LU', 'S1', 1, 0, NULL, 0, 0, 0, 'M'),"
                              "('EPS DIMESSO', 'SO', 'LU', 'S1', 1, 0, '', 1, 1, 0, 'M'),"
                              "('ZETA ASPETT', 'SO', 'LU', 'S1', 1, 0, '0', 1, 0, 1, 'M'),"
                              "('ETA DIMESSO ASPETT', 'SO', 'LU', 'S1', 1, 0, '0', 1, 1, 1, 'M'),"
                              "('D''ANGELO', 'SO', 'LU', 'S1', 3, 0, '0', 1, 0, 0, 'M'),"
                              "('SCONTO 50% SRL', 'SO', 'GI', 'S1', 1, 0, '0', 1, 0, 0, 'M'),"
                              "('SCONTO 500 SRL', 'SO', 'GI', 'S1', 1, 0, '0', 1, 0, 0, 'M'),"
                              "('A_B', 'SO', 'VE', 'S1', 1, 0, '0', 1, 0, 0, 'M'),"
                              "('AXB', 'SO', 'VE', 'S1', 1, 0, '0', 1, 0, 0, 'M');");
        // The rows are in place before the module connects and its datasets open. A failed QVERIFY
        // here ends the set-up, and Qt Test then runs none of the tests.
        QVERIFY(mod.open(kDb, "[FEED]\nFEEDRSS=False\n"));
        mod->OpenDatasets();
    }

    void init()
    {
        form = std::make_unique<TFrmVolontari>();
        registries::FrmVolontari = form.get();
        form->show();
        // Cleared last, so the later checks for no messages count only what the test itself
        // causes.
        messages.clear();
    }
    void cleanup() { form.reset(); }
    void cleanupTestCase()
    {
        // By now cleanup() has destroyed the last window, so the datasets close with no search
        // form left over them.
        mod->CloseDatasets();
        mod.reset();
    }

    // Each filter alone over the initial boxes, and the service-state boxes in every combination.
    void filters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lookup");   // control:item
        // Written as object name and item text, for example "qualifica:AUTISTA"; an empty string
        // leaves the lookups alone.
        QTest::addColumn<QString>("ticks");    // boxes to click
        // Compared as one string, so order matters. Each list needs at least one name, because the
        // expected count comes from splitting it, and an empty string splits into one part.
        QTest::addColumn<QString>("expected");
        const QString active = "A_B,ALFA,AXB,BETA,D'ANGELO,SCONTO 50% SRL,SCONTO 500 SRL";
        QTest::newRow("initial: available, in service, neither resigned nor on leave") << "" << "" << "" << active;
        // ZETA ASPETT and ETA DIMESSO ASPETT contain "ETA" too, but the untouched state boxes
        // still exclude them.
        QTest::newRow("part of a name, anywhere") << "ETA" << "" << "" << "BETA";
        QTest::newRow("a quote is a value") << "D'ANG" << "" << "" << "D'ANGELO";
        // The % typed by the user stays a wildcard in the pattern, so "50%" matches "500" as well
        // as "50%".
        QTest::newRow("typed % is a wildcard") << "50%" << "" << "" << "SCONTO 50% SRL,SCONTO 500 SRL";
        QTest::newRow("typed _ is a wildcard") << "A_B" << "" << "" << "A_B,AXB";
        QTest::newRow("qualification") << "" << "qualifica:AUTISTA" << "" << "BETA";
        QTest::newRow("weekday squad") << "" << "T_feriale:GIOVEDI" << "" << "SCONTO 50% SRL,SCONTO 500 SRL";
        QTest::newRow("holiday squad") << "" << "T_Festivo:SABATO 2" << "" << "BETA";
        QTest::newRow("relationship") << "" << "rapporto:SERVIZIO CIVILE" << "" << "D'ANGELO";
        QTest::newRow("unavailable") << "" << "disp_attuale:NON DISPONIBILE" << "" << "GAMMA";
        QTest::newRow("defibrillator operators") << "" << "" << "chkdae" << "BETA";
        // This box switches the search instead of widening it: once ticked, the people in service
        // disappear and only DELTA is left.
        QTest::newRow("not in service") << "" << "" << "chkinserv" << "DELTA";
        QTest::newRow("resigned admitted, on leave still excluded")
            << "" << "" << "chkdimiss" << "A_B,ALFA,AXB,BETA,D'ANGELO,EPS DIMESSO,SCONTO 50% SRL,SCONTO 500 SRL";
        QTest::newRow("on leave admitted, resigned still excluded")
            << "" << "" << "chkaspett" << "A_B,ALFA,AXB,BETA,D'ANGELO,SCONTO 50% SRL,SCONTO 500 SRL,ZETA ASPETT";
        // ETA DIMESSO ASPETT carries both flags, so it appears only here; unticking a single box
        // leaves it excluded by the other.
        QTest::newRow("both admitted") << "" << "" << "chkaspett,chkdimiss"
                                       << "A_B,ALFA,AXB,BETA,D'ANGELO,EPS DIMESSO,ETA DIMESSO ASPETT,SCONTO 50% SRL,"
                                          "SCONTO 500 SRL,ZETA ASPETT";
    }
    void filters()
    {
        QFETCH(QString, name);
        QFETCH(QString, lookup);
        QFETCH(QString, ticks);
        QFETCH(QString, expected);
        if (!name.isEmpty())
            type(name);
        if (!lookup.isEmpty()) {
            auto *cb = form->findChild<QComboBox *>(lookup.section(':', 0, 0));
            QVERIFY(cb);
            testdb::choose(cb, lookup.section(':', 1));
        }
        // A click toggles the box from its initial state: it unticks chkaspett and chkdimiss, but
        // ticks chkdae and chkinserv. Skipping empty parts keeps an empty column from yielding one
        // box with no name.
        for (const QString &box : ticks.split(',', Qt::SkipEmptyParts))
            form->findChild<QCheckBox *>(box)->click();
        form->btnExecute->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(found(), expected);
        QCOMPARE(form->estratti->text(), QString::number(expected.split(',').size()));
    }

    // Enter in the name edit searches; the empty name ticks "any name" and disables the edit.
    void enterSearches()
    {
        type("alf");
        QCOMPARE(form->nominativo->text(), QString("ALF"));
        QTest::keyClick(form->nominativo, Qt::Key_Return);
        QCOMPARE(found(), QString("ALFA"));
        // Return must start the search without also closing the window.
        QVERIFY(form->isVisible());

        form->nominativo->clear();
        form->btnExecute->click();
        QVERIFY(form->chkNominativo->isChecked());
        QVERIFY(!form->nominativo->isEnabled());
        // Unticking "any name" by hand is what gives the edit back after an empty search.
        form->chkNominativo->click();
        QVERIFY(form->nominativo->isEnabled());
    }

    // Backspace clears a lookup; Pulisci restores every filter, empties the grid, keeps the count.
    void backspaceAndReset()
    {
        testdb::choose(form->qualifica, "AUTISTA");
        QTest::keyClick(form->qualifica, Qt::Key_Backspace);
        QCOMPARE(form->qualifica->currentText(), QString());
        form->btnExecute->click();
        // Seven is the unfiltered count; had the qualification stayed in force, only BETA would be
        // found.
        QCOMPARE(form->estratti->text(), QString("7"));

        type("BETA");
        testdb::choose(form->rapporto, "DIPENDENTE");
        testdb::choose(form->disp_attuale, "NON DISPONIBILE");
        // Moves every one of these boxes off its initial state, so the checks after Pulisci cannot
        // pass on a control that was never changed.
        for (QCheckBox *b : {form->chkdae, form->chkinserv, form->chkaspett, form->chkdimiss, form->chkturnocompleto})
            b->click();
        form->btnExecute->click();
        QCOMPARE(form->estratti->text(), QString("0"));
        form->btnExecute->setFocus();
        // Ticks "any name" before the reset, which must then both untick it and enable the edit
        // again.
        form->chkNominativo->click();
        form->Pulisci->click();
        QCOMPARE(found(), QString("(closed)"));
        QCOMPARE(form->grdResult->model()->rowCount(), 0);
        QCOMPARE(form->estratti->text(), QString("0"));
        QVERIFY(form->nominativo->text().isEmpty() && form->nominativo->isEnabled());
        QVERIFY(!form->chkNominativo->isChecked());
        QCOMPARE(form->rapporto->currentText(), QString());
        QCOMPARE(form->disp_attuale->currentText(), QString("DISPONIBILE"));
        QVERIFY(!form->chkdae->isChecked() && !form->chkinserv->isChecked());
        QVERIFY(form->chkaspett->isChecked() && form->chkdimiss->isChecked() && form->chkturnocompleto->isChecked());
        // Searching again shows that the restored controls really govern the statement: the count
        // is back to the seven initial rows.
        form->btnExecute->click();
        QCOMPARE(form->estratti->text(), QString("7"));
    }

    // Every value reaches the server bound: the statement holds fixed pieces only.
    void statementHoldsNoValue()
    {
        // The quote would end a literal if the text were pasted into the SQL, and the OR would
        // then admit other rows.
        type("ZZ' OR 1=1 -- ");
        testdb::choose(form->qualifica, "AUTISTA");
        QVariantList values;
        const QString sql = form->buildStatement(&values);
        QVERIFY(!sql.contains("ZZ"));
        QVERIFY(!sql.contains("AU'"));
        // Values come in the order of their placeholders: the name wrapped in % on both sides,
        // then the code AU that stands behind the item AUTISTA.
        QCOMPARE(values, (QVariantList{QString("%ZZ' OR 1=1 -- %"), QString("AU")}));
        form->btnExecute->click();
        // An empty string, not "(closed)": the statement ran on the server and matched nobody.
        QCOMPARE(found(), QString());
    }

    // "Elenco Personale" opens the window modally; Esc closes it.
    void openedByTheMainWindow()
    {
        frame::TFrmAuto w;
        bool seen = false;
        // Must be set up before the trigger, which does not return while the modal window is open;
        // the handler's Escape is what ends it.
        testdb::whenModal<TFrmVolontari>([&seen](TFrmVolontari *dlg) {
            seen = dlg->windowTitle() == "Personale";
            QTest::keyClick(dlg, Qt::Key_Escape);
        });
        w.acnVolunteerList->trigger();
        // Stays false if the window never opened or bore another title.
        QVERIFY(seen);
        QVERIFY(messages.isEmpty());
    }
};

// Runs the slots in declared order, filters() once for each data row, with init() and cleanup()
// around every run.
QTEST_MAIN(TstRicerca)
#include "tst_ricerca.moc"
