/*
 * Exercises the 118 service frame against a test database, from the factory that makes it to the
 * rows a save leaves on the server. A Service object builds a form, its module with a new row and
 * the frame on top; a test then drives the widgets as an operator would and reads the effect in
 * the module's current row, in the widgets or in the database. The main module is opened once and
 * shared, as are the database rows, so a test that stores something changes what later ones find.
 * Message boxes are answered by a recorder, whose answer has to be set before the step that asks.
 */
#include "TestDb.h"

#include "ui_svrFrame118.h"

#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "register/ServiceFrameCommon.h"
#include "register/ServiceFrames.h"
#include "register/dmServizi.h"
#include "register/svrFrame118.h"
#include "register/UntOspedale.h"
#include "register/UntTrasportato.h"
#include "register/untChiusura118.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace platform;
using reg::TFrame118;

namespace {
const QString kDb = QStringLiteral("tst_frame118");

// Picks the first item that starts with the text, so a caller may give just the beginning of an
// entry. A failed QVERIFY2 returns from this helper alone: the test is marked failed, but its
// remaining lines still run.
void choose(QComboBox *cb, const QString &text)
{
    const int i = cb->findText(text, Qt::MatchStartsWith);
    QVERIFY2(i >= 0, qPrintable(cb->objectName() + ": no item " + text));
    cb->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt keeps for a user's choice, so it is
    // emitted by hand. It also fires when the item was already the current one.
    emit cb->activated(i);
}

// Sends the focus-out event straight to the widget. The forms are never shown in these tests, so
// moving the real focus could not be relied on to deliver it. The handlers have run by the time
// this returns.
void leave(QWidget *w)
{
    QFocusEvent ev(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &ev);
}

// One open service: a stand-in for the service form, its module with a new row, and the frame.
struct Service {
    std::unique_ptr<QWidget> form;
    reg::TdmdServizi *dm = nullptr;
    TFrame118 *frame = nullptr;
    Ui::TFrame118 *ui = nullptr;

    // Needs the main module open. The row is appended and given its number, type and contract
    // before the frame is made, so the frame finds a current row to show. The row stays unposted
    // unless a test posts it.
    Service(const QString &formName, int num)
    {
        form = std::make_unique<QWidget>();
        form->setObjectName(formName);
        dm = new reg::TdmdServizi(form.get());
        dm->OpenDatasets();
        dm->TblServizi->append();
        dm->TblServizi->setValue("num", num);
        dm->TblServizi->setValue("tipo", "118");
        dm->TblServizi->setValue("cliente", "118 CONVENZIONE H24");
        // The factory is asked for type 1, and the cast is unchecked: it holds because that type
        // yields a TFrame118, which factoryMakesTheFrameOfType1 verifies.
        frame = static_cast<TFrame118 *>(reg::createServiceFrame(1, form.get(), dm));
        ui = frame->ui;
    }
    // The form is a member, so it is destroyed after this body and the module made on it is still
    // there to be closed. Deleting the frame first also takes it off its parent, so the form does
    // not delete it a second time.
    ~Service()
    {
        // As the service form ends: the frame, then the module's datasets with unsaved changes.
        delete frame;
        dm->CloseDatasets();
    }
    // Reads the module's current row, including values not yet posted; what the server holds is
    // read with testdb::scalar instead.
    QVariant col(const char *name) const { return dm->TblServizi->value(name); }
    void set(const char *name, const QVariant &v) const { dm->TblServizi->setValue(name, v); }
};
} // namespace

// Qt Test runs the slots in the order they are declared, and the vehicle tests depend on it:
// vehicleStateSavedWithTheService ends the only period of AMB1 for good, so the ones after it use
// AMB2 or AMB3.
class TstFrame118 : public QObject {
    Q_OBJECT
    testdb::MessageRecorder asked;
    testdb::MainModule mod;

    // Reads the period from the database, not from the module's cache, so a test can tell a
    // pending change from a written one. There is no filter on date or state: the result is
    // unambiguous because AMB1 and AMB2 are given one period apiece.
    QVariant periodOf(const QString &vehicle, const QString &column)
    {
        return testdb::scalar(kDb, QString("select %1 from oraridispo where mezzo='%2'").arg(column, vehicle));
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        // The three staff rows cover the values of dae that crewChiefDae tells apart: 1, 0 and
        // NULL. The periods are dated today, with the hour as text with a dot. The rows go in
        // before the main module opens its datasets.
        testdb::adminSql(kDb, "INSERT INTO gestvol (cognome, dae, dimiss, aspett) VALUES "
                              "('ROSSI', '1', 0, 0), ('BIANCHI', '0', 0, 0), ('VERDI', NULL, 0, 0);"
                              "INSERT INTO oraridispo (giorno, mezzo, operativa, posizione, ora_inizio) VALUES "
                              "(CURDATE(), 'AMB1', 1, 'SEDE', '08.00'), (CURDATE(), 'AMB2', 1, 'SEDE', '08.00');");
        QVERIFY(mod.open(kDb));
        mod->OpenDatasets();
    }
    void cleanupTestCase()
    {
        mod->CloseDatasets();
        mod.reset();
    }
    // Runs before each test and each data row. Some tests set the answer to mbYes, mbNo or
    // mbCancel, and it must not carry over to the next one.
    void init()
    {
        asked.clear();
        asked.answer = mbOK;
    }

