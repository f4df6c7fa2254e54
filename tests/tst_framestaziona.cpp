/*
 * Works the "STAZIONAMENTO" frame in a service form, where the destination is optional and the
 * price is typed by hand. The tests tick "Trasportato", pick a hospital, compose the address and
 * add a client, then register a standby and read it back from the tables, the list and the card.
 * Ticking comes before picking a hospital or opening the persons window, since their controls are
 * hidden or disabled until then. Modal windows are answered by handlers set before the click that
 * opens them.
 */
#include "ServiceFormKit.h"

#include "ui_svrFrameStaziona.h"

#include "register/UntCliente.h"
#include "register/UntOspedale.h"
#include "register/UntTrasportato.h"
#include "register/svrFrameStaziona.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QToolButton>

using namespace platform;
using reg::TFrameStaziona;
using reg::TfrmServizi;

namespace {
const QString kDb = QStringLiteral("tst_framestaziona");
} // namespace

// The standby frame in the service form: its layout, the optional destination, the new client,
// the typed price, and a standby registered, listed and shown on its card.
class TstFrameStaziona : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    testdb::MainModule mod;
    testdb::OpenWindows<TfrmServizi> forms;

    // The frame and its form come as a pair, because the tests work the widgets of the one and
    // read the columns through the other.
    std::pair<TfrmServizi *, Ui::TFrameStaziona *> standby()
    {
        return kit::openWithFrame<reg::TFrameStaziona>(forms, "STAZIONAMENTO");
    }

    // The controls that appear and disappear together, with labels and button included, so that a
    // label left behind on its own is noticed. The list holds plain pointers and owns nothing.
    static QList<QWidget *> destinationControls(Ui::TFrameStaziona *ui)
    {
        return {ui->lblOspedale, ui->destinaz_ospedale, ui->btnOspedaliTo, ui->lblDestinazCitta,
                ui->destinaz_citta_ospedale};
    }

    // Picks the hospital in the picker that the button opens.
    static void pickHospital(QAbstractButton *button)
    {
        // The handler is set first, because the click at the end does not return until the picker
        // has closed.
        kit::whenModal<reg::TFrmOspedali>([](reg::TFrmOspedali *d) {
            const int i = d->OspedaleList->findText("H. CIVILE SAN GIORGIO", Qt::MatchStartsWith);
            d->OspedaleList->setCurrentIndex(i);
            // Setting the index from code does not emit activated(), so the signal that a user's
            // choice would cause is sent by hand before confirming.
            emit d->OspedaleList->activated(i);
            d->btnSi->click();
        });
        button->click();
    }

