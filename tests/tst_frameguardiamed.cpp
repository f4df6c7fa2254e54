/*
 * Works the "GUARDIA MEDICA" frame inside a service form and checks that widgets and columns
 * agree, from the layout through stamps, address and crew to a run that is registered and read
 * back. Most tests get the form with the frame already chosen from doctorRun(), but the last one
 * starts from type "118" to see its price disappear on the change. The module is shared by the
 * whole run, while forms and messages are cleared around each test. Each fixed text and name used
 * here must match the test database and the frame's own widgets exactly.
 */
#include "ServiceFormKit.h"

#include "ui_svrFrame118.h"
#include "ui_svrFrameGuardiaMed.h"

#include "register/svrFrameGuardiaMed.h"
#include "register/svrFrame118.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QRegularExpression>
#include <QTextEdit>
#include <QToolButton>

using namespace platform;
using reg::TFrameGuardiaMedica;
using reg::TfrmServizi;

namespace {
const QString kDb = QStringLiteral("tst_frameguardiamed");
const QRegularExpression kTime(QStringLiteral("^\\d\\d\\.\\d\\d$"));
} // namespace

// The out-of-hours doctor frame in the service form: its layout, its four stamp buttons, and a
// doctor run registered, listed and shown on its card.
class TstFrameGuardiaMed : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    testdb::MainModule mod;
    // As the last member it is destroyed first, so no form outlives the module declared above it.
    testdb::OpenWindows<TfrmServizi> forms;

    // A new service form with the doctor frame chosen.
    std::pair<TfrmServizi *, Ui::TFrameGuardiaMedica *> doctorRun()
    {
        return kit::openWithFrame<reg::TFrameGuardiaMedica>(forms, "GUARDIA MEDICA");
    }

