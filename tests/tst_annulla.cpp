/*
 * Runs the cancellation of a service through the real form and dialog and checks what reaches the
 * database. Each test opens a form, arms whenModal() with the operator's steps in the dialog, and
 * only then clicks BtnCanc, because that click does not return while the dialog is open. What was
 * stored is read over a separate connection, what was not is read from the form's dataset. The
 * database and the module serve all tests, while the forms are closed after each one.
 */
#include "TestDb.h"

#include "frame/dmMod.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "register/UntAnnulla.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using testdb::choose;
using reg::TFrmAnnulla;
using reg::TfrmServizi;

namespace {
const QString kDb = QStringLiteral("tst_annulla");

// A NULL and a missing row both read as an empty string here, and as 0 in sqlInt().
QString sqlText(const QString &sql) { return testdb::scalar(kDb, sql).toString(); }
int sqlInt(const QString &sql) { return testdb::scalar(kDb, sql).toInt(); }
} // namespace

// Cancelling a service: the row is stored marked as deleted, with the reason in place of the type
// and the empty required columns filled; "No" and Esc put the type back.
class TstAnnulla : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    testdb::MainModule mod;
    testdb::OpenWindows<TfrmServizi> forms;

    TfrmServizi *newForm() { return forms.open(); }
    static Dataset *row(TfrmServizi *f) { return f->dmServizio()->TblServizi; }