    void factoryMakesTheFrameOfType1()
    {
        Service s("frmServizi", 7);
        // Confirms at run time the type that Service assumed with its static_cast. The next checks
        // fix the ownership, the form being the frame's parent, and the result for an unknown
        // type, which is a null pointer.
        QVERIFY(qobject_cast<TFrame118 *>(s.frame));
        QCOMPARE(s.frame->parent(), s.form.get());
        QCOMPARE(reg::createServiceFrame(99, s.form.get(), s.dm), nullptr);
    }

    // Each frame edits its own service's row and shows its own number.
    void twoServicesTwoModules()
    {
        Service a("frmServizi", 101);
        Service b("frmServizi_1", 102);
        QCOMPARE(a.ui->lblScheda->text(), QString("101"));
        QCOMPARE(b.ui->lblScheda->text(), QString("102"));

        b.ui->MOTIVO->setFocus();
        QTest::keyClicks(b.ui->MOTIVO, "caduta");
        choose(b.ui->STATO, "TRATTATO SUL POSTO");
        choose(b.ui->AUTISTA, "ROSSI");
        // The column already holds the text although the edit has not been left, and in capitals
        // although it was typed in small letters.
        QCOMPARE(b.col("motivo").toString(), QString("CADUTA"));
        QCOMPARE(b.col("stato").toString(), QString("TRATTATO SUL POSTO"));
        // Nobody picked this colour: the outcome "TRATTATO SUL POSTO" sets it by itself.
        QCOMPARE(b.col("trasp_r").toString(), QString("BIANCO"));
        QCOMPARE(b.col("autista").toString(), QString("ROSSI"));
        QVERIFY(a.col("motivo").isNull());
        QVERIFY(a.col("stato").isNull());
        QVERIFY(a.col("trasp_r").isNull());
        QVERIFY(a.col("autista").isNull());
        QVERIFY(a.ui->MOTIVO->text().isEmpty());
        QCOMPARE(a.ui->STATO->currentIndex(), -1);
        // The lookups list each module's own rows: moving b's outcome cursor leaves a's alone.
        QVERIFY(a.dm->TblStato != b.dm->TblStato);
        QCOMPARE(b.dm->TblStato->value("statobolla").toString().trimmed(), QString("TRATTATO SUL POSTO"));
        QVERIFY(a.dm->TblStato->value("statobolla").toString().trimmed() != QString("TRATTATO SUL POSTO"));
    }

    void price_data()
    {
        QTest::addColumn<QString>("client");
        QTest::addColumn<QVariant>("km");
        QTest::addColumn<bool>("twoPatients");
        // Worked out: 20 km is 60 + 5 × 0.9 = 64.5, and with a second patient 64.5 + 25 = 89.5; 16
        // km is 60 + 0.9 = 60.9. Empty kilometres count as inside the fixed fee. A contract other
        // than "118 GETTONE" costs 0 whatever the distance and the patients.
        QTest::addColumn<double>("price");
        // The 118 price row: fixed 60, 0.9 a km beyond 15, 25 for a second patient.
        QTest::newRow("15 km in the fee") << "118 GETTONE" << QVariant(15) << false << 60.0;
        QTest::newRow("20 km") << "118 GETTONE" << QVariant(20) << false << 64.5;
        QTest::newRow("20 km two patients") << "118 GETTONE" << QVariant(20) << true << 89.5;
        QTest::newRow("16 km") << "118 GETTONE" << QVariant(16) << false << 60.9;
        QTest::newRow("no km") << "118 GETTONE" << QVariant() << false << 60.0;
        QTest::newRow("other contract") << "118 CONVENZIONE H24" << QVariant(40) << true << 0.0;
    }
    // Leaving the kilometres computes the price.
    void price()
    {
        QFETCH(QString, client);
        QFETCH(QVariant, km);
        QFETCH(bool, twoPatients);
        QFETCH(double, price);
        Service s("frmServizi", 1);
        // A price that no row expects, so the check fails if leaving KM writes nothing. Without it
        // the 0.0 case would pass on an empty column, since a null converts to 0.
        s.set("costo", 999.0);
        s.set("cliente", client);
        s.set("km", km);
        s.ui->nPz2->setChecked(twoPatients);
        leave(s.ui->KM);
        // QCOMPARE allows a small relative error between doubles, so sums with 0.9 need not match
        // to the last bit.
        QCOMPARE(s.col("costo").toDouble(), price);
    }