private slots:
    void initTestCase() { QVERIFY(kit::openFrameTestModule(mod, kDb)); }
    void init() { messages.clear(); }
    void cleanup() { kit::closeFrameTestForms(mod, forms); }
    void cleanupTestCase() { kit::closeFrameTestModule(mod); }

    void layout()
    {
        auto [f, ui] = standby();
        QVERIFY(ui);
        QVERIFY(f->Img118->isHidden());
        // The outcome is preset, and the standby registered below relies on it without picking
        // one.
        QCOMPARE(kit::col(f, "stato").toString(), QString("REGOLARE"));
        QCOMPARE(ui->lblScheda->text(), f->getNumeroScheda());
        const std::pair<QGroupBox *, const char *> groups[] = {
            {ui->gbStazionamento, "Servizio di stazionamento"}, {ui->gbServizioInterno, "Servizio Interno"},
            {ui->gbEquipaggio, "Equipaggio"}, {ui->gbLuogo, "Luogo manifestazione"},
            {ui->gbDestinazione, "Destinazione"}, {ui->gbFineServizio, "Fine servizio"},
            {ui->gbCosto, "Costo"}, {ui->gbNote, "Note di servizio"}};
        for (const auto &[g, title] : groups)
            QCOMPARE(g->title(), QString(title));
        const std::pair<QWidget *, const char *> captions[] = {
            {ui->CLIENTE, "Richiedente :"}, {ui->ORA_SERV, "Ora inizio :"}, {ui->MOTIVO, "Manifestazione :"},
            {ui->MEZZO, "Automezzo :"},     {ui->CS, "Capo Servizio:"},     {ui->MILITE2, "Milite/Allievo :"},
            {ui->INDIRIZZO, "Indirizzo :"}, {ui->luogo_citta_indirizzo, "Comune :"},
            {ui->RIFERIMENTI, "Riferimenti :"}, {ui->destinaz_ospedale, "Ospedale :"},
            {ui->destinaz_citta_ospedale, "Comune :"}, {ui->STATO, "Esito :"}, {ui->ORA_FINE, "Ora fine :"},
            {ui->KM, "Chilometri :"},       {ui->BOLLA, "Bolla :"}};
        for (const auto &[w, caption] : captions)
            QCOMPARE(kit::captionOf(w), QString(caption));
        // One required mark only, beside the requester.
        int marks = 0;
        // Searches the frame at every depth for labels that hold just an asterisk. Hidden ones are
        // passed over, so the frame may contain more marks than it shows.
        for (QLabel *l : f->FrameServizio()->findChildren<QLabel *>())
            if (l->text() == "*" && !l->isHidden()) {
                ++marks;
                QCOMPARE(kit::captionOf(l), QString("Richiedente :"));
            }
        // Needed beside the caption check, which is not reached at all when no mark is shown.
        QCOMPARE(marks, 1);
        // A new standby: no destination, persons button disabled, the price typed by the operator.
        QVERIFY(!ui->chkTrasportato->isChecked());
        for (QWidget *w : destinationControls(ui))
            QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
        QVERIFY(!ui->Btntrasp->isEnabled());
        // The caption carries the number of persons and changes with it: plural for 0, and "1
        // &Trasportato" once there is one. The ampersand marks the shortcut letter.
        QCOMPARE(ui->Btntrasp->text(), QString("0 &Trasportati"));
        // Unlike the medical-car and doctor frames, which lock both, this one takes the price and
        // the paid mark from the operator.
        QVERIFY(ui->COSTO->isEnabled() && ui->PAGATO->isEnabled());
        QCOMPARE(ui->MOTIVO->maxLength(), 50);
        QCOMPARE(ui->destinaz_ospedale->toolTip(), QString("Scrivere il nome dell'ospedale preceduto da: H."));
    }

    // "Trasportato" shows the destination; a hospital picked fills it and the focus goes to the
    // receipt; unticking hides it and keeps what it holds.
    void transportedToAHospital()
    {
        auto [f, ui] = standby();
        QVERIFY(ui);
        // click() goes through the same signals as a mouse click and toggles the box, so the
        // second click further down unticks it.
        ui->chkTrasportato->click();
        for (QWidget *w : destinationControls(ui))
            QVERIFY2(!w->isHidden(), qPrintable(w->objectName()));
        QVERIFY(ui->Btntrasp->isEnabled());
        pickHospital(ui->btnOspedaliTo);
        QCOMPARE(kit::col(f, "destinaz").toString(), QString("H. CIVILE SAN GIORGIO"));
        QCOMPARE(kit::col(f, "destinaz_citta").toString(), QString("VALDORNA (LZ)"));
        QCOMPARE(ui->destinaz_ospedale->text(), QString("H. CIVILE SAN GIORGIO"));
        // After the hospital the focus skips to the receipt, not to a return code as in the
        // medical-car frame.
        QCOMPARE(f->focusWidget(), ui->BOLLA);
        ui->chkTrasportato->click();
        for (QWidget *w : destinationControls(ui))
            QVERIFY2(w->isHidden(), qPrintable(w->objectName()));
        QVERIFY(!ui->Btntrasp->isEnabled());
        // Hiding does not empty: both columns still hold the hospital after unticking. The
        // medical-car frame does the opposite and clears the destination when the outcome rules it
        // out.
        QCOMPARE(kit::col(f, "destinaz").toString(), QString("H. CIVILE SAN GIORGIO"));
        QCOMPARE(kit::col(f, "destinaz_citta").toString(), QString("VALDORNA (LZ)"));
    }

    void place_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("place");
        // The empty number is a case of its own, because the " N. " before it has to go as well.
        QTest::newRow("no number") << "" << "VIA ROMA";
        QTest::newRow("number 7") << "7" << "VIA ROMA N. 7";
    }
    void place()
    {
        QFETCH(QString, number);
        QFETCH(QString, place);
        auto [f, ui] = standby();
        QVERIFY(ui);
        // A number is typed before there is any street and is replaced later. In the row without a
        // number, the 12 must leave no trace, so that luogo is "VIA ROMA" and not "VIA ROMA N.
        // 12".
        kit::typeInto(ui->luogo_civico_indirizzo, "12");
        kit::typeInto(ui->INDIRIZZO, "via roma");
        kit::leave(ui->INDIRIZZO);
        kit::typeInto(ui->luogo_civico_indirizzo, number);
        kit::leave(ui->luogo_civico_indirizzo);
        QCOMPARE(kit::col(f, "luogo").toString(), place);
    }

    // The new-client button writes the client at once; the requester lookup lists it.
    void newClient()
    {
        auto [f, ui] = standby();
        QVERIFY(ui);
        // The fields are filled by a handler while the window is open. By the time the click on
        // SpeedButton15 returns, the client is expected to be in the table.
        kit::whenModal<reg::TFrmCliente>([](reg::TFrmCliente *d) {
            kit::typeInto(d->DBEdit1, "circolo bocciofilo");
            kit::typeInto(d->DBEdit2, "via dei mille 3");
            kit::typeInto(d->DBEdit3, "0555 123456");
            kit::typeInto(d->DBEdit5, "01234567890");
            d->SpeedButton1->click();
        });
        ui->SpeedButton15->click();
        // Exactly one row, so a client written twice would fail too. The service itself is not
        // registered in this test, so the row cannot come from there.
        QCOMPARE(testdb::scalar(kDb, "SELECT COUNT(*) FROM cliente WHERE ragsoc='CIRCOLO BOCCIOFILO'").toInt(), 1);
        // findText() gives -1 for a missing entry and 0 for the first one, hence the comparison
        // with zero included.
        QVERIFY(ui->CLIENTE->findText("CIRCOLO BOCCIOFILO") >= 0);
        testdb::choose(ui->CLIENTE, "CIRCOLO BOCCIOFILO");
        QCOMPARE(kit::col(f, "cliente").toString(), QString("CIRCOLO BOCCIOFILO"));
        // The global pointer must be null again once the window has closed.
        QCOMPARE(reg::FrmCliente, nullptr);
    }

    // A standby with the price typed, a person transported to hospital, then "Trasportato"
    // unticked: stored with all of it, listed and on its card.
    void registeredListedAndOnTheCard()
    {
        auto [f, ui] = standby();
        QVERIFY(ui);
        kit::pick(ui->CLIENTE, "PRO LOCO LORMEZZO");
        kit::typeInto(ui->MOTIVO, "sagra della castagna");
        kit::pick(ui->MEZZO, "AMB3");
        kit::pick(ui->CENTRALINO, "ROSSI");
        kit::pick(ui->CS, "VERDI");
        kit::pick(ui->AUTISTA, "BIANCHI");
        kit::typeInto(ui->INDIRIZZO, "piazza grande");
        kit::leave(ui->INDIRIZZO);
        kit::typeInto(ui->luogo_citta_indirizzo, "castelferro (lz)");
        // Has to come before the picker and the persons window, as the button of the latter is
        // disabled while the box is unticked and a click on it would do nothing.
        ui->chkTrasportato->click();
        pickHospital(ui->btnOspedaliTo);
        // The person is written straight into the form's own dataset. The record becomes part of
        // it with post(), which therefore precedes the click on the persons button.
        Dataset *persons = f->dmServizio()->TblTrasport;
        persons->append();
        persons->setValue("nominativo", "GIALLI MARIO");
        persons->setValue("indirizzo", "VIA VERDI 2");
        persons->setValue("paese", "CASTELFERRO");
        persons->setValue("socio", 0);
        persons->post();
        // The window is opened and closed again without touching anything, and the count on the
        // button is read after that.
        kit::whenModal<reg::TFrmCaricato>([](reg::TFrmCaricato *d) { d->close(); });
        ui->Btntrasp->click();
        QCOMPARE(ui->Btntrasp->text(), QString("1 &Trasportato"));
        ui->chkTrasportato->click(); // unticked: nothing is cleared
        // Four digits without a dot, stored as "23.30".
        kit::typeInto(ui->ORA_FINE, "2330");
        kit::typeInto(ui->KM, "12");
        kit::typeInto(ui->BOLLA, "88");
        // The price is typed here and so is stored, as 150, while the paid mark clicked next is
        // stored as 1.
        kit::typeInto(ui->COSTO, "150");
        ui->PAGATO->click();
        // Taken before registering, since the queries, the list and the card all look the standby
        // up by it.
        const int num = f->getNumeroScheda().toInt();
        kit::registerService(f, messages);

        const QString where = QString(" FROM servizi WHERE num=%1").arg(num);
        // The hospital and its town are expected in the row although the box was unticked before
        // registering. CONCAT_WS drops NULL columns, so losing either would change the text.
        QCOMPARE(testdb::scalar(kDb, "SELECT CONCAT_WS('|', tipo, cliente, stato, motivo, mezzo, cs, luogo, luogo_citta, "
                                     "destinaz, destinaz_citta, ora_fine, km, bolla, costo, pagato)" + where)
                     .toString(),
                 QString("STAZIONAMENTO|PRO LOCO LORMEZZO|REGOLARE|SAGRA DELLA CASTAGNA|AMB3|VERDI|PIAZZA GRANDE|"
                         "CASTELFERRO (LZ)|H. CIVILE SAN GIORGIO|VALDORNA (LZ)|23.30|12|88|150|1"));
        // The person is kept in a table of its own, tied to the standby by the same number, and
        // must survive the unticking too.
        QCOMPARE(testdb::scalar(kDb, QString("SELECT nominativo FROM trasport WHERE num=%1").arg(num)).toString(),
                 QString("GIALLI MARIO"));

        auto listed = kit::listedService(num);
        QCOMPARE(listed["Genere"], QString("STAZIONAMENTO"));
        QCOMPARE(listed["Cliente"], QString("PRO LOCO LORMEZZO"));
        QCOMPARE(listed["Motivo"], QString("SAGRA DELLA CASTAGNA"));
        auto card = kit::cardOf(num);
        QCOMPARE(card["tipo"], QString("STAZIONAMENTO"));
        QCOMPARE(card["cliente"], QString("PRO LOCO LORMEZZO"));
        QCOMPARE(card["destinaz"], QString("H. CIVILE SAN GIORGIO"));
        // The card brings both tables together: the name comes from trasport, the fields above
        // from servizi.
        QCOMPARE(card["nominativo"], QString("GIALLI MARIO"));
    }
};

// Starts the test class with a main() of its own, so each frame is tested by a separate program.
QTEST_MAIN(TstFrameStaziona)
#include "tst_framestaziona.moc"
