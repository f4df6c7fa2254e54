/*
 * Opens a service form of type "AUTOMEDICA" in each test, works its widgets as an operator would
 * and compares what they show with the column values behind them, read through kit::col. The last
 * test also registers the run and follows it into the servizi table, the list and the card. The
 * test module is opened once for the whole run, while forms and recorded messages are cleared
 * between tests. Where a click opens a modal window, its handler is handed to kit::whenModal
 * before the click, because the click returns after the window has closed.
 */
#include "ServiceFormKit.h"

#include "ui_svrFrameAutoMed.h"

#include "register/ServiceFrameCommon.h"
#include "register/UntOspedale.h"
#include "register/svrFrameAutoMed.h"
#include "register/untChiusura118.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

using namespace platform;
using reg::TFrameAutoMed;
using reg::TfrmServizi;

namespace {
const QString kDb = QStringLiteral("tst_frameautomed");
// Two digits, a dot, two digits, as in 09.05. The anchors make a time with seconds or stray text
// fail. The pattern checks the shape and not the hour, which depends on the clock at the moment of
// the click.
const QRegularExpression kTime(QStringLiteral("^\\d\\d\\.\\d\\d$"));
} // namespace

// The medical-car frame in the service form: its layout by its differences from the 118 frame,
// the outcome layout, its stamps, its closing summary, and a run registered, listed and carded.
class TstFrameAutoMed : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    // Declared before forms on purpose to keep: members are destroyed in reverse order, so the
    // open forms go before the module they work on.
    testdb::MainModule mod;
    testdb::OpenWindows<TfrmServizi> forms;

    // Gives the form and the widgets of its frame together. Callers check the second pointer with
    // QVERIFY before using it, so a null one ends the test as a failure instead of a crash.
    std::pair<TfrmServizi *, Ui::TFrameAutoMed *> medicalCar()
    {
        return kit::openWithFrame<reg::TFrameAutoMed>(forms, "AUTOMEDICA");
    }

