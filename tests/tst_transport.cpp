/*
 * Checks the transport frames of the service form against a real database: which controls they
 * show, how a template fills them, how the price is computed, and how a service is saved with its
 * persons. Most tests build a Service, which appends an unsaved row and creates the frame for one
 * type code, then drive the controls with key clicks and synthetic focus events and read the
 * results back from the row. The last three go through the whole form instead. The tests share one
 * database, so those that change prices or templates put the rows back, and a change to
 * setPrices() shifts the expected costs throughout.
 */
#include "TestDb.h"

#include "ui_svrFrameTraspoDisab.h"
#include "ui_svrFrameTrasporto.h"
#include "ui_svrFrameTrasportoAmbu.h"

#include "frame/dmMod.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "register/ServiceFrames.h"
#include "register/TransportFrame.h"
#include "register/UntOspedale.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"
#include "register/svrFrameTraspoDisab.h"
#include "register/svrFrameTrasporto.h"
#include "register/svrFrameTrasportoAmbu.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_transport");

// Delivers only the FocusOut event, synchronously, so the handlers for leaving a control have
// finished when this returns. The real keyboard focus does not move, and the control need not have
// had it.
void leave(QWidget *w)
{
    QFocusEvent ev(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(w, &ev);
}

// Works through key events because setText() would not emit textEdited as typing does. The old
// content is deleted first, so an empty text leaves the edit empty after a genuine edit.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// Searches the whole tree under frame by exact object name and by type W. A miss, or a control of
// another type, gives null and a warning; most callers dereference the result at once, so the
// warning names the culprit before a crash.
template <class W = QWidget> W *child(QWidget *frame, const char *name)
{
    auto *w = frame->findChild<W *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no control %s", name);
    return w;
}

// Picks the item starting with `text` as the operator does.
void chooseItem(QComboBox *cb, const QString &text)
{
    const int i = cb->findText(text, Qt::MatchStartsWith);
    // QVERIFY2 returns from this helper only. The calling test is marked as failed but carries on
    // with its next line.
    QVERIFY2(i >= 0, qPrintable(cb->objectName() + ": no item " + text));
    // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user, so
    // the signal is emitted by hand for slots connected to it.
    cb->setCurrentIndex(i);
    emit cb->activated(i);
}

// A control counts as shown when the frame would show it (the frame itself need not be on screen).
bool shown(QWidget *frame, const char *name)
{
    QWidget *w = child(frame, name);
    // A control that does not exist counts as not shown, so a check with !shown() also passes for
    // a missing name, with a warning from child().
    return w && !w->isHidden();
}

// The four lists group the controls that appear and disappear together for origin and destination.
// Entries must match the object names letter for letter, even where the spelling of a control
// differs from that of its label.
const char *const kFromAddress[] = {"luogo_indirizzo_label",       "luogo_indirizzo",
                                    "luogo_indirizzo_civico_label", "luogo_indirizzo_civico",
                                    "luogo_indirizzo_comune_label", "luogo_citta_indirizzo"};
const char *const kFromHospital[] = {"luogo_ospedale_label", "luogo_ospedale", "luogo_ospedale_comune_label",
                                     "luogo_citta_ospedale", "btnOspedaliFrom"};
const char *const kToAddress[] = {"destinaz_indirizzo_label",        "destinaz_indirizzo",
                                  "destinaz_indirizzo_civico_label", "destinaz_indrizzo_civico",
                                  "destinaz_indirizzo_comune_label", "destinaz_indirizzo_comune"};
const char *const kToHospital[] = {"destinaz_ospedale_label", "destinaz_ospedale", "destinaz_ospedale_comune_label",
                                   "destinaz_citta_ospedale", "btnOspedaliTo"};

// One service being recorded: a stand-in for the service form, its module with a new row whose
// type is `code`, and the frame that the type selects.
struct Service {
    // Owns the form, which is also passed as parent to the module and the frame. It is released
    // after the destructor body has run, so both can still be used there.
    std::unique_ptr<QWidget> form;
    reg::TdmdServizi *dm = nullptr;
    QWidget *frame = nullptr;

    // The order matters: the datasets are opened before a row is appended, and the row has its
    // number, start time and type before the frame is created, because the frame prices the
    // service and shows its number straight away. The service row is not posted here, so the tests
    // read a record that is still being entered.
    explicit Service(int code, int num = 1)
    {
        form = std::make_unique<QWidget>();
        form->setObjectName("frmServizi");
        dm = new reg::TdmdServizi(form.get());
        dm->OpenDatasets();
        dm->TblServizi->append();
        dm->TblServizi->setValue("num", num);
        dm->TblServizi->setValue("ora_serv", "10.00");
        // The code is looked up in the table of types and the row stores the type's name, not the
        // code. A miss only warns, and the test goes on.
        if (!dm->TblTipo_serv->locate("cod", code))
            qWarning("no service type %d", code);
        dm->TblServizi->setValue("tipo", dm->TblTipo_serv->value("tiposerv"));
        frame = reg::createServiceFrame(code, form.get(), dm);
        form->show();
    }
    // The frame is deleted while its datasets are still open. Deleting it by hand also takes it
    // out of the form's children, so the form does not delete it a second time.
    ~Service()
    {
        delete frame;
        dm->CloseDatasets();
    }
    QVariant col(const char *name) const { return dm->TblServizi->value(name); }
    // A null price reads as 0.0 here, so a test that must tell null from zero has to look at
    // col("costo") itself.
    double cost() const { return col("costo").toDouble(); }
    template <class W = QWidget> W *c(const char *name) const { return child<W>(frame, name); }
    // Finds the object with the pricing logic by its type somewhere below the frame, so it works
    // for whichever frame class the code selected.
    reg::TransportFrame *logic() const { return frame->findChild<reg::TransportFrame *>(); }

    // Typing alone does not reprice; the leave() is what triggers the tariff.
    void setKm(const QString &km) const
    {
        typeInto(c<QLineEdit>("KM"), km);
        leave(c("KM"));
    }
    // The items read as the template's name followed by " - ". Including the separator keeps a
    // name from matching a longer one that merely starts with it.
    void chooseTemplate(const QString &name) const { chooseItem(c<QComboBox>("MODELLO"), name + " - "); }
    // Unlike the service row, the person is posted at once, so the list of persons is not empty
    // when a template is chosen afterwards.
    void addPerson(const QString &name) const
    {
        Dataset *t = dm->TblTrasport;
        t->append();
        t->setValue("nominativo", name);
        t->setValue("indirizzo", "VIA ROMA 1");
        t->setValue("paese", "LORMEZZO");
        t->setValue("socio", 0);
        t->post();
    }
};

// Walks the dataset itself, so its cursor is moved and not put back. The names come out in dataset
// order, joined by commas without spaces.
QString personsOf(const Service &s)
{
    QStringList names;
    Dataset *t = s.dm->TblTrasport;
    for (t->first(); !t->eof(); t->next())
        names << t->value("nominativo").toString();
    return names.join(',');
}
} // namespace