    // The price has more triggers than leaving KM. The kilometres go straight into the column
    // here, so the first price can come only from choosing the contract. The last choice brings it
    // back to 0 with two patients still ticked.
    void priceTriggers()
    {
        Service s("frmServizi", 2);
        s.set("km", 20);
        choose(s.ui->CLIENTE, "118 GETTONE"); // the contract chosen
        QCOMPARE(s.col("costo").toDouble(), 64.5);
        s.ui->nPz2->setChecked(true);
        leave(s.ui->nPz2); // the patients radio left
        QCOMPARE(s.col("costo").toDouble(), 89.5);
        choose(s.ui->CLIENTE, "118 CONVENZIONE H16");
        QCOMPARE(s.col("costo").toDouble(), 0.0);
    }

    void crewChiefDae_data()
    {
        QTest::addColumn<QString>("chief");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("DAE 1") << "ROSSI" << true;
        QTest::newRow("DAE 0") << "BIANCHI" << false;
        QTest::newRow("DAE null") << "VERDI" << false;
    }
    void crewChiefDae()
    {
        QFETCH(QString, chief);
        QFETCH(bool, enabled);
        Service s("frmServizi", 3);
        // Starts from the opposite state, so the check passes only if the choice and the leaving
        // of CS really set the box.
        s.ui->chkDae->setEnabled(!enabled);
        choose(s.ui->CS, chief);
        leave(s.ui->CS);
        QCOMPARE(s.ui->chkDae->isEnabled(), enabled);
        // The scratch query is given back closed and empty.
        QVERIFY(!mod->QryFind->isActive());
        QVERIFY(mod->QryFind->sql().isEmpty());
    }

    // With no matching staff row the box must be disabled, not left as the previous chief had it;
    // that is why ROSSI, who enables it, comes first.
    void crewChiefNotFound()
    {
        Service s("frmServizi", 4);
        choose(s.ui->CS, "ROSSI");
        leave(s.ui->CS);
        QVERIFY(s.ui->chkDae->isEnabled());
        s.ui->CS->setCurrentIndex(-1); // a surname that no staff row has
        leave(s.ui->CS);
        QVERIFY(!s.ui->chkDae->isEnabled());
    }

    // The tick decides which part is used. When ticked, the house number is ignored even if the
    // crossing is empty, giving the bare street; when not ticked, a crossing left in its edit is
    // ignored. An empty street is not a special case: the number is simply appended, hence the
    // leading space in " N. 5".
    void placeText_data()
    {
        QTest::addColumn<QString>("street");
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("crossingTicked");
        QTest::addColumn<QString>("crossing");
        QTest::addColumn<QString>("place");
        QTest::newRow("number") << "VIA ROMA" << "12" << false << "" << "VIA ROMA N. 12";
        QTest::newRow("no number") << "VIA ROMA" << "" << false << "VIA PO" << "VIA ROMA";
        QTest::newRow("crossing") << "VIA ROMA" << "12" << true << "VIA PO" << "VIA ROMA INCROCIO CON VIA PO";
        QTest::newRow("crossing empty") << "VIA ROMA" << "12" << true << "" << "VIA ROMA";
        QTest::newRow("no street") << "" << "5" << false << "" << " N. 5";
    }
    void placeText()
    {
        QFETCH(QString, street);
        QFETCH(QString, number);
        QFETCH(bool, crossingTicked);
        QFETCH(QString, crossing);
        QFETCH(QString, place);
        QCOMPARE(reg::ServiceFrameCommon::placeText(street, number, crossingTicked, crossing), place);
    }

    // The place edits compose luogo each time one of them is left.
    void placeComposedOnLeaving()
    {
        Service s("frmServizi", 5);
        QTest::keyClicks(s.ui->INDIRIZZO, "via roma");
        QCOMPARE(s.ui->INDIRIZZO->text(), QString("VIA ROMA"));
        leave(s.ui->INDIRIZZO);
        QCOMPARE(s.col("luogo").toString(), QString("VIA ROMA"));
        QTest::keyClicks(s.ui->CIVICO, "3");
        leave(s.ui->CIVICO);
        QCOMPARE(s.col("luogo").toString(), QString("VIA ROMA N. 3"));
        s.ui->CIVICO->clear();
        leave(s.ui->CIVICO);
        QCOMPARE(s.col("luogo").toString(), QString("VIA ROMA"));

        // The number is typed but CIVICO is not left, so luogo stays "VIA ROMA" until the crossing
        // box is clicked.
        QTest::keyClicks(s.ui->CIVICO, "3");
        QVERIFY(s.ui->INCROCIO->isHidden());
        s.ui->chkIncrocio->click();
        // isHidden tells whether the frame itself hid the widget. isVisible would be false for all
        // of them, because the form is never shown.
        QVERIFY(!s.ui->INCROCIO->isHidden() && s.ui->INCROCIO->isEnabled());
        QVERIFY(s.ui->CIVICO->isHidden() && !s.ui->CIVICO->isEnabled() && s.ui->labelCivico->isHidden());
        QCOMPARE(s.col("luogo").toString(), QString("VIA ROMA"));
        QTest::keyClicks(s.ui->INCROCIO, "via po");
        leave(s.ui->INCROCIO);
        QCOMPARE(s.col("luogo").toString(), QString("VIA ROMA INCROCIO CON VIA PO"));
        // The click alone recomposes the place, with no edit being left. CIVICO was only hidden
        // and kept its "3", while "VIA PO" drops out of luogo.
        s.ui->chkIncrocio->click(); // the number typed before comes back
        QCOMPARE(s.col("luogo").toString(), QString("VIA ROMA N. 3"));
    }