private slots:
    // kDb names the database both for opening the module and for the direct queries at the end, so
    // both look at the same data.
    void initTestCase() { QVERIFY(kit::openFrameTestModule(mod, kDb)); }
    void init() { messages.clear(); }
    // Closing the forms after each data row lets stamps() begin with empty time columns every
    // time, which its last check depends on.
    void cleanup() { kit::closeFrameTestForms(mod, forms); }
    void cleanupTestCase() { kit::closeFrameTestModule(mod); }

    void layout()
    {
        auto [f, ui] = doctorRun();
        QVERIFY(ui);
        QVERIFY(f->Img118->isHidden());
        // The outcome is preset, without any choice by the operator. The registered run below
        // leaves it alone and still expects "REGOLARE" in the table.
        QCOMPARE(kit::col(f, "stato").toString(), QString("REGOLARE"));
        QCOMPARE(ui->lblScheda->text(), f->getNumeroScheda());
        const std::pair<QGroupBox *, const char *> groups[] = {
            {ui->grpEquipaggio, "Equipaggio"}, {ui->GroupBox1, "Servizio Interno"},
            {ui->grpScheda118, "Scheda Guardia Medica"}, {ui->grpDati, "Dati intervento"},
            {ui->grpLibero, "Libero"}, {ui->grpStatoMezzo, "Stato mezzo"},
            {ui->grpCosto, "Costo"}, {ui->grpNote, "Note di servizio"}};
        // Stops at the first wrong title, since QCOMPARE returns from the test. The report shows
        // both texts, which is enough to tell which group it was.
        for (const auto &[g, title] : groups)
            QCOMPARE(g->title(), QString(title));
        const std::pair<QWidget *, const char *> captions[] = {
            {ui->MEZZO, "Automezzo :"},    {ui->CENTRALINO, "Centralino :"},  {ui->AUTISTA, "Autista :"},
            {ui->MILITE2, "Milite/Allievo :"}, {ui->ORA_SERV, "Ora richiesta :"}, {ui->CLIENTE, "Richiedente :"},
            {ui->ORA_PART, "Ora partenza :"}, {ui->luogo_citta, "Comune :"},   {ui->INDIRIZZO, "Indirizzo :"},
            {ui->RIFERIMENTI, "Riferimenti :"}, {ui->MOTIVO, "Tipo di evento  :"}, {ui->ORA_POSTO, "Ora posto :"},
            {ui->STATO, "Esito :"},         {ui->BOLLA, "Bolla :"},          {ui->KM, "Chilometri :"},
            {ui->ORA_LIB, "Ora libero :"},  {ui->ORA_FINE, "Alle ore :"}};
        for (const auto &[w, caption] : captions)
            QCOMPARE(kit::captionOf(w), QString(caption));
        // The crew of a doctor run: no crew chief, no first crew member; no vehicle state to choose.
        for (const char *absent : {"CS", "MILITE", "POSIZIONE", "COLONNINA", "DESTINAZ", "Btntrasp"})
            QVERIFY2(!f->FrameServizio()->findChild<QWidget *>(absent), absent);
        // The outcome can be changed although it is preset. The price and its paid mark are
        // locked, in keeping with a run that is stored without a price.
        QVERIFY(ui->STATO->isEnabled());
        QVERIFY(!ui->COSTO->isEnabled());
        QVERIFY(!ui->PAGATO->isEnabled());
        QCOMPARE(ui->PAGATO->text(), QString("Pagato :"));
        QCOMPARE(ui->GetMap->toolTip(), QString("Individua il luogo dell'evento sulla mappa"));
        QCOMPARE(ui->luogo_citta->toolTip(), QString("Inserire il comune del luogo di carico nel formato: COMUNE (PROVINCIA)"));
        for (QLineEdit *e : {ui->ORA_POSTO, ui->ORA_LIB, ui->ORA_FINE})
            QCOMPARE(e->maxLength(), 5);
        // Every time is shown whole.
        for (QLineEdit *e : {ui->ORA_SERV, ui->ORA_PART, ui->ORA_POSTO, ui->ORA_LIB, ui->ORA_FINE})
            QVERIFY(e->width() >= e->fontMetrics().horizontalAdvance("00.00"));
    }

    void stamps_data()
    {
        // Buttons and edits are given by object name because the rows are built before any form
        // exists. The test looks the names up in its own form, so renaming a widget in the frame
        // breaks the row.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("edit");
        QTest::newRow("departure") << "sbpartenza" << "F5" << "ora_part" << "ORA_PART";
        QTest::newRow("on the scene") << "sbposto" << "F6" << "ora_posto" << "ORA_POSTO";
        // The names cross over: sbfine goes with ora_lib and sblibero with ora_fine. Each pair
        // must be kept as it is.
        QTest::newRow("free") << "sbfine" << "F9" << "ora_lib" << "ORA_LIB";
        QTest::newRow("end") << "sblibero" << "F10" << "ora_fine" << "ORA_FINE";
    }
    // Each button stamps the time of its own row, over a time typed by hand, whatever the outcome.
    void stamps()
    {
        QFETCH(QString, button);
        QFETCH(QString, key);
        QFETCH(QString, column);
        QFETCH(QString, edit);
        auto [f, ui] = doctorRun();
        QVERIFY(ui);
        // findChild() returns null for an unknown name or a widget of another class, and the check
        // below stops the test before either pointer is used.
        auto *b = f->findChild<QToolButton *>(button);
        auto *e = f->findChild<QLineEdit *>(edit);
        QVERIFY(b && e);
        QCOMPARE(kit::keyBeside(b), key);
        QCOMPARE(kit::captionOf(b), kit::captionOf(e)); // the same row
        // An outcome other than the preset one, to show that the buttons of this frame do not
        // depend on it. The loading button of the medical car, by contrast, works only for
        // "REGOLARE".
        kit::pick(ui->STATO, "DECEDUTO");
        kit::typeInto(e, "0101");
        // The dot is put in for the operator: four digits "0101" reach the column as "01.01".
        QCOMPARE(kit::col(f, qPrintable(column)).toString(), QString("01.01"));
        b->click();
        const QString stamped = kit::col(f, qPrintable(column)).toString();
        QVERIFY2(kTime.match(stamped).hasMatch(), qPrintable(stamped));
        // The edit must show the new time as well, so the stamp is seen at once and not just
        // stored.
        QCOMPARE(e->text(), stamped);
        kit::typeInto(e, "0202");
        b->click();
        QVERIFY(kTime.match(kit::col(f, qPrintable(column)).toString()).hasMatch());
        // Nothing else was stamped.
        for (const char *other : {"ora_part", "ora_posto", "ora_lib", "ora_fine"})
            if (column != other)
                QVERIFY2(kit::col(f, other).toString().isEmpty(), other);
    }

    // The street and number compose luogo; the map refuses an address without a town.
    void place()
    {
        auto [f, ui] = doctorRun();
        QVERIFY(ui);
        // Each part of the address is typed and then left before luogo is read. The street alone
        // gives "VIA ROMA", and the number 7 adds " N. 7" to it.
        kit::typeInto(ui->INDIRIZZO, "via roma");
        kit::leave(ui->INDIRIZZO);
        QCOMPARE(kit::col(f, "luogo").toString(), QString("VIA ROMA"));
        kit::typeInto(ui->CIVICO, "7");
        kit::leave(ui->CIVICO);
        QCOMPARE(kit::col(f, "luogo").toString(), QString("VIA ROMA N. 7"));
        // luogo is filled by now but luogo_citta is still empty, and that is enough for the map to
        // be refused.
        ui->GetMap->click();
        // The count comes first because it guards the access to messages[0]. It also shows that
        // the refusal is announced once.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Inserire un'indirizzo valido."));
    }

    // Another outcome is accepted; Backspace empties a crew lookup.
    void outcomeAndCrew()
    {
        auto [f, ui] = doctorRun();
        QVERIFY(ui);
        kit::pick(ui->STATO, "PAZIENTE NON TROVATO");
        QCOMPARE(kit::col(f, "stato").toString(), QString("PAZIENTE NON TROVATO"));
        // isVisible() is stricter than isHidden(), as the parents must be on screen too. Both
        // times stay in view for this outcome, whereas the medical-car frame hides its arrival
        // time for an interrupted run.
        QVERIFY(ui->STATO->isEnabled() && ui->ORA_LIB->isVisible() && ui->ORA_POSTO->isVisible());
        kit::pick(ui->MILITE2, "VERDI");
        QCOMPARE(kit::col(f, "milite2").toString(), QString("VERDI"));
        QTest::keyClick(ui->MILITE2, Qt::Key_Backspace);
        // The column must be null after Backspace, which is more than holding an empty text.
        QVERIFY(kit::col(f, "milite2").isNull());
    }

    // A doctor run typed in its frame is stored without any transported person and with no price,
    // also when a type with a price was chosen first; the list and the card show it.
    void registeredListedAndOnTheCard()
    {
        // The form is opened without the helper because another type has to be chosen first.
        TfrmServizi *f = forms.open();
        testdb::choose(f->TIPO, "118");
        auto *first = kit::frameOf<reg::TFrame118>(f);
        QVERIFY(first);
        kit::pick(first->ui->CLIENTE, "118 GETTONE");
        // Picking this requester brings in a price of 60. Without that, the null checks after the
        // change of type would hold for any new form.
        QCOMPARE(kit::col(f, "costo").toDouble(), 60.0);
        testdb::choose(f->TIPO, "GUARDIA MEDICA");
        // The frame is looked up again after the change of type, and the pointer to the first one
        // is not used from here on.
        auto *frame = kit::frameOf<TFrameGuardiaMedica>(f);
        QVERIFY(frame);
        Ui::TFrameGuardiaMedica *ui = frame->ui;
        // The price must leave both places, the column that will be stored and the edit that the
        // operator sees.
        QVERIFY(kit::col(f, "costo").isNull());
        QVERIFY(ui->COSTO->text().isEmpty());

        kit::pick(ui->MEZZO, "AMB2");
        kit::pick(ui->CENTRALINO, "ROSSI");
        kit::pick(ui->AUTISTA, "BIANCHI");
        kit::pick(ui->MILITE2, "VERDI");
        kit::pick(ui->CLIENTE, "ASL LORMEZZO");
        ui->sbpartenza->click();
        kit::typeInto(ui->luogo_citta, "lormezzo (lz)");
        kit::typeInto(ui->INDIRIZZO, "via dante");
        kit::typeInto(ui->CIVICO, "4");
        // Leaves the number field so that luogo is complete, "VIA DANTE N. 4", before the next
        // field is typed in.
        kit::leave(ui->CIVICO);
        kit::typeInto(ui->MOTIVO, "febbre alta");
        ui->sbposto->click();
        kit::typeInto(ui->BOLLA, "77");
        kit::typeInto(ui->KM, "18");
        ui->sbfine->click();
        ui->sblibero->click();
        // The note is a text box and is typed key by key. It keeps its lower case to the end,
        // unlike the other typed texts, which are stored in capitals.
        ui->Note->setFocus();
        QTest::keyClicks(ui->Note, "medico di turno");
        const int num = f->getNumeroScheda().toInt();
        kit::registerService(f, messages);

        const QString where = QString(" FROM servizi WHERE num=%1").arg(num);
        // NULL columns are skipped by CONCAT_WS, so a missing value shortens the joined text and
        // is noticed.
        QCOMPARE(testdb::scalar(kDb, "SELECT CONCAT_WS('|', tipo, cliente, stato, mezzo, luogo, luogo_citta, motivo, "
                                     "centralino, autista, milite2, km, bolla)" + where)
                     .toString(),
                 QString("GUARDIA MEDICA|ASL LORMEZZO|REGOLARE|AMB2|VIA DANTE N. 4|LORMEZZO (LZ)|FEBBRE ALTA|ROSSI|"
                         "BIANCHI|VERDI|18|77"));
        // A NULL would vanish from the joined text above, so the missing price needs a check of
        // its own.
        QVERIFY(testdb::scalar(kDb, "SELECT costo" + where).isNull());
        QCOMPARE(testdb::scalar(kDb, "SELECT pagato" + where).toInt(), 0);
        // The times come from the clock, so their shape is compared and not their value. The
        // column names are from this fixed list and can be put straight into the query.
        for (const char *t : {"ora_part", "ora_posto", "ora_lib", "ora_fine"})
            QVERIFY2(kTime.match(testdb::scalar(kDb, QString("SELECT %1").arg(t) + where).toString()).hasMatch(), t);
        QCOMPARE(testdb::scalar(kDb, QString("SELECT COUNT(*) FROM trasport WHERE num=%1").arg(num)).toInt(), 0);
        // The cast turns the note into plain characters, so that it compares as text whatever the
        // type of its column.
        QCOMPARE(testdb::scalar(kDb, "SELECT CAST(note AS CHAR)" + where).toString(), QString("medico di turno"));

        auto listed = kit::listedService(num);
        QCOMPARE(listed["Genere"], QString("GUARDIA MEDICA"));
        QCOMPARE(listed["Cliente"], QString("ASL LORMEZZO"));
        QCOMPARE(listed["Luogo"], QString("VIA DANTE N. 4"));
        QCOMPARE(listed["Num. Mezzo"], QString("AMB2"));
        // The card is read by table column names, and its number is compared as text.
        auto card = kit::cardOf(num);
        QCOMPARE(card["num"], QString::number(num));
        QCOMPARE(card["tipo"], QString("GUARDIA MEDICA"));
        QCOMPARE(card["luogo"], QString("VIA DANTE N. 4"));
        QCOMPARE(card["motivo"], QString("FEBBRE ALTA"));
        QCOMPARE(card["milite2"], QString("VERDI"));
    }
};

QTEST_MAIN(TstFrameGuardiaMed)
#include "tst_frameguardiamed.moc"