// The transport frames of types 3, 5, 6 and 7: layout and modes, the copy from a template, the
// tariffs and the protection of a template's price, and a transport saved with its persons.
class TstTransport : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    // Declared after the message recorder and therefore destroyed before it, so the recorder
    // outlives the main module.
    testdb::MainModule mod;

    // The four codes get identical prices, so differences between expected costs come from the
    // formulas of the frames and not from the data. Deleting first lets tests call this again to
    // undo their own changes. The persons used here have socio 0, and no expected cost includes
    // the 50 of sconto_soci.
    void setPrices()
    {
        testdb::adminSql(kDb, "DELETE FROM costo;"
                              "INSERT INTO costo (cod, costo_fisso, costo_km, accompagnatore, secondo_trasportato, "
                              "fermo_macchina, sconto_soci) VALUES (3, 20, 0.5, 10, 15, 8, 50), (5, 20, 0.5, 10, 15, 8, 50),"
                              "(6, 20, 0.5, 10, 15, 8, 50), (7, 20, 0.5, 10, 15, 8, 50);");
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        // The templates combine a price of their own (45) or none (0) with personal data or none.
        // Number 1 has name and address, number 2 an address without a name, numbers 3 and 4
        // neither. Number 3 also lacks a start time and number 4 a destination. Bolla varies in
        // letter case and is null once, and km is 30 throughout.
        testdb::adminSql(
            kDb,
            "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('ROSSI', 0, 0), ('BIANCHI', 0, 0);"
            "INSERT INTO modelli (id, identificativo, nominativo, indirizzo, cap, paese, motivo, luogo, luogo_citta, "
            " destinaz, destinaz_citta, km, costo, viaggio, richiedente, ora_serv, ora_fine, bolla) VALUES "
            "(1, 'DIALISI ANDATA', 'BASSI GIUSEPPE', 'VIA ROMA N. 12', 40100, 'LORMEZZO', 'DIALISI', 'VIA ROMA N. 12',"
            " 'LORMEZZO (LZ)', 'H. SANTA MARIA', 'LORMEZZO (LZ)', 30, 0, 'ANDATA', 'ASL LORMEZZO', '07.15', '07.45', 'TRUE'),"
            "(2, 'DIALISI RITORNO', NULL, 'VIA ROMA N. 12', 40100, 'LORMEZZO', 'DIALISI', 'H. SANTA MARIA',"
            " 'LORMEZZO (LZ)', 'VIA ROMA N. 12', 'LORMEZZO (LZ)', 30, 45, 'RITORNO', 'ASL LORMEZZO', '12.00', '12.30', 'False'),"
            "(3, 'VISITA SENZA PERSONA', NULL, NULL, NULL, NULL, 'VISITA', 'VIA DANTE N. 4', 'VALDORNA (LZ)',"
            " 'POLICLINICO', 'CASTELFERRO (LZ)', 30, 45, 'ANDATA', 'PRIVATO', NULL, '11.00', 'FALSE'),"
            "(4, 'RIENTRO SENZA PERSONA', NULL, NULL, NULL, NULL, 'DIMISSIONE', 'H. MADONNA', 'SAN QUIRICO (LZ)',"
            " NULL, NULL, 30, 0, 'RITORNO', 'PRIVATO', '15.30', '16.15', NULL);");
        setPrices();
        QVERIFY(mod.open(kDb));
        mod->OpenDatasets();
    }
    void cleanupTestCase()
    {
        // The datasets are closed while the module that holds them still exists.
        mod->CloseDatasets();
        mod.reset();
    }
    // Qt Test calls this before each test function and again before each data row, so counts of
    // messages start from zero.
    void init() { messages.clear(); }

    void factoryMakesEachTransportFrame()
    {
        // The temporary Service lives until the end of the full expression, so its frame is still
        // there when the cast looks at it. Codes 5 and 7 give the same class.
        QVERIFY(qobject_cast<reg::TFrameTrasporto *>(Service(3).frame));
        QVERIFY(qobject_cast<reg::TFrameTrasportoAmbu *>(Service(5).frame));
        QVERIFY(qobject_cast<reg::TFrameTrasportoDisabili *>(Service(6).frame));
        QVERIFY(qobject_cast<reg::TFrameTrasportoAmbu *>(Service(7).frame));
    }

    void initialLayout_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("absent");   // controls the frame does not have
        QTest::addColumn<QStringList>("hidden");   // controls it has, hidden at start
        QTest::addColumn<QStringList>("visible");  // controls shown at start
        QTest::addColumn<QString>("escortCaption");
        // These controls belong to the ambulance frame alone: for 3 and 6 they must not exist at
        // all, which is stricter than being hidden.
        const QStringList ambuControls = {"CS", "MILITE2", "labelBolla2pz", "bolla2pz", "LabelFermo", "OreFermo"};
        QTest::newRow("plain 3") << 3 << ambuControls << QStringList{} << QStringList{"nPz1", "nPz2"}
                                 << "Accompagnatore :";
        QTest::newRow("disabled 6") << 6 << ambuControls << QStringList{} << QStringList{"nPz1", "nPz2"}
                                    << "Accompagnatore :";
        QTest::newRow("ambulance 5") << 5 << QStringList{} << QStringList{"labelBolla2pz", "bolla2pz"}
                                     << QStringList{"nPz1", "nPz2", "CS", "MILITE2", "LabelFermo", "OreFermo"}
                                     << "Milite :";
        // Same class as code 5, but the choice between one and two persons is hidden as well.
        QTest::newRow("ambulance 7") << 7 << QStringList{} << QStringList{"labelBolla2pz", "bolla2pz", "nPz1", "nPz2"}
                                     << QStringList{"CS", "MILITE2", "OreFermo"} << "Milite :";
    }
    void initialLayout()
    {
        QFETCH(int, code);
        QFETCH(QStringList, absent);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, visible);
        QFETCH(QString, escortCaption);
        // A number other than the default 1 shows that the label is filled from the row.
        Service s(code, 41);
        QCOMPARE(s.c<QLabel>("lblScheda")->text(), QString("41"));
        for (const char *name : kFromAddress)
            QVERIFY2(shown(s.frame, name), name);
        for (const char *name : kFromHospital)
            QVERIFY2(!shown(s.frame, name), name);
        // The destination starts with its hospital controls showing although neither of its two
        // radio buttons is checked, as the checks below confirm.
        for (const char *name : kToHospital)
            QVERIFY2(shown(s.frame, name), name);
        for (const char *name : kToAddress)
            QVERIFY2(!shown(s.frame, name), name);
        QVERIFY(s.c<QRadioButton>("rdiFromIndirizzo")->isChecked());
        QVERIFY(!s.c<QRadioButton>("rdiFromOspedale")->isChecked());
        QVERIFY(!s.c<QRadioButton>("rdiToIndirizzo")->isChecked());
        QVERIFY(!s.c<QRadioButton>("rdiToOspedale")->isChecked());
        // Holds for code 7 too, where the button is hidden: a hidden radio button keeps its
        // checked state.
        QVERIFY(s.c<QRadioButton>("nPz1")->isChecked());
        QVERIFY(!s.c("STATO")->isEnabled());
        QCOMPARE(s.c<QLabel>("lblMilite")->text(), escortCaption);
        // Uses findChild directly because a missing control is the expected outcome here, and
        // child() would print a warning for it.
        for (const QString &name : absent)
            QVERIFY2(!s.frame->findChild<QWidget *>(name), qPrintable(name));
        for (const QString &name : hidden)
            QVERIFY2(!shown(s.frame, name.toLatin1()), qPrintable(name));
        for (const QString &name : visible)
            QVERIFY2(shown(s.frame, name.toLatin1()), qPrintable(name));
        if (code == 5 || code == 7)
            QCOMPARE(s.c<QLineEdit>("OreFermo")->text(), QString("0"));
        // The caption carries the number of persons and switches between plural and singular;
        // templateCopy expects "1 &Trasportato". The ampersand marks the shortcut letter.
        QCOMPARE(s.c<QAbstractButton>("Btntrasp")->text(), QString("0 &Trasportati"));
        // The first price is there at once: the fixed price, no kilometres yet.
        QCOMPARE(s.cost(), 20.0);
    }

    void modeSwitchesBringEveryControlBack_data()
    {
        QTest::addColumn<int>("code");
        // Code 7 is left out; it uses the same frame class as code 5.
        for (int code : {3, 5, 6})
            QTest::newRow(qPrintable(QString::number(code))) << code;
    }
    void modeSwitchesBringEveryControlBack()
    {
        QFETCH(int, code);
        Service s(code);
        // click() acts as the operator's click does and emits clicked, which setChecked() would
        // not.
        s.c<QAbstractButton>("rdiFromOspedale")->click();
        for (const char *name : kFromAddress)
            QVERIFY2(!shown(s.frame, name), name);
        for (const char *name : kFromHospital)
            QVERIFY2(shown(s.frame, name), name);
        // A hospital typed as origin stays in luogo when the mode goes back to the address.
        typeInto(s.c<QLineEdit>("luogo_ospedale"), "H. CIVILE");
        // The text reaches the row while it is typed, without leaving the edit.
        QCOMPARE(s.col("luogo").toString(), QString("H. CIVILE"));
        s.c<QAbstractButton>("rdiFromIndirizzo")->click();
        for (const char *name : kFromAddress)
            QVERIFY2(shown(s.frame, name), name);
        for (const char *name : kFromHospital)
            QVERIFY2(!shown(s.frame, name), name);
        QCOMPARE(s.col("luogo").toString(), QString("H. CIVILE"));
        QVERIFY(!s.c("STATO")->isEnabled());

        s.c<QAbstractButton>("rdiToIndirizzo")->click();
        for (const char *name : kToAddress)
            QVERIFY2(shown(s.frame, name), name);
        for (const char *name : kToHospital)
            QVERIFY2(!shown(s.frame, name), name);
        // Going back to the hospital must undo the previous switch completely, so both groups are
        // checked again along with the two radio buttons.
        s.c<QAbstractButton>("rdiToOspedale")->click();
        for (const char *name : kToHospital)
            QVERIFY2(shown(s.frame, name), name);
        for (const char *name : kToAddress)
            QVERIFY2(!shown(s.frame, name), name);
        QVERIFY(s.c<QRadioButton>("rdiToOspedale")->isChecked());
        QVERIFY(!s.c<QRadioButton>("rdiToIndirizzo")->isChecked());
    }

    // Street and number build the place; the disabled-transport frame only on leaving the number.
    void placeComposition_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("onStreet");
        QTest::newRow("plain") << 3 << true;
        QTest::newRow("ambulance") << 5 << true;
        QTest::newRow("disabled") << 6 << false;
    }
    void placeComposition()
    {
        QFETCH(int, code);
        QFETCH(bool, onStreet);
        Service s(code);
        // The destination starts in hospital mode, so it has to be switched before its street can
        // be entered.
        s.c<QAbstractButton>("rdiToIndirizzo")->click();
        typeInto(s.c<QLineEdit>("luogo_indirizzo"), "via roma");
        leave(s.c("luogo_indirizzo"));
        typeInto(s.c<QLineEdit>("destinaz_indirizzo"), "via po");
        leave(s.c("destinaz_indirizzo"));
        // With the street left and no number yet, frames 3 and 5 already store "VIA ROMA" in
        // capitals, while frame 6 stores nothing. QCOMPARE treats a null and an empty string as
        // equal.
        QCOMPARE(s.col("luogo").toString(), onStreet ? QString("VIA ROMA") : QString());
        QCOMPARE(s.col("destinaz").toString(), onStreet ? QString("VIA PO") : QString());
        typeInto(s.c<QLineEdit>("luogo_indirizzo_civico"), "12");
        leave(s.c("luogo_indirizzo_civico"));
        typeInto(s.c<QLineEdit>("destinaz_indrizzo_civico"), "3");
        leave(s.c("destinaz_indrizzo_civico"));
        // From here the frames agree: the street in capitals, then " N. ", then the number, so
        // "via roma" and "12" give "VIA ROMA N. 12".
        QCOMPARE(s.col("luogo").toString(), QString("VIA ROMA N. 12"));
        QCOMPARE(s.col("destinaz").toString(), QString("VIA PO N. 3"));
    }

    void templateCopy_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("tpl");
        // True for a template with viaggio ANDATA, which goes from an address to a hospital;
        // RITORNO goes the other way.
        QTest::addColumn<bool>("outward");
        QTest::addColumn<QString>("persons"); // after the copy; "KEPT" was there before
        QTest::addColumn<double>("cost");
        // km 30 in every template; before the copy the service is priced at 20 (no km).
        QTest::newRow("ambu andata cost 0 person") << 5 << "DIALISI ANDATA" << true << "BASSI GIUSEPPE" << 27.5;
        // The template has an address but no name, so a person is still created, with "da
        // inserire" in place of the name. The template's own 45 is taken over.
        QTest::newRow("ambu ritorno cost 45 person") << 5 << "DIALISI RITORNO" << false << "da inserire" << 45.0;
        QTest::newRow("ambu cost 45 no person") << 5 << "VISITA SENZA PERSONA" << true << "KEPT" << 45.0;
        // A template price of 0 means that the tariff applies: 20 + (30 - 15) * 0.5 = 27.5, as the
        // first 15 km are included in the ambulance's fixed price.
        QTest::newRow("ambu cost 0 no person") << 5 << "RIENTRO SENZA PERSONA" << false << "KEPT" << 27.5;
        QTest::newRow("plain cost 0 person") << 3 << "DIALISI ANDATA" << true << "BASSI GIUSEPPE" << 35.0;
        QTest::newRow("plain cost 45 person") << 3 << "DIALISI RITORNO" << false << "da inserire" << 45.0;
        // In the plain frame a template without personal data leaves the price alone. It stays at
        // the 20 from before the copy, neither the template's 45 nor the 35 that 30 km would cost.
        QTest::newRow("plain cost 45 no person") << 3 << "VISITA SENZA PERSONA" << true << "KEPT" << 20.0;
        QTest::newRow("plain cost 0 no person") << 3 << "RIENTRO SENZA PERSONA" << false << "KEPT" << 20.0;
        // The disabled-transport frame includes the first 10 km: 20 + (30 - 10) * 0.5 = 30.
        QTest::newRow("disab cost 0 person") << 6 << "DIALISI ANDATA" << true << "BASSI GIUSEPPE" << 30.0;
        QTest::newRow("disab cost 45 person") << 6 << "DIALISI RITORNO" << false << "da inserire" << 45.0;
        QTest::newRow("disab cost 45 no person") << 6 << "VISITA SENZA PERSONA" << true << "KEPT" << 45.0;
        // Without personal data this frame takes the template's price as it stands, even a 0, and
        // does not run the tariff.
        QTest::newRow("disab cost 0 no person") << 6 << "RIENTRO SENZA PERSONA" << false << "KEPT" << 0.0;
    }
    void templateCopy()
    {
        QFETCH(int, code);
        QFETCH(QString, tpl);
        QFETCH(bool, outward);
        QFETCH(QString, persons);
        QFETCH(double, cost);
        Service s(code);
        // Added before the template is chosen, to show whether the copy replaces the list or
        // leaves it: a template with personal data removes this person, one without keeps it.
        s.addPerson("KEPT");
        QCOMPARE(s.cost(), 20.0);
        s.chooseTemplate(tpl);
        Table *m = s.dm->TblModelli;
        // Choosing the item must also move the template table to that row, since the comparisons
        // below read their expected values from it.
        QCOMPARE(m->value("identificativo").toString(), tpl);

        QCOMPARE(s.c<QRadioButton>("rdiFromIndirizzo")->isChecked(), outward);
        QCOMPARE(s.c<QRadioButton>("rdiFromOspedale")->isChecked(), !outward);
        QCOMPARE(s.c<QRadioButton>("rdiToOspedale")->isChecked(), outward);
        QCOMPARE(s.c<QRadioButton>("rdiToIndirizzo")->isChecked(), !outward);
        QCOMPARE(shown(s.frame, "luogo_indirizzo"), outward);
        QCOMPARE(shown(s.frame, "luogo_ospedale"), !outward);
        QCOMPARE(shown(s.frame, "destinaz_ospedale"), outward);
        QCOMPARE(shown(s.frame, "destinaz_indirizzo"), !outward);
        // Pairs of service column and template column. Only the client differs in name: cliente is
        // filled from richiedente.
        const std::pair<const char *, const char *> copied[] = {
            {"cliente", "richiedente"}, {"luogo", "luogo"},       {"luogo_citta", "luogo_citta"},
            {"motivo", "motivo"},       {"destinaz", "destinaz"}, {"destinaz_citta", "destinaz_citta"},
            {"km", "km"},               {"ora_fine", "ora_fine"}, {"ora_serv", "ora_serv"}};
        // Two nulls are accepted explicitly, because null values of different types need not
        // compare equal as QVariants.
        for (const auto &[column, source] : copied)
            QVERIFY2(s.col(column) == m->value(source) || (s.col(column).isNull() && m->value(source).isNull()), column);
        // The street edits show the template's places; the hospital edits show the columns.
        QCOMPARE(s.c<QLineEdit>("luogo_indirizzo")->text(), m->value("luogo").toString());
        QCOMPARE(s.c<QLineEdit>("destinaz_indirizzo")->text(), m->value("destinaz").toString());
        if (!outward)
            QCOMPARE(s.c<QLineEdit>("luogo_ospedale")->text(), m->value("luogo").toString());
        // Of the values TRUE, False, FALSE and null in the templates, only TRUE gives "0000"; the
        // others leave the column empty.
        QCOMPARE(s.col("bolla").toString(), tpl == "DIALISI ANDATA" ? QString("0000") : QString());

        QCOMPARE(personsOf(s), persons);
        if (persons != "KEPT") {
            QCOMPARE(s.c<QAbstractButton>("Btntrasp")->text(), QString("1 &Trasportato"));
            // Reads the row on which personsOf() left the cursor; there is a single person at this
            // point.
            Dataset *t = s.dm->TblTrasport;
            QCOMPARE(t->value("indirizzo").toString(), QString("VIA ROMA N. 12"));
            QCOMPARE(t->value("paese").toString(), QString("LORMEZZO"));
            QCOMPARE(t->value("cap").toInt(), 40100);
            QCOMPARE(t->value("socio").toInt(), 0);
            // The person carries the number of the service, 1 by default in Service, which ties
            // the two together.
            QCOMPARE(t->value("num").toInt(), 1);
        }
        QCOMPARE(s.cost(), cost);
    }

    // The copy overwrites with null too: the 10.00 set by Service does not survive a template that
    // has no start time.
    void templateWithoutStartTimeEmptiesIt()
    {
        Service s(5);
        QCOMPARE(s.col("ora_serv").toString(), QString("10.00"));
        s.chooseTemplate("VISITA SENZA PERSONA");
        QVERIFY(s.col("ora_serv").isNull());
    }

    void priceTable_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("km");
        QTest::addColumn<bool>("escort");
        QTest::addColumn<bool>("two");
        QTest::addColumn<QString>("hours");
        QTest::addColumn<double>("expected");
        QTest::newRow("plain 30") << 3 << "30" << false << false << "" << 35.0;
        // 20 fixed + 30 * 0.5 for the distance + 10 for the escort + 15 for the second person =
        // 60.
        QTest::newRow("plain 30 escort two") << 3 << "30" << true << true << "" << 60.0;
        QTest::newRow("plain empty km") << 3 << "" << false << false << "" << 20.0;
        // A negative distance is charged as none and does not lower the fixed price.
        QTest::newRow("plain negative km") << 3 << "-5" << false << false << "" << 20.0;
        QTest::newRow("disab 10") << 6 << "10" << false << false << "" << 20.0;
        // The first kilometre beyond the 10 included: 20 + 1 * 0.5.
        QTest::newRow("disab 11") << 6 << "11" << false << false << "" << 20.5;
        QTest::newRow("disab 30") << 6 << "30" << false << false << "" << 30.0;
        QTest::newRow("disab 30 escort two") << 6 << "30" << true << true << "" << 55.0;
        QTest::newRow("disab negative km") << 6 << "-30" << false << false << "" << 20.0;
        QTest::newRow("ambu5 15") << 5 << "15" << false << false << "0" << 20.0;
        // The same boundary for the ambulance, which includes 15 km.
        QTest::newRow("ambu5 16") << 5 << "16" << false << false << "0" << 20.5;
        // 27.5 for the distance, 15 for the second person and 2 * 8 for the standstill make 58.5.
        QTest::newRow("ambu5 30 two 2h") << 5 << "30" << false << true << "2" << 58.5;
        QTest::newRow("ambu5 escort not charged") << 5 << "30" << true << false << "0" << 27.5;
        QTest::newRow("ambu5 empty km") << 5 << "" << false << false << "0" << 20.0;
        // Code 7 does not charge the distance at all, so 100 km still cost the fixed 20.
        QTest::newRow("ambu7 100") << 7 << "100" << false << false << "0" << 20.0;
        // 20 + 1.5 * 8 = 32; neither the distance nor the escort adds anything.
        QTest::newRow("ambu7 1,5 h") << 7 << "100" << true << false << "1,5" << 32.0;
    }
    void priceTable()
    {
        QFETCH(int, code);
        QFETCH(QString, km);
        QFETCH(bool, escort);
        QFETCH(bool, two);
        QFETCH(QString, hours);
        QFETCH(double, expected);
        Service s(code);
        s.setKm(km);
        // An emptied edit must store null, not 0.
        QCOMPARE(s.col("km").isNull(), km.isEmpty());
        if (escort) {
            testdb::choose(s.c<QComboBox>("MILITE"), "ROSSI");
            leave(s.c("MILITE"));
        }
        if (two) {
            s.c<QAbstractButton>("nPz2")->click();
            leave(s.c("nPz2"));
        }
        if (code == 5 || code == 7) {
            typeInto(s.c<QLineEdit>("OreFermo"), hours);
            leave(s.c("OreFermo"));
        }
        // Checked before the cost, so that a refused entry fails with its own text and not with a
        // puzzling price. The condition keeps messages[0] from being read on an empty list.
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(s.cost(), expected);
    }

    // Each trigger reprices only when its control is left.
    void repricedOnLeaving()
    {
        Service plain(3);
        typeInto(plain.c<QLineEdit>("KM"), "30");
        QCOMPARE(plain.cost(), 20.0);
        leave(plain.c("KM"));
        QCOMPARE(plain.cost(), 35.0);
        testdb::choose(plain.c<QComboBox>("MILITE"), "ROSSI");
        QCOMPARE(plain.cost(), 35.0);
        leave(plain.c("MILITE"));
        QCOMPARE(plain.cost(), 45.0);
        // Backspace in the escort empties it; leaving takes the supplement off again.
        QTest::keyClick(plain.c<QComboBox>("MILITE"), Qt::Key_Backspace);
        // One Backspace clears the whole escort, not just its last letter, and the column becomes
        // null.
        QVERIFY(plain.col("milite").isNull());
        leave(plain.c("MILITE"));
        QCOMPARE(plain.cost(), 35.0);

        // The ambulance frame does not reprice on the escort.
        Service ambu(5);
        ambu.setKm("20");
        // 20 + (20 - 15) * 0.5 = 22.5; the second person later adds 15 and makes it 37.5.
        QCOMPARE(ambu.cost(), 22.5);
        ambu.c<QAbstractButton>("nPz2")->click();
        QVERIFY(shown(ambu.frame, "bolla2pz") && shown(ambu.frame, "labelBolla2pz"));
        typeInto(ambu.c<QLineEdit>("bolla2pz"), "77");
        // Neither the click on nPz2 nor the text in bolla2pz has changed the price; it follows
        // when nPz2 is left.
        QCOMPARE(ambu.cost(), 22.5);
        leave(ambu.c("nPz2"));
        QCOMPARE(ambu.cost(), 37.5);
        ambu.c<QAbstractButton>("nPz1")->click();
        QVERIFY(!shown(ambu.frame, "bolla2pz") && !shown(ambu.frame, "labelBolla2pz"));
        QVERIFY(!ambu.c<QRadioButton>("nPz2")->isChecked());
        QCOMPARE(ambu.col("bolla2").toString(), QString("77")); // kept while hidden
        leave(ambu.c("nPz1"));
        QCOMPARE(ambu.cost(), 22.5);
    }

    void priceRowReadAfreshAndMissing()
    {
        Service s(6);
        s.setKm("30");
        QCOMPARE(s.cost(), 30.0);
        testdb::adminSql(kDb, "UPDATE costo SET costo_fisso = 25 WHERE cod = 6;");
        // The same distance is entered again, so only the changed fixed price can alter the
        // result: 25 + 20 * 0.5 = 35. A price row kept from an earlier run would still give 30.
        s.setKm("30");
        QCOMPARE(s.cost(), 35.0);
        testdb::adminSql(kDb, "DELETE FROM costo WHERE cod = 6;");
        s.setKm("40");
        // Without a price row the cost falls to 0 instead of keeping the last value.
        QCOMPARE(s.cost(), 0.0);
        Service fresh(6);
        // A service begun without a price row gets a real 0; cost() alone could not tell that from
        // null.
        QVERIFY(!fresh.col("costo").isNull());
        QCOMPARE(fresh.cost(), 0.0);
        // Later tests rely on the row of code 6 and on a fixed price of 20.
        setPrices();
    }

    // The first template (lowest id) has no price of its own here, but a template with a price
    // chosen in another service must not stop the tariff of this one.
    void guardOnlyAfterAChoice()
    {
        testdb::adminSql(kDb, "UPDATE modelli SET id = 0 WHERE id = 2;"); // cost 45 comes first now
        {
            // The block ends the service, and with it its open datasets, before the template gets
            // its old id back.
            Service s(3);
            // The template table already stands on a row with a price although nothing was chosen.
            // A guard that looked only at that row would block the tariff here.
            QCOMPARE(s.dm->TblModelli->value("costo").toDouble(), 45.0);
            QVERIFY(!s.logic()->templateChosen());
            QCOMPARE(s.cost(), 20.0);
            s.setKm("30");
            QCOMPARE(s.cost(), 35.0);

            // A chosen template with its own price keeps it whatever is entered later.
            s.chooseTemplate("DIALISI RITORNO");
            QCOMPARE(s.cost(), 45.0);
            s.setKm("80");
            testdb::choose(s.c<QComboBox>("MILITE"), "ROSSI");
            leave(s.c("MILITE"));
            s.c<QAbstractButton>("nPz2")->click();
            leave(s.c("nPz2"));
            QCOMPARE(s.cost(), 45.0);
            // A template priced by the tariff lets every later run reprice.
            s.chooseTemplate("DIALISI ANDATA");
            // The template's 30 km replace the 80 entered before, while the escort and the second
            // person stay: 20 + 15 + 10 + 15 = 60.
            QCOMPARE(s.cost(), 20 + 30 * 0.5 + 10 + 15);
            s.setKm("40");
            QCOMPARE(s.cost(), 20 + 40 * 0.5 + 10 + 15);
        }
        // Restores the id, so that the order of the templates is again the one set up in
        // initTestCase().
        testdb::adminSql(kDb, "UPDATE modelli SET id = 2 WHERE id = 0;");
    }

    void typedPriceStaysUntilTheNextRun()
    {
        Service s(3);
        typeInto(s.c<QLineEdit>("COSTO"), "99");
        // A typed price reaches the row at once and lasts until another control triggers the
        // tariff: leaving the kilometres replaces it with 20 + 10 * 0.5 = 25.
        QCOMPARE(s.cost(), 99.0);
        s.setKm("10");
        QCOMPARE(s.cost(), 25.0);
    }

    // The hours are read with the decimal comma and no thousands separator: "1.500" is refused
    // like "1.5", never read as 1500 hours.
    void standstillHoursTyped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("expected"); // -1: refused
        QTest::newRow("word") << "DUE" << -1.0;
        QTest::newRow("empty") << "" << -1.0;
        QTest::newRow("thousands separator") << "1.500" << -1.0;
        QTest::newRow("decimal point") << "1.5" << -1.0;
        // 27.5 is the price of 30 km without standstill; one and a half hours bring it to 39.5.
        QTest::newRow("decimal comma") << "1,5" << 27.5 + 1.5 * 8;
        QTest::newRow("whole") << "1500" << 27.5 + 1500 * 8;
    }
    void standstillHoursTyped()
    {
        QFETCH(QString, typed);
        QFETCH(double, expected);
        Service s(5);
        s.setKm("30");
        QCOMPARE(s.cost(), 27.5);
        typeInto(s.c<QLineEdit>("OreFermo"), typed);
        leave(s.c("OreFermo"));
        if (expected < 0) {
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].kind, MsgKind::Error);
            // The message must quote the text as it was typed, so the operator sees which entry
            // was refused.
            QVERIFY2(messages[0].text.contains("'" + typed + "' non è un valore"), qPrintable(messages[0].text));
            QCOMPARE(s.cost(), 27.5); // unchanged
            // Still usable: a number prices again.
            messages.clear();
            typeInto(s.c<QLineEdit>("OreFermo"), "1");
            leave(s.c("OreFermo"));
            // One hour on top of 27.5 gives 35.5. Replacing the marker lets the checks below serve
            // the refused and the accepted entries alike.
            expected = 35.5;
        }
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(s.cost(), expected);
    }

    void priceOnlyWhileRecording()
    {
        Service s(3);
        // Drops the appended row, so no service is being recorded when the tariff is asked for.
        s.dm->TblServizi->cancel();
        s.logic()->CalcolaCosto(); // nothing to price, nothing read
        QVERIFY(!s.dm->qryCosto->isActive());
    }

    // Through the service form: the type choice shows the frame priced, a template fills it, and
    // the save writes the service and its person together.
    void savedWithItsPersons_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("cost");
        // The costs are those of the template with 30 km and no price of its own, under each
        // type's tariff.
        QTest::newRow("3") << "TRASPORTO" << 35.0;
        QTest::newRow("5") << "TRASPORTO AMBULANZA" << 27.5;
        QTest::newRow("6") << "TRASPORTO DISABILI" << 30.0;
        QTest::newRow("7") << "TRASPORTO AMB. H" << 20.0;
    }
    void savedWithItsPersons()
    {
        QFETCH(QString, type);
        QFETCH(double, cost);
        testdb::OpenWindows<reg::TfrmServizi> forms;
        reg::TfrmServizi *f = forms.open();
        testdb::choose(f->TIPO, type);
        // The frame exists only once a type has been chosen, and the template, vehicle and driver
        // controls are found on it.
        QWidget *frame = f->FrameServizio();
        QVERIFY(frame);
        QCOMPARE(frame->parentWidget(), f->CONTENITORE);
        Dataset *r = f->dmServizio()->TblServizi;
        QCOMPARE(r->value("costo").toDouble(), 20.0);
        QCOMPARE(r->value("stato").toString(), QString("REGOLARE"));
        chooseItem(child<QComboBox>(frame, "MODELLO"), "DIALISI ANDATA - ");
        testdb::choose(child<QComboBox>(frame, "MEZZO"), "AMB1");
        testdb::choose(child<QComboBox>(frame, "AUTISTA"), "ROSSI");
        testdb::choose(child<QComboBox>(frame, "CENTRALINO"), "BIANCHI");
        QCOMPARE(r->value("costo").toDouble(), cost);
        // Read before saving, since the queries below find the stored rows by this number.
        const int num = r->value("num").toInt();

        // A person the server refuses: neither the service nor the person is stored.
        testdb::adminSql(kDb, "DELIMITER //\nCREATE TRIGGER refuse_person BEFORE INSERT ON trasport FOR EACH ROW "
                              "IF NEW.nominativo = 'BASSI GIUSEPPE' THEN "
                              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'persona rifiutata'; END IF//\nDELIMITER ;\n");
        messages.clear();
        bool saved = false;
        // A refused save may return false or throw SilentAbort. In both cases saved stays false,
        // and the test goes on to remove the trigger.
        try {
            saved = f->Save();
        } catch (const SilentAbort &) {
        }
        // Dropped before any check, because a failing QVERIFY leaves the function and the trigger
        // would then refuse persons in later tests.
        testdb::adminSql(kDb, "DROP TRIGGER refuse_person;");
        QVERIFY(!saved);
        QVERIFY(!messages.isEmpty());
        // The trigger refuses only the person, so a service row found here would mean that the two
        // were not written as one unit.
        QCOMPARE(testdb::scalar(kDb, QString("select count(*) from servizi where num = %1").arg(num)).toInt(), 0);
        QCOMPARE(testdb::scalar(kDb, QString("select count(*) from trasport where num = %1").arg(num)).toInt(), 0);

        messages.clear();
        // The same form is saved again without entering anything anew, so the refused attempt must
        // have kept the service and its person.
        QVERIFY(f->Save());
        QCOMPARE(testdb::scalar(kDb, QString("select costo from servizi where num = %1").arg(num)).toDouble(), cost);
        QCOMPARE(testdb::scalar(kDb, QString("select tipo from servizi where num = %1").arg(num)).toString(), type);
        // Compared as text, because a number would lose the leading zeros.
        QCOMPARE(testdb::scalar(kDb, QString("select bolla from servizi where num = %1").arg(num)).toString(),
                 QString("0000"));
        QCOMPARE(testdb::scalar(kDb, QString("select group_concat(nominativo) from trasport where num = %1").arg(num))
                     .toString(),
                 QString("BASSI GIUSEPPE"));
        forms.closeAll();
    }

    // A long street typed as the origin, then a hospital chosen in its place with the picker:
    // Registra stores the hospital, and refuses nothing for the street no longer used.
    void hospitalReplacesALongStreet()
    {
        testdb::OpenWindows<reg::TfrmServizi> forms;
        reg::TfrmServizi *f = forms.open();
        testdb::choose(f->TIPO, "TRASPORTO");
        QWidget *frame = f->FrameServizio();
        QVERIFY(frame);
        chooseItem(child<QComboBox>(frame, "MODELLO"), "DIALISI ANDATA - ");
        testdb::choose(child<QComboBox>(frame, "MEZZO"), "AMB1");
        testdb::choose(child<QComboBox>(frame, "AUTISTA"), "ROSSI");
        testdb::choose(child<QComboBox>(frame, "CENTRALINO"), "BIANCHI");
        child<QAbstractButton>(frame, "rdiFromIndirizzo")->click();
        typeInto(child<QLineEdit>(frame, "luogo_indirizzo"), "via del castello di montemaggiore alto e basso");
        typeInto(child<QLineEdit>(frame, "luogo_indirizzo_civico"), "128/b");
        leave(child(frame, "luogo_indirizzo_civico"));
        // The street has 46 characters, and " N. " with the five of the number would make 55,
        // while the value expected in the row is 50 long.
        QCOMPARE(f->dmServizio()->TblServizi->value("luogo").toString().size(), 50); // longer than its column
        child<QAbstractButton>(frame, "rdiFromOspedale")->click();
        // Has to be set up before the button is clicked: the picker is modal, so the click does
        // not return until the dialog has been closed.
        testdb::whenModal<reg::TFrmOspedali>(
            [](reg::TFrmOspedali *d) {
                const int i = d->OspedaleList->findText("H. CIVILE SAN GIORGIO", Qt::MatchStartsWith);
                d->OspedaleList->setCurrentIndex(i);
                emit d->OspedaleList->activated(i);
                d->btnSi->click();
            },
            2000, 20);
        child<QAbstractButton>(frame, "btnOspedaliFrom")->click();
        const int num = f->dmServizio()->TblServizi->value("num").toInt();
        messages.clear();
        // Becomes null when the form is destroyed, which is how the test sees that the save closed
        // it. The plain pointer f must not be used after that.
        QPointer<reg::TfrmServizi> open = f;
        f->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QTRY_VERIFY(open.isNull());
        QCOMPARE(testdb::scalar(kDb, QString("select luogo from servizi where num = %1").arg(num)).toString(),
                 QString("H. CIVILE SAN GIORGIO"));
    }

    // Back and forth between a transport and another type: a fresh frame each time.
    void typeSwitchesReplaceTheFrame()
    {
        testdb::OpenWindows<reg::TfrmServizi> forms;
        reg::TfrmServizi *f = forms.open();
        // Each name is the class expected after choosing that type. Type 118 stands between the
        // two ambulance types, so the last choice cannot simply reuse the frame of AMB. H.
        const std::pair<const char *, const char *> types[] = {{"TRASPORTO", "reg::TFrameTrasporto"},
                                                               {"TRASPORTO DISABILI", "reg::TFrameTrasportoDisabili"},
                                                               {"TRASPORTO AMB. H", "reg::TFrameTrasportoAmbu"},
                                                               {"118", "reg::TFrame118"},
                                                               {"TRASPORTO AMBULANZA", "reg::TFrameTrasportoAmbu"}};
        for (const auto &[type, cls] : types) {
            testdb::choose(f->TIPO, type);
            QVERIFY(f->FrameServizio());
            // QCOMPARE compares the characters of two C strings, not their addresses. The class
            // names include the namespace.
            QCOMPARE(f->FrameServizio()->metaObject()->className(), cls);
        }
        auto *frame = qobject_cast<reg::TFrameTrasportoAmbu *>(f->FrameServizio());
        // The AMB. H frame, of the same class, hides this button; seeing it here shows that
        // nothing of the earlier frame's state was carried over.
        QVERIFY(!frame->ui->nPz1->isHidden());
        QCOMPARE(f->dmServizio()->TblServizi->value("costo").toDouble(), 20.0);
        forms.closeAll();
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc include that follows is
// required because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TstTransport)
#include "tst_transport.moc"