private slots:
    void initTestCase()
    {
        // Not openFresh(), because the rows have to be in place before the module opens: the names
        // picked in CENTRALINO and the vehicle AMB1.
        testdb::freshDatabase(kDb);
        testdb::adminSql(kDb, "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('ROSSI', 0, 0), ('BIANCHI', 0, 0);"
                              "INSERT INTO oraridispo (giorno, mezzo, convenzione, operativa, posizione, ora_inizio) "
                              "VALUES (CURDATE(), 'AMB1', 'H24', 1, 'SEDE', '08.00');");
        QVERIFY(mod.open(kDb));
    }
    void init() { messages.clear(); }
    // Runs after a failed test too, so no form is left over for the next one or when the module
    // goes. Forms the program has already deleted are null in the list and do no harm.
    void cleanup() { forms.closeAll(); }
    void cleanupTestCase() { mod.reset(); }

    void cancelledRightAfterOpening()
    {
        TfrmServizi *f = newForm();
        // Turns null when the form object is deleted, which is how the tests see that the form is
        // gone.
        QPointer<TfrmServizi> pf = f;
        // Number and time are read now, as the form may not outlive the cancellation.
        const QString n = f->getNumeroScheda();
        const QString oraServ = row(f)->value("ora_serv").toString();
        QString shownNumber;
        // The locals captured by reference are still alive when this runs, since the dialog is
        // handled inside the click below.
        testdb::whenModal<TFrmAnnulla>([&](TFrmAnnulla *d) {
            shownNumber = d->nserviz->text();
            choose(d->CENTRALINO, "ROSSI");
            choose(d->ERRORE, "SERVIZIO DUPLICATO");
            d->Note->setPlainText("chiamata doppia");
            d->btnSi->click();
        });
        f->BtnCanc->click();
        QCOMPARE(shownNumber, n);
        // The description may be evaluated even when the check holds, and first() needs a list
        // that is not empty.
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        // CONCAT_WS skips NULLs, so a column left NULL would shorten the text and fail the
        // comparison. The seven "n/a" stand for mezzo through stato.
        QCOMPARE(sqlText("SELECT CONCAT_WS('|', tipo, deleted, centralino, mezzo, cliente, motivo, luogo, luogo_citta, "
                         "autista, stato, km, bolla, CAST(note AS CHAR)) FROM servizi WHERE num=" + n),
                 QString("SERVIZIO DUPLICATO|1|ROSSI|n/a|n/a|n/a|n/a|n/a|n/a|n/a|0|0|chiamata doppia"));
        // A service cancelled this way ends at the time it began.
        QCOMPARE(sqlText("SELECT ora_fine FROM servizi WHERE num=" + n), oraServ);
        // CONCAT gives NULL if one of its arguments is NULL, so eight times "False" also shows
        // that all eight flags were filled.
        QCOMPARE(sqlText("SELECT CONCAT(DAE, MSA, MSAonB, ELI, VVF, POLIZ, VNOTE, MSB) FROM servizi WHERE num=" + n),
                 QString("False").repeated(8));
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM trasport WHERE num=" + n), 0);
        // Polled, as the deletion may only happen once events run.
        QTRY_VERIFY(pf.isNull());
    }

    void filledMissionKeepsItsValues()
    {
        // Puts AMB1 back in service whatever earlier tests did, before the form reads it.
        testdb::adminSql(kDb, "UPDATE oraridispo SET operativa = 1, ora_fine = NULL;");
        TfrmServizi *f = newForm();
        QPointer<TfrmServizi> pf = f;
        // The test never sets cliente: the "118 GETTONE" expected below is filled in by the
        // program.
        choose(f->TIPO, "118");
        Dataset *r = row(f);
        r->setValue("mezzo", "AMB1");
        r->setValue("luogo", "VIA VERDI 3");
        r->setValue("km", 17);
        r->setValue("stato", "DECEDUTO");
        Dataset *t = f->dmServizio()->TblTrasport;
        // A posted passenger, so that the empty trasport table at the end means something: a
        // cancelled service keeps none.
        t->append();
        t->setValue("nominativo", "PAZIENTE");
        t->setValue("indirizzo", "VIA ROMA 1");
        t->setValue("paese", "LORMEZZO");
        t->setValue("socio", 0);
        t->post();
        Dataset *mezzi = f->dmServizio()->qryMezziActive;
        QVERIFY(mezzi->locate("mezzo", "AMB1"));
        // The vehicle is marked as out of service in the dataset and the test does not post it.
        // After the cancellation the table has to show operativa 1.
        mezzi->edit();
        mezzi->setValue("operativa", 0);
        const QString n = f->getNumeroScheda();
        testdb::whenModal<TFrmAnnulla>([&](TFrmAnnulla *d) {
            choose(d->CENTRALINO, "BIANCHI");
            choose(d->ERRORE, "ANNULLATO DALLA CENTRALE");
            d->btnSi->click();
        });
        f->BtnCanc->click();
        QVERIFY(messages.isEmpty());
        // Filled columns keep their values, km 17 instead of 0 for one. Only luogo_citta, left
        // empty, becomes "n/a", and the reason replaces the type "118".
        QCOMPARE(sqlText("SELECT CONCAT_WS('|', tipo, deleted, mezzo, cliente, luogo, luogo_citta, stato, km) FROM "
                         "servizi WHERE num=" + n),
                 QString("ANNULLATO DALLA CENTRALE|1|AMB1|118 GETTONE|VIA VERDI 3|n/a|DECEDUTO|17"));
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM trasport WHERE num=" + n), 0);
        QCOMPARE(sqlInt("SELECT operativa FROM oraridispo WHERE mezzo='AMB1'"), 1);
        QTRY_VERIFY(pf.isNull());
    }

    void refusalPutsTheTypeBack_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("No") << false;
        QTest::newRow("Esc") << true;
    }
    void refusalPutsTheTypeBack()
    {
        QFETCH(bool, escape);
        TfrmServizi *f = newForm();
        choose(f->TIPO, "TRASPORTO");
        // Starts as something other than empty, so the check below fails if the dialog never came
        // up.
        QString tipoWhileShown = "?";
        testdb::whenModal<TFrmAnnulla>([&](TFrmAnnulla *d) {
            // The type is already cleared while the dialog is open, which is why a refusal has to
            // restore it.
            tipoWhileShown = row(f)->value("tipo").toString();
            choose(d->CENTRALINO, "ROSSI");
            choose(d->ERRORE, "ERRORE DI INSERIMENTO");
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->btnNo->click();
        });
        f->BtnCanc->click();
        QCOMPARE(tipoWhileShown, QString());
        QCOMPARE(row(f)->value("tipo").toString(), QString("TRASPORTO"));
        QCOMPARE(row(f)->value("centralino").toString(), QString("ROSSI")); // the operator stays
        // NULL, not 0: the mark is taken back entirely, and the row remains an unposted insert.
        QVERIFY(row(f)->fieldByName("deleted")->isNull());
        QCOMPARE(row(f)->state(), DsState::Insert);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM servizi WHERE num=" + f->getNumeroScheda()), 0);
    }

    void yesWithoutReasonIsRefused()
    {
        TfrmServizi *f = newForm();
        choose(f->TIPO, "TRASPORTO");
        bool stillOpen = false;
        testdb::whenModal<TFrmAnnulla>([&](TFrmAnnulla *d) {
            choose(d->CENTRALINO, "ROSSI");
            d->btnSi->click();
            // Read right after the click: the recorder answers the error box at once, so the click
            // returns and shows whether the dialog survived it.
            stillOpen = d->isVisible();
            // Needed to end the dialog; otherwise the click on BtnCanc would not return.
            d->btnNo->click();
        });
        f->BtnCanc->click();
        QVERIFY(stillOpen);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Specificare il motivo."));
        QCOMPARE(messages[0].kind, MsgKind::Error);
        // Equality, not a bit test: Cancel is the only button offered.
        QCOMPARE(int(messages[0].buttons), int(mbCancel));
        QVERIFY(row(f)->fieldByName("deleted")->isNull());
        QCOMPARE(row(f)->value("tipo").toString(), QString("TRASPORTO"));
    }

    void yesWithoutOperatorKeepsTheForm()
    {
        TfrmServizi *f = newForm();
        QPointer<TfrmServizi> pf = f;
        const QString n = f->getNumeroScheda();
        testdb::whenModal<TFrmAnnulla>([&](TFrmAnnulla *d) {
            // A reason without an operator gets past the dialog, and the warning about incomplete
            // fields then stops the storing.
            choose(d->ERRORE, "MEZZO NON DISPONIBILE");
            d->btnSi->click();
        });
        f->BtnCanc->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QVERIFY(messages[0].text.startsWith("Attenzione, completare tutti i campi.\r\n\r\n"));
        QVERIFY(messages[0].text.contains("Il campo 'Centralino'")); // as the cancellation dialog labels it
        // Gives a pending deletion time to run, so that the check for a living form is not merely
        // early.
        QTest::qWait(20);
        QVERIFY(!pf.isNull());
        // Unlike after "No", the row keeps the deleted mark and the reason as its type, though
        // nothing is stored.
        QCOMPARE(row(f)->value("deleted").toInt(), 1);
        QCOMPARE(row(f)->value("tipo").toString(), QString("MEZZO NON DISPONIBILE"));
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM servizi WHERE num=" + n), 0);

        // A second cancellation with the operator stores it.
        messages.clear();
        // The first handler acted once and is spent, so the second dialog needs its own.
        testdb::whenModal<TFrmAnnulla>([&](TFrmAnnulla *d) {
            choose(d->CENTRALINO, "ROSSI");
            choose(d->ERRORE, "MEZZO NON DISPONIBILE");
            d->btnSi->click();
        });
        f->BtnCanc->click();
        QVERIFY(messages.isEmpty());
        // Stored under the number the form had from the start.
        QCOMPARE(sqlText("SELECT CONCAT_WS('|', tipo, deleted, centralino) FROM servizi WHERE num=" + n),
                 QString("MEZZO NON DISPONIBILE|1|ROSSI"));
        QTRY_VERIFY(pf.isNull());
    }
};

QTEST_MAIN(TstAnnulla)
#include "tst_annulla.moc"