    // Only the street is filled in. The click must end in one warning with just an OK button.
    void mapRefusesAnIncompleteAddress()
    {
        Service s("frmServizi", 6);
        QTest::keyClicks(s.ui->INDIRIZZO, "VIA ROMA");
        s.ui->GetMap->click();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QString("Inserire un'indirizzo valido."));
        QCOMPARE(asked[0].kind, MsgKind::Warning);
        QCOMPARE(asked[0].buttons, MsgButtons(mbOK));
    }

    // traspR is the colour the outcome leaves in the column: set and locked for "TRATTATO SUL
    // POSTO" and "DECEDUTO", empty and open to choice for the others. destinationShown also says
    // whether the destination data survive the change, which here only "REGOLARE" allows.
    void outcomeLayout_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QVariant>("traspR");
        QTest::addColumn<bool>("destinationShown");
        QTest::addColumn<bool>("traspREnabled");
        QTest::addColumn<bool>("interrupted");
        QTest::newRow("0 white") << "TRATTATO SUL POSTO" << QVariant("BIANCO") << false << false << false;
        QTest::newRow("1 regular") << "REGOLARE" << QVariant() << true << true << false;
        QTest::newRow("4 black") << "DECEDUTO" << QVariant("NERO") << false << false << false;
        QTest::newRow("5 interrupted") << "INTERROTTO DA CENTRALE" << QVariant() << false << true << true;
        QTest::newRow("6 no transport") << "RIFIUTO TRASPORTO" << QVariant() << false << true << false;
    }
    // Chosen after a transport outcome with a destination filled in.
    void outcomeLayout()
    {
        QFETCH(QString, outcome);
        QFETCH(QVariant, traspR);
        QFETCH(bool, destinationShown);
        QFETCH(bool, traspREnabled);
        QFETCH(bool, interrupted);
        Service s("frmServizi", 8);
        // Starts from an outcome that shows the destination and fills it in, with ROSSO as colour,
        // so that what the second outcome clears or hides is a visible change and not the initial
        // state.
        choose(s.ui->STATO, "TRASPORTO CON MSA");
        QVERIFY(!s.ui->DESTINAZ->isHidden() && s.ui->Btntrasp->isEnabled());
        s.set("destinaz", "H. CIVILE");
        s.set("destinaz_citta", "VALDORNA (LZ)");
        s.set("ora_dest", "10.00");
        choose(s.ui->TRASP_R, "ROSSO");
        choose(s.ui->STATO, outcome);
        QCOMPARE(s.col("trasp_r"), traspR);
        QCOMPARE(!s.col("destinaz").isNull(), destinationShown);
        QCOMPARE(!s.col("ora_dest").isNull(), destinationShown);
        QCOMPARE(!s.ui->DESTINAZ->isHidden(), destinationShown);
        QCOMPARE(!s.ui->ORA_CARIC->isHidden(), destinationShown);
        QCOMPARE(s.ui->Btntrasp->isEnabled(), destinationShown);
        QCOMPARE(s.ui->TRASP_R->isEnabled(), traspREnabled);
        // The colour is shown when there is a destination or when the outcome fixes one. For
        // "DECEDUTO" it is shown but locked on NERO; for "RIFIUTO TRASPORTO" both sides are false
        // and it is hidden, though still enabled.
        QCOMPARE(!s.ui->TRASP_R->isHidden(), destinationShown || traspR.isValid());
        // An interrupted service swaps LabelLibero for LabelInterrotta and hides the time
        // ORA_POSTO; the other outcomes do the reverse.
        QCOMPARE(!s.ui->LabelInterrotta->isHidden(), interrupted);
        QCOMPARE(s.ui->LabelLibero->isHidden(), interrupted);
        QCOMPARE(s.ui->ORA_POSTO->isHidden(), interrupted);
        // The red of the earlier ROSSO must not stay on the lookup: an invalid colour means that
        // none is set.
        QVERIFY(!reg::ServiceFrameCommon::lookupColor(s.ui->TRASP_R).isValid());
    }

    void colourCodes()
    {
        Service s("frmServizi", 9);
        choose(s.ui->TRASP_A, "ROSSO");
        QCOMPARE(s.col("trasp_a").toString(), QString("ROSSO"));
        QCOMPARE(reg::ServiceFrameCommon::lookupColor(s.ui->TRASP_A), QColor(Qt::red));
        QVERIFY(asked.isEmpty());
        // NERO is in the list but refused for TRASP_A: one message, the column emptied, no item
        // selected. The ROSSO stored before is dropped, not restored. The lookup turns explicitly
        // white, unlike after a change of outcome, where it has no colour.
        choose(s.ui->TRASP_A, "NERO");
        QVERIFY(s.col("trasp_a").isNull());
        QCOMPARE(reg::ServiceFrameCommon::lookupColor(s.ui->TRASP_A), QColor(Qt::white));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QString("Il codice colore specificato non è valido"));
        QCOMPARE(s.ui->TRASP_A->currentIndex(), -1);
    }

    void timeStamps()
    {
        Service s("frmServizi", 10);
        // Times are kept as text, two digits, a dot and two digits, as in 08.00. The tests check
        // the form only, since the value depends on the clock.
        const QRegularExpression hhmm("^\\d\\d\\.\\d\\d$");
        choose(s.ui->STATO, "TRASPORTO CON MSA");
        // The loading time is stamped for the outcome "REGOLARE" alone; the same click does
        // nothing under "TRASPORTO CON MSA", although that outcome shows the destination too.
        s.ui->sbcaricato->click();
        QVERIFY(s.col("ora_caric").toString().isEmpty()); // not "REGOLARE"
        choose(s.ui->STATO, "REGOLARE");
        s.ui->sbcaricato->click();
        QVERIFY(hhmm.match(s.col("ora_caric").toString()).hasMatch());
        // Button and column names cross: sbfine fills ora_lib and sblibero fills ora_fine.
        // Checking that ora_fine is still null after the first click guards against swapping them.
        s.ui->sbfine->click(); // F9, in the group "Libero"
        QVERIFY(hhmm.match(s.col("ora_lib").toString()).hasMatch());
        QVERIFY(s.col("ora_fine").isNull());
        s.ui->sblibero->click(); // F10, in the group "Stato mezzo"
        QVERIFY(hhmm.match(s.col("ora_fine").toString()).hasMatch());
    }

    void backspaceEmptiesACrewLookup()
    {
        Service s("frmServizi", 11);
        choose(s.ui->AUTISTA, "ROSSI");
        QCOMPARE(s.col("autista").toString(), QString("ROSSI"));
        // The key must empty the column as well as the selection, otherwise the row would keep a
        // driver that the lookup no longer shows.
        QTest::keyClick(s.ui->AUTISTA, Qt::Key_Backspace);
        QVERIFY(s.col("autista").isNull());
        QCOMPARE(s.ui->AUTISTA->currentIndex(), -1);
    }

    // "NON DISPONIBILE" ends the vehicle's period in the module's cache; the save writes it with
    // the service in one transaction.
    void vehicleStateSavedWithTheService()
    {
        QCOMPARE(periodOf("AMB1", "operativa").toInt(), 1);
        Service s("frmServizi", 12);
        // The vehicle comes first, because the question names it and the choice of state acts on
        // its period.
        choose(s.ui->MEZZO, "AMB1");
        asked.answer = mbYes;
        // The question is asked inside this call, so the answer is set beforehand. No activated
        // signal is emitted by hand here, unlike in choose: the change of the current text is
        // enough for the frame to react.
        s.ui->POSIZIONE->setCurrentText("NON DISPONIBILE");
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].text, QString("Vuoi veramente rendere non disponibile il mezzo: AMB1?"));
        // Kept to compare with the period after the save: the service and the vehicle's period
        // must end at the same time.
        const QString end = s.col("ora_fine").toString();
        QVERIFY(!end.isEmpty());
        QVERIFY(s.dm->qryMezziActive->updatesPending());
        QCOMPARE(periodOf("AMB1", "operativa").toInt(), 1); // nothing written yet

        // The rest of the row is written straight into the columns, so the frame's edits play no
        // part in what follows.
        for (const char *flag : {"DAE", "MSA", "MSAonB", "ELI", "VVF", "POLIZ", "VNOTE", "MSB"})
            s.set(flag, "False");
        s.set("stato", "TRATTATO SUL POSTO");
        s.set("luogo", "VIA ROMA");
        s.set("luogo_citta", "LORMEZZO (LZ)");
        s.set("motivo", "MALORE");
        s.set("autista", "ROSSI");
        s.set("centralino", "BIANCHI");
        s.set("km", 10);
        s.set("bolla", "123");
        s.set("data_serv", QDate::currentDate());
        s.set("ora_serv", "09.00");
        // The row is posted before the updates are applied, so the edits in progress are part of
        // what is written. The period's dataset goes in the same call, which is what ties it to
        // the service.
        s.dm->TblServizi->post();
        mod->Database->applyUpdates({s.dm->TblServizi, s.dm->TblTrasport, s.dm->qryMezziActive});

        QCOMPARE(periodOf("AMB1", "operativa").toInt(), 0);
        // The position is emptied with the end of the period. A NULL passes as well, since Qt
        // treats a null and an empty string as equal.
        QCOMPARE(periodOf("AMB1", "posizione").toString(), QString(""));
        QCOMPARE(periodOf("AMB1", "ora_fine").toString(), end);
        QCOMPARE(testdb::scalar(kDb, "select count(*) from servizi where num=12").toInt(), 1);
        // The other vehicle's period must be untouched, so the update has to reach one row only.
        QCOMPARE(periodOf("AMB2", "operativa").toInt(), 1);
    }

    // The period was changed elsewhere after the form opened (another service, the availability
    // dialog): the choice applies to the period as it is now, and the save goes through.
    void vehicleStateOnAPeriodChangedMeanwhile()
    {
        Service s("frmServizi", 15);
        choose(s.ui->MEZZO, "AMB2");
        // Written behind the module's back, after the vehicle was chosen: the form opened on SEDE,
        // while the server now has another position.
        testdb::adminSql(kDb, "UPDATE oraridispo SET posizione='PIAZZA DEL MERCATO' WHERE mezzo='AMB2' AND operativa=1;");
        s.ui->POSIZIONE->setCurrentText("DISPONIBILE IN COLONNINA");
        choose(s.ui->COLONNINA, "STAZIONE FERROVIARIA");
        QVERIFY(s.dm->qryMezziActive->updatesPending());
        mod->Database->applyUpdates({s.dm->qryMezziActive});
        QCOMPARE(periodOf("AMB2", "posizione").toString(), QString("STAZIONE FERROVIARIA"));
        // Puts SEDE back, because vehicleStateDiscarded expects to find that position on the
        // server at its end.
        testdb::adminSql(kDb, "UPDATE oraridispo SET posizione='SEDE' WHERE mezzo='AMB2' AND operativa=1;");
    }

    // A later choice drops the earlier one; a service never saved leaves the period as it was.
    void vehicleStateDiscarded()
    {
        Service s("frmServizi", 13);
        choose(s.ui->MEZZO, "AMB2");
        asked.answer = mbYes;
        s.ui->POSIZIONE->setCurrentText("NON DISPONIBILE");
        QVERIFY(s.dm->qryMezziActive->updatesPending());
        QVERIFY(!s.ui->COLONNINA->isEnabled());
        // The new state undoes the previous one completely: no update pending and the end time
        // cleared. It enables COLONNINA but stages nothing by itself; the period changes once a
        // stand is chosen.
        s.ui->POSIZIONE->setCurrentText("DISPONIBILE IN COLONNINA");
        QVERIFY(!s.dm->qryMezziActive->updatesPending());
        QVERIFY(s.col("ora_fine").isNull());
        QVERIFY(s.ui->COLONNINA->isEnabled());
        choose(s.ui->COLONNINA, "STAZIONE FERROVIARIA");
        // value reads the current row, so the cursor has to be on AMB2 before its position and
        // state are checked.
        QVERIFY(s.dm->qryMezziActive->locate("mezzo", "AMB2"));
        QCOMPARE(s.dm->qryMezziActive->value("posizione").toString(), QString("STAZIONE FERROVIARIA"));
        QCOMPARE(s.dm->qryMezziActive->value("operativa").toInt(), 1);
        QVERIFY(s.dm->qryMezziActive->updatesPending());
        QVERIFY(s.col("ora_fine").isNull());

        // Answering No ends no period and stamps no time, yet the stand chosen just before is
        // dropped too: the earlier change is discarded whatever the reply.
        asked.answer = mbNo;
        s.ui->POSIZIONE->setCurrentText("NON DISPONIBILE");
        QVERIFY(!s.dm->qryMezziActive->updatesPending());
        QVERIFY(s.col("ora_fine").isNull());

        // Closes without applying, as for a service that is abandoned, and only then reads the
        // server. The destructor closes the datasets again, so closing twice has to work.
        s.dm->CloseDatasets();
        QCOMPARE(periodOf("AMB2", "operativa").toInt(), 1);
        QCOMPARE(periodOf("AMB2", "posizione").toString(), QString("SEDE"));
    }

    // initTestCase gives AMB3 no period, so there is nothing to end: the service still gets its
    // end time, and no update is left pending.
    void vehicleWithoutPeriod()
    {
        Service s("frmServizi", 14);
        choose(s.ui->MEZZO, "AMB3");
        asked.answer = mbYes;
        s.ui->POSIZIONE->setCurrentText("NON DISPONIBILE");
        QVERIFY(!s.col("ora_fine").toString().isEmpty());
        QVERIFY(!s.dm->qryMezziActive->updatesPending());
    }

    // The question comes only for "REGOLARE" with no person recorded. On OK one row per patient is
    // added, two with nPz2 ticked and one without; Cancel adds none. A person already recorded is
    // kept as the only row, even with two patients ticked. The reply travels as an int and is
    // turned back into a MsgButton in the test.
    void placeholders_data()
    {
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<int>("recorded");
        QTest::addColumn<bool>("twoPatients");
        QTest::addColumn<int>("reply");
        QTest::addColumn<bool>("question");
        QTest::addColumn<int>("rows");
        QTest::newRow("two patients") << "REGOLARE" << 0 << true << int(mbOK) << true << 2;
        QTest::newRow("one patient") << "REGOLARE" << 0 << false << int(mbOK) << true << 1;
        QTest::newRow("cancelled") << "REGOLARE" << 0 << true << int(mbCancel) << true << 0;
        QTest::newRow("person recorded") << "REGOLARE" << 1 << true << int(mbOK) << false << 1;
        QTest::newRow("not regular") << "DECEDUTO" << 0 << false << int(mbOK) << false << 0;
    }
    // "SERVIZIO IN ITINERE" stamps the end and offers placeholder persons.
    void placeholders()
    {
        QFETCH(QString, outcome);
        QFETCH(int, recorded);
        QFETCH(bool, twoPatients);
        QFETCH(int, reply);
        QFETCH(bool, question);
        QFETCH(int, rows);
        Service s("frmServizi", 15);
        choose(s.ui->STATO, outcome);
        s.ui->nPz2->setChecked(twoPatients);
        for (int i = 0; i < recorded; ++i) {
            s.dm->TblTrasport->append();
            s.dm->TblTrasport->setValue("nominativo", "MARIO NERI");
            s.dm->TblTrasport->setValue("indirizzo", "VIA PO 1");
            s.dm->TblTrasport->setValue("paese", "LORMEZZO");
            s.dm->TblTrasport->setValue("socio", 0);
            s.dm->TblTrasport->post();
        }
        asked.answer = MsgButton(reply);
        s.ui->POSIZIONE->setCurrentText("SERVIZIO IN ITINERE");
        // The end is stamped in all the cases, also when the placeholders are refused or not
        // offered.
        QVERIFY(!s.col("ora_fine").toString().isEmpty());
        if (question) {
            QCOMPARE(asked.size(), 1);
            QCOMPARE(asked[0].kind, MsgKind::Confirmation);
            QCOMPARE(asked[0].buttons, MsgButtons(mbOK | mbCancel));
            QCOMPARE(asked[0].text, QString("Vuoi che vengano inseriti dei dati fittizzi nella voce trasportato?\r\n"
                                            "Questo ti permetterà di chiudere la scheda senza dover aspettare i dati "
                                            "del paziente "));
        } else {
            QVERIFY(asked.isEmpty());
        }
        Table *t = s.dm->TblTrasport;
        QCOMPARE(t->recordCount(), rows);
        // Only rows the frame made itself are checked for the placeholder texts; in the "person
        // recorded" case the single row is the one typed in above.
        if (recorded == 0 && rows > 0) {
            for (t->first(); !t->eof(); t->next()) {
                QCOMPARE(t->value("nominativo").toString(), QString("vedere bolla missione"));
                QCOMPARE(t->value("indirizzo").toString(), QString("N/A"));
                QCOMPARE(t->value("paese").toString(), QString("N/A"));
                QCOMPARE(t->value("cap").toInt(), 0);
                QCOMPARE(t->value("socio").toInt(), 0);
                // The number ties the placeholder to this service, whose row has not been saved
                // yet.
                QCOMPARE(t->value("num").toInt(), 15);
            }
            QCOMPARE(s.ui->Btntrasp->text(), reg::ServiceFrameCommon::transportedCaption(rows));
        }
    }

    // With two persons the old 999 is replaced by 60 + 5 × 0.9 = 64.5; the 25 for a second patient
    // is not in it, as nPz2 is not ticked here. With one person the price is not touched.
    void transportedPersonsRecomputeThePrice_data()
    {
        QTest::addColumn<int>("persons");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<double>("price");
        QTest::newRow("two") << 2 << "2 &Trasportati" << 64.5;
        QTest::newRow("one: price left as it was") << 1 << "1 &Trasportato" << 999.0;
    }
    void transportedPersonsRecomputeThePrice()
    {
        QFETCH(int, persons);
        QFETCH(QString, caption);
        QFETCH(double, price);
        Service s("frmServizi", 17);
        choose(s.ui->STATO, "REGOLARE");
        s.set("cliente", "118 GETTONE");
        s.set("km", 20);
        s.set("costo", 999.0);
        for (int i = 0; i < persons; ++i) {
            s.dm->TblTrasport->append();
            s.dm->TblTrasport->setValue("nominativo", QString("PERSONA %1").arg(i));
            s.dm->TblTrasport->setValue("indirizzo", "VIA PO 1");
            s.dm->TblTrasport->setValue("paese", "LORMEZZO");
            s.dm->TblTrasport->setValue("socio", 0);
            s.dm->TblTrasport->post();
        }
        // Set up before the click, because the click does not return until the modal dialog is
        // closed. Caption and price are checked after that, when the frame has taken up the
        // persons.
        testdb::whenModal<reg::TFrmCaricato>([](reg::TFrmCaricato *d) { d->close(); }, 2000, 20);
        s.ui->Btntrasp->click();
        QCOMPARE(s.ui->Btntrasp->text(), caption);
        QCOMPARE(s.col("costo").toDouble(), price);
    }

    void hospitalPicker_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("Ok") << true;
        QTest::newRow("Annulla") << false;
    }
    // The hospital is chosen in the dialog in both cases, so "Annulla" shows that choosing alone
    // writes nothing: town and hospital reach the row only with Ok.
    void hospitalPicker()
    {
        QFETCH(bool, ok);
        Service s("frmServizi", 18);
        choose(s.ui->STATO, "REGOLARE");
        testdb::whenModal<reg::TFrmOspedali>(
            [ok](reg::TFrmOspedali *d) {
                const int i = d->OspedaleList->findText("H. CIVILE SAN GIORGIO", Qt::MatchStartsWith);
                d->OspedaleList->setCurrentIndex(i);
                emit d->OspedaleList->activated(i);
                (ok ? d->btnSi : d->btnNo)->click();
            },
            2000, 20);
        s.ui->btnOspedaliTo->click();
        if (ok) {
            QCOMPARE(s.col("destinaz").toString(), QString("H. CIVILE SAN GIORGIO"));
            QCOMPARE(s.col("destinaz_citta").toString(), QString("VALDORNA (LZ)"));
        } else {
            QVERIFY(s.col("destinaz").isNull());
            QVERIFY(s.col("destinaz_citta").isNull());
        }
        // However the dialog ends, the global pointer must be null again, so nothing can reach a
        // dialog that is gone.
        QCOMPARE(reg::FrmOspedali, nullptr);
    }

    // Only 1 takes the singular; 0 goes with the plural. The & marks the button's shortcut letter.
    void transportedCaption()
    {
        QCOMPARE(reg::ServiceFrameCommon::transportedCaption(0), QString("0 &Trasportati"));
        QCOMPARE(reg::ServiceFrameCommon::transportedCaption(1), QString("1 &Trasportato"));
        QCOMPARE(reg::ServiceFrameCommon::transportedCaption(2), QString("2 &Trasportati"));
    }

    // The frame keeps its summary: ticks made at one showing are there at the next.
    void summaryKeptForTheFrame()
    {
        Service s("frmServizi", 16);
        s.set("num118", "A123");
        choose(s.ui->STATO, "TRASPORTO CON MSA");
        choose(s.ui->TRASP_R, "ROSSO");
        s.set("destinaz", "H. CIVILE SAN GIORGIO");
        s.set("destinaz_citta", "VALDORNA (LZ)");
        bool ticked = false, stillTicked = false;
        QString destination, code;
        // Prepares the handling of the next showing. first is captured by value because it is a
        // parameter of this lambda and is gone when the dialog appears; the results live in the
        // test and are captured by reference. They are checked outside, since a failed QVERIFY in
        // the callback would leave only the callback.
        auto onShow = [&](bool first) {
            testdb::whenModal<QWidget>(
                [&, first](QWidget *w) {
                    auto *dlg = qobject_cast<reg::TFrm118 *>(w);
                    if (!dlg)
                        return;
                    if (first) {
                        dlg->CheckBox1->click();
                        ticked = dlg->CheckBox1->isChecked();
                        destination = dlg->Label15->text();
                        code = dlg->codcol->text();
                    } else {
                        stillTicked = dlg->CheckBox1->isChecked();
                    }
                    dlg->close();
                },
                2000, 20);
        };
        onShow(true);
        s.ui->Btn118->click();
        reg::TFrm118 *first = s.frame->summary();
        QVERIFY(first);
        QVERIFY(ticked);
        // The label joins the two columns as hospital (town); the town already has its province in
        // brackets, hence the double closing one.
        QCOMPARE(destination, QString("H. CIVILE SAN GIORGIO (VALDORNA (LZ))"));
        QCOMPARE(code, QString("ROSSO"));
        onShow(false);
        s.ui->Btn118->click();
        // The same object is shown again, not a new one filled alike, and that is how the tick
        // survives closing.
        QCOMPARE(s.frame->summary(), first);
        QVERIFY(stillTicked);
    }
};

// Creates the QApplication that the widgets need and runs the test slots. The .moc include is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstFrame118)
#include "tst_frame118.moc"