private slots:
    // A failure here makes Qt Test skip the test functions, so none of them runs against a module
    // that did not open.
    void initTestCase() { QVERIFY(kit::openFrameTestModule(mod, kDb)); }
    // The recorder is a member and outlives a single test. Without this, a message from an earlier
    // test would break the isEmpty() check in colourCodes().
    void init() { messages.clear(); }
    // Runs after each test function and after each data row, also when the test has failed halfway
    // and left its form open.
    void cleanup() { kit::closeFrameTestForms(mod, forms); }
    void cleanupTestCase() { kit::closeFrameTestModule(mod); }

    void layout()
    {
        auto [f, ui] = medicalCar();
        QVERIFY(ui);
        QWidget *frame = f->FrameServizio();
        // isHidden() tells whether the widget itself was hidden, whatever the state of its
        // parents. isVisible() would also be false when a parent is not on screen.
        QVERIFY(!f->Img118->isHidden());
        QCOMPARE(ui->lblScheda->text(), f->getNumeroScheda());
        // The requester preset by the form, shown although no client bears that name; not to be changed.
        QCOMPARE(kit::col(f, "cliente").toString(), QString("118"));
        QCOMPARE(ui->CLIENTE->currentText(), QString("118"));
        QVERIFY(!ui->CLIENTE->isEnabled());
        QCOMPARE(ui->CLIENTE->focusPolicy(), Qt::NoFocus);
        QVERIFY(!ui->MILITE->isEnabled() && !ui->MILITE2->isEnabled());
        QVERIFY(!ui->reqMilite->isHidden());
        // The spacing is part of the comparison: "Tipo di evento  :" has two blanks before the
        // colon. ORA_LIB starts as "Ora libero :", the caption that outcomes() later sees change.
        const std::pair<QWidget *, const char *> captions[] = {
            {ui->NUM118, "Numero missione :"}, {ui->CLIENTE, "Richiedente :"}, {ui->TRASP_R, "Codice rientro :"},
            {ui->MOTIVO, "Tipo di evento  :"}, {ui->ORA_FINE, "Alle ore :"},  {ui->ORA_LIB, "Ora libero :"}};
        for (const auto &[w, caption] : captions)
            QCOMPARE(kit::captionOf(w), QString(caption));
        QCOMPARE(ui->chkMSA->text(), QString("Altro MSA"));
        QCOMPARE(ui->chkMSB->text(), QString("MSB"));
        QCOMPARE(ui->SpeedButton1->text(), QString("&Chiusura 118"));
        QVERIFY(ui->MOTIVO->toolTip().startsWith("Inserire il motivo generico della chiamata"));
        // What a medical car does not have: DAE, patients, second receipt, vehicle state choice.
        for (const char *absent : {"gbDae", "chkDae", "chkBoxEquipe", "gbPazienti", "nPz1", "Btntrasp", "bolla2pz",
                                   "Btn118", "POSIZIONE", "COLONNINA"})
            QVERIFY2(!frame->findChild<QWidget *>(absent), absent);
        // No outcome yet: the destination and its times wait for one.
        for (QWidget *w : {static_cast<QWidget *>(ui->ORA_CARIC), static_cast<QWidget *>(ui->DESTINAZ),
                           static_cast<QWidget *>(ui->destinaz_citta), static_cast<QWidget *>(ui->TRASP_R),
                           static_cast<QWidget *>(ui->ORA_DEST), static_cast<QWidget *>(ui->sbcaricato),
                           static_cast<QWidget *>(ui->sbdestinazione)})
            QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
        // The button names and the columns cross over: sbfine (F9) stamps ora_lib and sblibero
        // (F10) stamps ora_fine, as stamps() checks.
        const std::pair<QToolButton *, const char *> keys[] = {{ui->sbpartenza, "F5"}, {ui->sbposto, "F6"},
                                                               {ui->sbcaricato, "F7"}, {ui->sbdestinazione, "F8"},
                                                               {ui->sbfine, "F9"},     {ui->sblibero, "F10"}};
        for (const auto &[b, key] : keys)
            QCOMPARE(kit::keyBeside(b), QString(key));
        // Five characters are exactly one time with its dot, such as 23.30.
        for (QLineEdit *e : {ui->ORA_POSTO, ui->ORA_CARIC, ui->ORA_LIB, ui->ORA_FINE, ui->ORA_DEST})
            QCOMPARE(e->maxLength(), 5);
        QVERIFY(!ui->COSTO->isEnabled() && !ui->PAGATO->isEnabled());
    }

    void outcomes_data()
    {
        QTest::addColumn<QString>("outcome");
        // An invalid QVariant means that the column is expected to be null, so the "ROSSO" picked
        // beforehand must be gone. This holds for the first row too: picking "REGOLARE" a second
        // time empties the return code but keeps the destination.
        QTest::addColumn<QVariant>("traspR");
        QTest::addColumn<bool>("destination");
        // True for the two outcomes that set the return code themselves, where the operator may
        // read the code but not change it.
        QTest::addColumn<bool>("traspRLocked");
        QTest::addColumn<bool>("interrupted");
        QTest::newRow("1 regular") << "REGOLARE" << QVariant() << true << false << false;
        QTest::newRow("2 with MSA") << "TRASPORTO CON MSA" << QVariant() << true << false << false;
        QTest::newRow("0 white") << "TRATTATO SUL POSTO" << QVariant("BIANCO") << false << true << false;
        // After "DECEDUTO" the earlier "ROSSO" becomes "NERO", destinaz turns null and the
        // destination widgets disappear. TRASP_R stays in view, because it has a code to show, but
        // is disabled.
        QTest::newRow("4 black") << "DECEDUTO" << QVariant("NERO") << false << true << false;
        QTest::newRow("5 interrupted") << "INTERROTTO DA CENTRALE" << QVariant() << false << false << true;
    }
    // Chosen after a transport outcome with a destination filled in.
    void outcomes()
    {
        QFETCH(QString, outcome);
        QFETCH(QVariant, traspR);
        QFETCH(bool, destination);
        QFETCH(bool, traspRLocked);
        QFETCH(bool, interrupted);
        auto [f, ui] = medicalCar();
        QVERIFY(ui);
        // The destination is hidden until a transport outcome is chosen, so one comes first. The
        // fields are then filled in, because the null checks below would prove nothing on columns
        // that had been empty all along.
        kit::pick(ui->STATO, "REGOLARE");
        kit::typeInto(ui->DESTINAZ, "H. CIVILE");
        kit::typeInto(ui->destinaz_citta, "VALDORNA (LZ)");
        kit::pick(ui->TRASP_R, "ROSSO");
        kit::pick(ui->STATO, outcome);
        QCOMPARE(kit::col(f, "trasp_r"), traspR);
        QCOMPARE(!kit::col(f, "destinaz").isNull(), destination);
        for (QWidget *w : {static_cast<QWidget *>(ui->DESTINAZ), static_cast<QWidget *>(ui->destinaz_citta),
                           static_cast<QWidget *>(ui->ORA_CARIC), static_cast<QWidget *>(ui->ORA_DEST),
                           static_cast<QWidget *>(ui->btnOspedaliTo)})
            QCOMPARE(!w->isHidden(), destination);
        // The lookup is in view for either of two reasons: there is a destination, or the outcome
        // has set a code. With "INTERROTTO DA CENTRALE" both are false and it is hidden, though
        // not disabled.
        QCOMPARE(!ui->TRASP_R->isHidden(), destination || traspR.isValid());
        QCOMPARE(ui->TRASP_R->isEnabled(), !traspRLocked);
        // An interrupted run: its free time becomes the time of interruption, no arrival time.
        QCOMPARE(kit::captionOf(ui->ORA_LIB), QString(interrupted ? "Ora Interrotta :" : "Ora libero :"));
        QCOMPARE(ui->ORA_POSTO->isHidden(), interrupted);
        QCOMPARE(ui->sbposto->isHidden(), interrupted);
    }

    // Both colour codes are painted; the outcome's codes are refused in the dispatch code without a word.
    void colourCodes()
    {
        auto [f, ui] = medicalCar();
        QVERIFY(ui);
        // An accepted colour comes first, so that the null and the white background after "NERO"
        // show a value being emptied and not one that was never set.
        kit::pick(ui->TRASP_A, "GIALLO");
        QCOMPARE(kit::col(f, "trasp_a").toString(), QString("GIALLO"));
        QCOMPARE(reg::ServiceFrameCommon::lookupColor(ui->TRASP_A), QColor(Qt::yellow));
        kit::pick(ui->TRASP_A, "NERO");
        QVERIFY(kit::col(f, "trasp_a").isNull());
        QCOMPARE(reg::ServiceFrameCommon::lookupColor(ui->TRASP_A), QColor(Qt::white));
        QVERIFY(messages.isEmpty());
    }

    // The frame's buttons stamp as the 118 frame's do; the form's keys stamp the same columns.
    void stamps()
    {
        auto [f, ui] = medicalCar();
        QVERIFY(ui);
        // This outcome shows the destination times as "REGOLARE" does, yet the loading button must
        // leave its column empty. The check has to precede the loop, which stamps ora_caric.
        kit::pick(ui->STATO, "TRASPORTO CON MSA");
        ui->sbcaricato->click();
        QVERIFY(kit::col(f, "ora_caric").toString().isEmpty()); // only for "REGOLARE"
        kit::pick(ui->STATO, "REGOLARE");
        const std::pair<QToolButton *, const char *> buttons[] = {
            {ui->sbpartenza, "ora_part"}, {ui->sbposto, "ora_posto"}, {ui->sbcaricato, "ora_caric"},
            {ui->sbdestinazione, "ora_dest"}, {ui->sbfine, "ora_lib"}, {ui->sblibero, "ora_fine"}};
        for (const auto &[b, column] : buttons) {
            // The column must still be empty just before its own button is pressed. A button that
            // also wrote the column of a later one would be caught here.
            QVERIFY2(kit::col(f, column).toString().isEmpty(), column);
            b->click();
            QVERIFY2(kTime.match(kit::col(f, column).toString()).hasMatch(), column);
        }
        kit::typeInto(ui->ORA_DEST, "0101");
        f->OraDestinazione1->trigger(); // F8 of the service form
        QVERIFY(kTime.match(kit::col(f, "ora_dest").toString()).hasMatch());
        QCOMPARE(ui->ORA_DEST->text(), kit::col(f, "ora_dest").toString());
    }

    // "&Chiusura 118" shows a fresh summary each time: the vehicle, the destination with its town
    // and the return code in the colour of its lookup.
    void closingSummary()
    {
        auto [f, ui] = medicalCar();
        QVERIFY(ui);
        kit::pick(ui->MEZZO, "AM01");
        kit::typeInto(ui->NUM118, "M77");
        kit::pick(ui->STATO, "REGOLARE");
        kit::whenModal<reg::TFrmOspedali>([](reg::TFrmOspedali *d) {
            // setCurrentIndex() does not emit activated(), which Qt reserves for a choice made by
            // the user, so the test emits it itself. The entry is matched by its beginning, which
            // allows for further text after the name.
            const int i = d->OspedaleList->findText("H. CIVILE SAN GIORGIO", Qt::MatchStartsWith);
            d->OspedaleList->setCurrentIndex(i);
            emit d->OspedaleList->activated(i);
            d->btnSi->click();
        });
        ui->btnOspedaliTo->click();
        // Once the hospital is chosen the focus goes to the return code, the next thing to fill
        // in.
        QCOMPARE(f->focusWidget(), ui->TRASP_R);
        kit::pick(ui->TRASP_R, "VERDE");
        // Holds copies of what the window showed, because they are compared after it has closed. A
        // QCOMPARE that fails inside the handler leaves just the lambda, whereas one after the
        // loop ends the test.
        struct Seen {
            QString mission, vehicle, destination, code;
            QColor colour;
            bool ticked = true;
        };
        QList<Seen> seen;
        for (int showing = 0; showing < 2; ++showing) {
            kit::whenModal<reg::TFrm118>([&seen](reg::TFrm118 *d) {
                // The palette has a window colour even when the label does not paint it, so the
                // colour counts only with autoFillBackground() on. Otherwise an invalid QColor is
                // kept, which cannot equal green.
                Seen s{d->Label12->text(), d->Label9->text(), d->Label15->text(), d->codcol->text(),
                       d->codcol->autoFillBackground() ? d->codcol->palette().color(QPalette::Window) : QColor(),
                       d->CheckBox1->isChecked()};
                seen.append(s);
                QCOMPARE(reg::Frm118, d);
                d->CheckBox1->click(); // communicated: must not survive to the next showing
                d->close();
            });
            ui->SpeedButton1->click();
        }
        // Without this count the loop below would pass on an empty list if the window had not
        // opened.
        QCOMPARE(seen.size(), 2);
        for (const Seen &s : seen) {
            QCOMPARE(s.mission, QString("M77"));
            QCOMPARE(s.vehicle, QString("AM01"));
            // The town already carries its province in brackets, and the summary puts the whole of
            // it in brackets again, hence the double one at the end.
            QCOMPARE(s.destination, QString("H. CIVILE SAN GIORGIO (VALDORNA (LZ))"));
            QCOMPARE(s.code, QString("VERDE"));
            QCOMPARE(s.colour, QColor(Qt::green));
            QVERIFY(!s.ticked);
        }
        // The global pointer names the window while it is showing, as checked in the handler, and
        // must be null again once it has closed.
        QCOMPARE(reg::Frm118, nullptr);
    }

    // A medical-car run typed in its frame is stored without transported persons and without a
    // price; the list and the card show it.
    void registeredListedAndOnTheCard()
    {
        auto [f, ui] = medicalCar();
        QVERIFY(ui);
        kit::pick(ui->MEZZO, "AM01");
        kit::pick(ui->CENTRALINO, "ROSSI");
        kit::pick(ui->CS, "VERDI");
        kit::pick(ui->AUTISTA, "BIANCHI");
        // Typed in lower case here and in the fields below, and expected in capitals in the table:
        // "m12" is stored as "M12".
        kit::typeInto(ui->NUM118, "m12");
        ui->sbpartenza->click();
        kit::pick(ui->TRASP_A, "ROSSO");
        kit::typeInto(ui->luogo_citta, "pianello (lz)");
        kit::typeInto(ui->INDIRIZZO, "via po");
        // The crossing is ticked before its street is typed. The two streets then end up in the
        // one column luogo: "VIA PO", " INCROCIO CON " and "VIA DANTE".
        ui->chkIncrocio->click();
        kit::typeInto(ui->INCROCIO, "via dante");
        kit::leave(ui->INCROCIO);
        kit::typeInto(ui->MOTIVO, "dolore toracico");
        ui->sbposto->click();
        // Has to come before the destination, whose fields are hidden until there is a transport
        // outcome.
        kit::pick(ui->STATO, "REGOLARE");
        kit::typeInto(ui->DESTINAZ, "h. civile");
        kit::typeInto(ui->destinaz_citta, "valdorna (lz)");
        kit::pick(ui->TRASP_R, "GIALLO");
        kit::typeInto(ui->KM, "23");
        kit::typeInto(ui->BOLLA, "501");
        ui->sblibero->click();
        ui->chkEli->click();
        // Read before registering, as this number is the key to the stored row, the listed line
        // and the card.
        const int num = f->getNumeroScheda().toInt();
        kit::registerService(f, messages);

        const QString where = QString(" FROM servizi WHERE num=%1").arg(num);
        // CONCAT_WS leaves out NULL arguments along with their separator, so a column that was not
        // stored shortens the text and the comparison fails.
        QCOMPARE(testdb::scalar(kDb, "SELECT CONCAT_WS('|', tipo, cliente, num118, stato, mezzo, cs, luogo, luogo_citta, "
                                     "motivo, destinaz, destinaz_citta, trasp_a, trasp_r, km, bolla, ELI, MSA)" + where)
                     .toString(),
                 QString("AUTOMEDICA|118|M12|REGOLARE|AM01|VERDI|VIA PO INCROCIO CON VIA DANTE|PIANELLO (LZ)|"
                         "DOLORE TORACICO|H. CIVILE|VALDORNA (LZ)|ROSSO|GIALLO|23|501|True|False"));
        // Checked apart from the joined columns, where a NULL price would drop out without a
        // trace.
        QVERIFY(testdb::scalar(kDb, "SELECT costo" + where).isNull());
        QCOMPARE(testdb::scalar(kDb, QString("SELECT COUNT(*) FROM trasport WHERE num=%1").arg(num)).toInt(), 0);

        // The list is read by its column headings and the card by the names of the table columns,
        // so the same value has two keys, such as "Numero Miss.118" and "num118".
        auto listed = kit::listedService(num);
        QCOMPARE(listed["Genere"], QString("AUTOMEDICA"));
        QCOMPARE(listed["Numero Miss.118"], QString("M12"));
        QCOMPARE(listed["Destinazione"], QString("H. CIVILE"));
        auto card = kit::cardOf(num);
        QCOMPARE(card["tipo"], QString("AUTOMEDICA"));
        QCOMPARE(card["num118"], QString("M12"));
        QCOMPARE(card["trasp_r"], QString("GIALLO"));
        QCOMPARE(card["luogo"], QString("VIA PO INCROCIO CON VIA DANTE"));
    }
};

// Supplies main() with an application object. The class is defined in a source file and not in a
// header, so the moc output has to be included after it.
QTEST_MAIN(TstFrameAutoMed)
#include "tst_frameautomed.moc"
