/*
 * Opens the service form against a MySQL test database, works it through its widgets and datasets,
 * and then asks the database in separate SQL what was really stored. A test usually opens a form,
 * chooses a type, fills the required columns, clicks BtnSave and compares the recorded messages,
 * the stored rows and the life of the form. The database, the main module and the message recorder
 * are shared by the whole run: init() empties the messages, while cleanup() closes forms and rolls
 * back an open transaction. Registered rows stay behind, so counts are taken by service number or
 * as a difference. Where keyboard focus, tabs or menus matter, the form is opened through a real
 * main window instead.
 */
#include "TestDb.h"

#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Binder.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"

#include <QAction>
#include <QComboBox>
#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSqlQuery>
#include <QTabBar>
#include <QToolButton>
#include <QTime>
#include <QtTest>

using namespace platform;
using reg::TfrmServizi;

namespace {
const QString kDb = QStringLiteral("tst_servizi");

// A NULL or a missing result turns into an empty string here and into 0 in sqlInt(), so an
// expected "" or 0 can't tell an absent value from a stored one. The tests that expect a 0 for a
// service number therefore count rows instead of reading a column.
QString sqlText(const QString &sql) { return testdb::scalar(kDb, sql).toString(); }
int sqlInt(const QString &sql) { return testdb::scalar(kDb, sql).toInt(); }

using testdb::typeInto;

// The program's main window in a test; frame::FrmAuto points at it while it lives (and no longer,
// even when a failed check ends the test early).
struct MainWindow : frame::TFrmAuto {
    MainWindow() { frame::FrmAuto = this; }
    ~MainWindow() override { frame::FrmAuto = nullptr; }
};
} // namespace

// The service form: naming of forms and modules, type selection, time stamps, registration with
// its checks and its one transaction, a save refused by the database and tried again.
class TstServizi : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    // Opened once in initTestCase() and shared by the tests that follow, so a transaction left
    // open by one of them would reach the next. That is why cleanup() looks at its Database.
    testdb::MainModule mod;
    // Holds the forms that cleanup() has to close. Forms made by newForm() are opened through it;
    // a form opened by the main window's action isn't, and has to be handed over with adopt().
    testdb::OpenWindows<TfrmServizi> forms;

    TfrmServizi *newForm() { return forms.open(); }

    static Dataset *row(TfrmServizi *f) { return f->dmServizio()->TblServizi; }
    static QString num(TfrmServizi *f) { return f->getNumeroScheda(); }

    void chooseType(TfrmServizi *f, const QString &name) { testdb::choose(f->TIPO, name); }

    // Posts a person into the form's own TblTrasport. The post alone doesn't write to the
    // database: after a refused registration the dataset still holds its records while the
    // trasport table has none for that number.
    static void addPerson(TfrmServizi *f, const QString &name)
    {
        Dataset *t = f->dmServizio()->TblTrasport;
        t->append();
        t->setValue("nominativo", name);
        t->setValue("indirizzo", "VIA ROMA 1");
        t->setValue("paese", "LORMEZZO");
        t->setValue("socio", 0);
        t->post();
    }

    // Every required column that a frame would fill.
    static void complete(TfrmServizi *f)
    {
        // setValue() needs the record in an editing state. A new form is already in Insert, which
        // must not be replaced by an edit, hence the test before edit().
        Dataset *r = row(f);
        if (!r->isEditing())
            r->edit();
        const std::pair<const char *, QVariant> values[] = {
            {"centralino", "ROSSI"}, {"luogo", "VIA VERDI 3"}, {"luogo_citta", "LORMEZZO"}, {"motivo", "MALORE"},
            {"autista", "BIANCHI"},  {"km", 12},               {"mezzo", "AMB1"},           {"bolla", "123"},
            {"ora_fine", "10.30"},
        };
        for (const auto &[column, value] : values)
            r->setValue(column, value);
        // Choosing a type may already have preset this column, for example "118 GETTONE" for 118,
        // and that preset must survive so that the tests can find it in the stored row. Only an
        // empty cliente, as after GUARDIA MEDICA, gets "PRIVATO". The same holds for stato below.
        // Call complete() after the type is chosen, because a later choice resets both columns.
        if (r->fieldByName("cliente")->isNull())
            r->setValue("cliente", "PRIVATO");
        if (r->fieldByName("stato")->isNull())
            r->setValue("stato", "REGOLARE");
    }

    // A registered form outlives the click on BtnSave for a moment, so this keeps processing
    // events until the pointer clears itself. The caller must take the QPointer before the click.
    // A failed check inside this helper returns from the helper only, not from the test that
    // called it.
    void waitGone(QPointer<TfrmServizi> f) { QTRY_VERIFY(f.isNull()); }

    // A new service of `type` in its tab of `main`, shown at 1024x768 with the focus on "Tipologia".
    void openInMainWindow(MainWindow &main, const QString &type, TfrmServizi *&f)
    {
        // The window has to be shown and active before focus can be examined, since
        // QApplication::focusWidget() is about the active window. The checks in here return only
        // from this helper, so f is assigned last: a caller that still finds nullptr knows that
        // the opening failed, and has to verify f before using it.
        main.resize(1024, 768);
        main.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        main.acnNewMission->trigger();
        QVERIFY(reg::frmServizi);
        // Adopted straight after it is known to exist, so that cleanup() closes the form even when
        // one of the waits below fails.
        forms.adopt(reg::frmServizi);
        QTRY_COMPARE(QApplication::focusWidget(), reg::frmServizi->TIPO);
        chooseType(reg::frmServizi, type);
        QTRY_VERIFY(reg::frmServizi->FrameServizio() && reg::frmServizi->FrameServizio()->isVisible());
        f = reg::frmServizi;
    }

    // Gives the tests a line edit for a column whether or not the chosen frame shows one. The
    // search ignores case in the dataField property and skips hidden controls, because keys are
    // going to be typed into the result. Choose the type first, since that decides which frame
    // controls exist.
    QLineEdit *editorFor(TfrmServizi *f, const QString &column)
    {
        // The frame's own control when it has one; otherwise a control bound the same way.
        for (QLineEdit *e : f->findChildren<QLineEdit *>())
            if (e->property("dataField").toString().compare(column, Qt::CaseInsensitive) == 0 && e->isVisible())
                return e;
        auto *e = new QLineEdit(f);
        // The properties have to be set before bind(), which is given only the parent widget and
        // the data module: the column name reaches it through nothing but these properties. The
        // mask is added for the ora_ columns so that the substitute takes bare digits such as
        // 0745.
        e->setProperty("dataSource", "DsrServizi");
        e->setProperty("dataField", column);
        if (column.startsWith("ora_"))
            e->setProperty("editMask", "!90:00;1;_");
        Binder::bind(e->parentWidget(), f->dmServizio());
        e->show();
        return e;
    }

private slots:
    void initTestCase()
    {
        // Order matters: the database is made and seeded first, and only then does the module open
        // it. ROSSI, BIANCHI and AMB1 are the values that complete() later writes as centralino,
        // autista and mezzo. The vehicle row is dated with the server's current day.
        testdb::freshDatabase(kDb);
        testdb::adminSql(kDb, "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('ROSSI', 0, 0), ('BIANCHI', 0, 0);"
                              "INSERT INTO oraridispo (giorno, mezzo, convenzione, operativa, posizione, ora_inizio) "
                              "VALUES (CURDATE(), 'AMB1', 'H24', 1, 'SEDE', '08.00');");
        QVERIFY(mod.open(kDb));
        QVERIFY(mod->Database->isOpen());
    }

    // Runs before each test and each data row. The checks ask for no message or for exactly one,
    // so a message left from the test before would spoil them.
    void init() { messages.clear(); }

    void cleanup()
    {
        // Runs after a failed check too, when the test has returned early with its form still
        // open. Forms go first; then a transaction left open is undone, so that its rows and locks
        // don't carry over into the next test on the shared connection.
        forms.closeAll();
        if (mod->Database->inTransaction())
            mod->Database->rollback();
    }

    void cleanupTestCase() { mod.reset(); }

    void newFormTakesNumberAndPresets()
    {
        // The clock is read on both sides of the opening because the minute may change in between.
        // Opened at 10.59 and finished at 11.00, the form may hold either value, and both are
        // accepted.
        const QString before = QTime::currentTime().toString("hh.mm");
        TfrmServizi *f = newForm();
        const QString after = QTime::currentTime().toString("hh.mm");
        Dataset *r = row(f);
        QCOMPARE(r->state(), DsState::Insert);
        // The number is already in the sequence table when the form has just opened, long before
        // registration. A test can therefore read it at once and use it to look for the stored
        // row.
        QCOMPARE(num(f), sqlText("SELECT MAX(id) FROM sequence"));
        QCOMPARE(f->grpNserviz->title(), "Servizio Interno: " + num(f));
        QCOMPARE(r->value("data_serv").toDate(), QDate::currentDate());
        QVERIFY(r->value("ora_serv") == before || r->value("ora_serv") == after);
        QCOMPARE(r->value("pagato").toInt(), 0);
        // The flags start as the text "False", not as NULL, and the comparison is on that exact
        // spelling.
        for (const char *flag : {"MSB", "MSA", "MSAonB", "VVF", "POLIZ", "ELI", "VNOTE", "DAE"})
            QCOMPARE(r->value(flag).toString(), QString("False"));
        QCOMPARE(f->data_serv->date(), QDate::currentDate());
        QVERIFY(f->FrameServizio() == nullptr);
        QCOMPARE(r->loadedCount(), 1); // nothing of the register was read
        // The menus lent to the main window, with their keys.
        QVERIFY(f->MainMenu1->property("merge").toBool());
        // The same keys are used by timeStamps() to find its action, so a changed shortcut shows
        // up in both tests.
        const std::pair<QAction *, QString> keys[] = {{f->Partenzadallasede1, "F5"}, {f->Oraposto1, "F6"},
                                                      {f->OraCaricato1, "F7"},       {f->OraDestinazione1, "F8"},
                                                      {f->OraLibero1, "F9"},         {f->FineMissione1, "F10"}};
        for (const auto &[action, key] : keys)
            QCOMPARE(action->shortcut(), QKeySequence(key));
    }

    void twoFormsStayIndependent()
    {
        // Both forms are open together, which forces the second one to a suffixed name. The
        // module's name is "dm_" followed by the form's name, so frmServizi_1 goes with
        // dm_frmServizi_1 and the two sets of data stay apart.
        TfrmServizi *a = newForm();
        TfrmServizi *b = newForm();
        QCOMPARE(a->objectName(), QString("frmServizi"));
        QCOMPARE(b->objectName(), QString("frmServizi_1"));
        QCOMPARE(a->dmServizio()->objectName(), QString("dm_frmServizi"));
        QCOMPARE(b->dmServizio()->objectName(), QString("dm_frmServizi_1"));
        QCOMPARE(num(b).toInt(), num(a).toInt() + 1);

        // Only b is changed from here on. The checks on a then prove that neither the type, the
        // persons nor the selection in TIPO leaks from one form to the other.
        chooseType(b, "TRASPORTO");
        addPerson(b, "VERDI ANNA");
        QCOMPARE(row(b)->value("tipo").toString(), QString("TRASPORTO"));
        QVERIFY(row(a)->fieldByName("tipo")->isNull());
        QVERIFY(a->dmServizio()->TblTrasport->isEmpty());
        QCOMPARE(a->TIPO->currentIndex(), -1);

        // The second saved first, the first untouched.
        complete(b);
        QPointer<TfrmServizi> pb = b;
        b->BtnSave->click();
        // The second argument may be evaluated even when the check passes, and first() must not be
        // called on an empty list, so the conditional guards it. The same pattern returns wherever
        // a save is expected to be silent.
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        waitGone(pb);
        // Numbers are handed out at opening, so b can be stored under the higher number while a,
        // with the lower one, is still unsaved.
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM servizi WHERE num=" + num(a)), 0);
        QCOMPARE(row(a)->state(), DsState::Insert);

        // The first is registered and closes: a third form takes the free design name again.
        complete(a);
        // Choosing the type clears cliente and stato again. AUTOMEDICA then presets cliente to
        // "118" but leaves stato empty, so complete() has to run once more or the required stato
        // would be missing.
        chooseType(a, "AUTOMEDICA");
        complete(a);
        QPointer<TfrmServizi> pa = a;
        a->BtnSave->click();
        waitGone(pa);
        TfrmServizi *c = newForm();
        QCOMPARE(c->objectName(), QString("frmServizi"));
        QCOMPARE(c->dmServizio()->objectName(), QString("dm_frmServizi"));
    }

    void typeChangeResetsTypeColumns()
    {
        TfrmServizi *f = newForm();
        Dataset *r = row(f);
        chooseType(f, "TRASPORTO");
        QCOMPARE(r->value("stato").toString(), QString("REGOLARE"));
        QVERIFY(!f->Img118->isVisible());
        // These columns must survive a change of type, while those in reset below must come back
        // NULL. Note that trasp_a is kept and trasp_r is not. All of them are filled first, so a
        // column that was empty from the start can't pass by accident.
        const std::pair<const char *, QVariant> kept[] = {{"autista", "BIANCHI"}, {"luogo", "VIA VERDI 3"},
                                                          {"mezzo", "AMB1"},      {"km", 40},
                                                          {"trasp_a", "GIALLO"},  {"ora_part", "09.10"}};
        for (const auto &[c, v] : kept)
            r->setValue(c, v);
        const char *const reset[] = {"cs", "milite", "milite2", "ora_caric", "destinaz", "destinaz_citta", "ora_dest",
                                     "trasp_r"};
        for (const char *c : reset)
            r->setValue(c, "X");
        r->setValue("costo", 25.5);
        r->setValue("pagato", 1);
        addPerson(f, "NERI LUCA");
        QCOMPARE(f->dmServizio()->TblTrasport->recordCount(), 1);

        chooseType(f, "118");
        QVERIFY(r->isEditing());
        // (costo and pagato: the 118 frame computes its own tariff; see typeOutsideKnownCodes)
        for (const char *c : reset)
            QVERIFY2(r->fieldByName(c)->isNull(), c);
        QVERIFY(r->fieldByName("stato")->isNull());
        QCOMPARE(r->value("cliente").toString(), QString("118 GETTONE"));
        QCOMPARE(r->value("tipo").toString(), QString("118"));
        // Emptying the dataset isn't enough: updatesPending() must be false too, or the discarded
        // person could still be written when the service is registered.
        QVERIFY(f->dmServizio()->TblTrasport->isEmpty());
        QVERIFY(!f->dmServizio()->TblTrasport->updatesPending());
        for (const auto &[c, v] : kept)
            QCOMPARE(r->value(c).toString(), v.toString());
        QVERIFY(f->Img118->isVisible());
        // A QPointer, because the old frame is destroyed when a type is chosen, even the same one.
        // A plain pointer could not show that, as a new frame may be given the same address.
        QPointer<QWidget> frame = f->FrameServizio();
        if (frame) {
            QCOMPARE(frame->parentWidget(), f->CONTENITORE);
            // The same type again: a fresh frame.
            chooseType(f, "118");
            QVERIFY(frame.isNull());
            QVERIFY(f->FrameServizio() != nullptr);
        }

        // Each type brings its own presets over whatever the last one left. 118 sets cliente "118
        // GETTONE", AUTOMEDICA sets "118", and both leave stato empty; GUARDIA MEDICA empties
        // cliente and sets stato to "REGOLARE". The picture follows the first two and is hidden
        // again by the third.
        chooseType(f, "AUTOMEDICA");
        QCOMPARE(r->value("cliente").toString(), QString("118"));
        QVERIFY(r->fieldByName("stato")->isNull());
        QVERIFY(f->Img118->isVisible());
        chooseType(f, "GUARDIA MEDICA");
        QVERIFY(r->fieldByName("cliente")->isNull());
        QCOMPARE(r->value("stato").toString(), QString("REGOLARE"));
        QVERIFY(!f->Img118->isVisible());
    }

    void typeOutsideKnownCodes()
    {
        // The extra type has to exist while the form opens and reads its choices. It is deleted at
        // once, before any check can end the test, so later forms don't offer it; this form can
        // still choose it.
        testdb::adminSql(kDb, "INSERT INTO tipo_serv (id, tiposerv, cod) VALUES (9, 'ALTRO', 9);");
        TfrmServizi *f = newForm();
        testdb::adminSql(kDb, "DELETE FROM tipo_serv WHERE id = 9;");
        // AUTOMEDICA comes first to make the picture visible. From a fresh form, one could not
        // tell whether choosing ALTRO leaves the picture alone.
        chooseType(f, "AUTOMEDICA");
        QVERIFY(f->Img118->isVisible());
        Dataset *r = row(f);
        const char *const reset[] = {"cs", "milite", "milite2", "cliente", "ora_caric", "destinaz", "destinaz_citta",
                                     "ora_dest", "trasp_r", "stato"};
        for (const char *c : reset)
            r->setValue(c, "X");
        // ALTRO has no frame that could compute a tariff afterwards, so here the bare reset can be
        // seen: costo becomes NULL and pagato goes back to 0.
        r->setValue("costo", 12.5);
        r->setValue("pagato", 1);
        r->setValue("motivo", "CADUTA");
        chooseType(f, "ALTRO");
        QCOMPARE(r->value("tipo").toString(), QString("ALTRO"));
        QVERIFY(f->FrameServizio() == nullptr);
        for (const char *c : reset) // the reset still happened, and no preset follows
            QVERIFY2(r->fieldByName(c)->isNull(), c);
        QVERIFY(r->fieldByName("costo")->isNull());
        QCOMPARE(r->value("pagato").toInt(), 0);
        QCOMPARE(r->value("motivo").toString(), QString("CADUTA"));
        QVERIFY(f->Img118->isVisible());                    // left as it was
    }

    void timeStamps_data()
    {
        QTest::addColumn<QString>("type"); // empty: no type chosen yet (the first in name order, 118)
        QTest::addColumn<QString>("stato");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("column");
        QTest::addColumn<bool>("stamped");
        struct Row {
            const char *type, *stato, *key, *column;
            bool stamped;
        };
        // A false in the last column means that the key empties the time, not that it leaves it
        // alone. For instance F6 under TRASPORTO turns the typed "4.44" in ora_posto into an empty
        // value, while under 118 it puts in the current time. Under 118, F7 and F8 also depend on
        // stato: "DECEDUTO" empties both columns, yet F9 still stamps.
        const Row rows[] = {
            {"TRASPORTO", "REGOLARE", "F5", "ora_part", true},
            {"TRASPORTO", "REGOLARE", "F6", "ora_posto", false},
            {"TRASPORTO", "REGOLARE", "F7", "ora_caric", false},
            {"TRASPORTO", "REGOLARE", "F8", "ora_dest", false},
            {"TRASPORTO", "REGOLARE", "F9", "ora_lib", false},
            {"TRASPORTO", "REGOLARE", "F10", "ora_fine", true},
            {"118", "REGOLARE", "F6", "ora_posto", true},
            {"118", "REGOLARE", "F7", "ora_caric", true},
            {"118", "REGOLARE", "F8", "ora_dest", true},
            {"118", "DECEDUTO", "F7", "ora_caric", false},
            {"118", "DECEDUTO", "F8", "ora_dest", false},
            {"118", "DECEDUTO", "F9", "ora_lib", true},
            {"118", "regolare", "F7", "ora_caric", false}, // the comparison is exact
            {"AUTOMEDICA", "REGOLARE", "F7", "ora_caric", true},
            {"GUARDIA MEDICA", "REGOLARE", "F6", "ora_posto", true},
            {"GUARDIA MEDICA", "REGOLARE", "F7", "ora_caric", false},
            {"GUARDIA MEDICA", "REGOLARE", "F9", "ora_lib", true},
            {"STAZIONAMENTO", "REGOLARE", "F9", "ora_lib", false},
            {"", "REGOLARE", "F6", "ora_posto", true},
        };
        // The row name is built from type, stato and key, so that combination has to stay unique
        // for a failure to be traced to its row. The values must be streamed in the order of the
        // addColumn() calls above.
        for (const Row &r : rows)
            QTest::addRow("%s %s %s", r.type, r.stato, r.key) << r.type << r.stato << r.key << r.column << r.stamped;
    }
    void timeStamps()
    {
        QFETCH(QString, type);
        QFETCH(QString, stato);
        QFETCH(QString, key);
        QFETCH(QString, column);
        QFETCH(bool, stamped);
        TfrmServizi *f = newForm();
        if (!type.isEmpty())
            chooseType(f, type);
        // Set after the type, because choosing a type resets or presets stato and would overwrite
        // the value under test.
        row(f)->setValue("stato", stato);
        row(f)->setValue(column, "4.44"); // typed: a stamp always has two hour digits
        // The action is looked up by its shortcut and not by its member name, so the test covers
        // the whole path from key to column.
        QAction *action = nullptr;
        for (QAction *a : f->findChildren<QAction *>())
            if (a->shortcut() == QKeySequence(key))
                action = a;
        QVERIFY(action);
        const QString before = QTime::currentTime().toString("hh.mm");
        action->trigger();
        const QString after = QTime::currentTime().toString("hh.mm");
        // An action that did nothing would leave "4.44", which fails both branches: it isn't a
        // two-digit hour, and it isn't empty.
        const QString v = row(f)->value(column).toString();
        if (stamped)
            QVERIFY2(v == before || v == after, qPrintable(v));
        else
            QVERIFY2(v.isEmpty(), qPrintable(v));
        QVERIFY(messages.isEmpty());
    }

    void registrationChecks_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("stato");
        QTest::addColumn<bool>("person");
        QTest::addColumn<QString>("traspA");
        QTest::addColumn<QString>("traspR");
        QTest::addColumn<QString>("message"); // empty: stored without a question
        QTest::addColumn<int>("buttons");
        // The texts are compared in full, so line breaks and accents count. The rows also fix the
        // order of the checks: 118 with stato "REGOLARE" and neither person nor codes reports the
        // person only. With "DECEDUTO" the person and the transport code are no longer asked for,
        // but the dispatch code in trasp_a still is.
        const QString persona = "Inserire i dati della persona trasportata.";
        const QString invio = "Attenzione!\r\nNon è stato inserito il Codice Invio.";
        const QString trasporto = "Attenzione!\r\nNon è stato inserito il Codice Trasporto.";
        QTest::newRow("transport without person") << "TRASPORTO" << "REGOLARE" << false << "" << "" << persona << int(mbCancel);
        QTest::newRow("118 regular without person, before codes") << "118" << "REGOLARE" << false << "" << "" << persona << int(mbCancel);
        QTest::newRow("118 without dispatch code") << "118" << "REGOLARE" << true << "" << "ROSSO" << invio << int(mbOK);
        QTest::newRow("118 regular without transport code") << "118" << "REGOLARE" << true << "GIALLO" << "" << trasporto << int(mbOK);
        QTest::newRow("118 not regular, no dispatch code") << "118" << "DECEDUTO" << false << "" << "" << invio << int(mbOK);
        QTest::newRow("118 not regular: neither person nor transport code") << "118" << "DECEDUTO" << false << "ROSSO" << "" << "" << 0;
        QTest::newRow("medical car without person") << "AUTOMEDICA" << "REGOLARE" << false << "" << "" << "" << 0;
        QTest::newRow("standby without person") << "STAZIONAMENTO" << "REGOLARE" << false << "" << "" << "" << 0;
        QTest::newRow("doctor without person") << "GUARDIA MEDICA" << "REGOLARE" << false << "" << "" << "" << 0;
        QTest::newRow("ambulance with person") << "TRASPORTO AMBULANZA" << "REGOLARE" << true << "" << "" << "" << 0;
    }
    void registrationChecks()
    {
        QFETCH(QString, type);
        QFETCH(QString, stato);
        QFETCH(bool, person);
        QFETCH(QString, traspA);
        QFETCH(QString, traspR);
        QFETCH(QString, message);
        QFETCH(int, buttons);
        TfrmServizi *f = newForm();
        QPointer<TfrmServizi> pf = f;
        chooseType(f, type);
        complete(f);
        // Written after complete(), which fills stato only when it is empty; this puts the row's
        // own value over both that and the type's preset.
        row(f)->setValue("stato", stato);
        // An empty text in the data row means that the column isn't touched at all, so the check
        // sees the value that the type choice left there.
        if (!traspA.isEmpty())
            row(f)->setValue("trasp_a", traspA);
        if (!traspR.isEmpty())
            row(f)->setValue("trasp_r", traspR);
        if (person)
            addPerson(f, "GIALLI MARIO");
        // Read before the click, because a successful registration destroys the form and
        // getNumeroScheda() could no longer be asked.
        const QString n = num(f);
        f->BtnSave->click();
        if (message.isEmpty()) {
            QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
            QCOMPARE(sqlInt("SELECT COUNT(*) FROM servizi WHERE num=" + n), 1);
            QCOMPARE(sqlInt("SELECT COUNT(*) FROM trasport WHERE num=" + n), person ? 1 : 0);
            waitGone(pf);
            return;
        }
        // Exactly one message: the first check that fails ends the registration. Nothing is
        // stored, and the record stays in Insert so that the operator can correct it and save
        // again.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, message);
        QCOMPARE(messages[0].kind, MsgKind::Error);
        QCOMPARE(int(messages[0].buttons), buttons);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM servizi WHERE num=" + n), 0);
        QVERIFY(!pf.isNull());
        QCOMPARE(row(f)->state(), DsState::Insert);
    }

    void emptyRequiredColumnKeepsTheForm()
    {
        TfrmServizi *f = newForm();
        QPointer<TfrmServizi> pf = f;
        chooseType(f, "AUTOMEDICA");
        complete(f);
        // An empty QVariant makes the column NULL, undoing the value that complete() gave it just
        // above.
        row(f)->setValue("luogo", QVariant());
        const QString n = num(f);
        f->BtnSave->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(int(messages[0].buttons), int(mbOK));
        QCOMPARE(messages[0].text, QString("Attenzione, completare tutti i campi.\r\n\r\nIl campo 'luogo' deve avere un valore"));
        QVERIFY(!mod->Database->inTransaction());
        // A form that was wrongly told to close would be destroyed only when events are processed.
        // Without this short wait the next check would pass too early and prove nothing.
        QTest::qWait(20);
        QVERIFY(!pf.isNull());
        QCOMPARE(row(f)->state(), DsState::Insert);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM servizi WHERE num=" + n), 0);

        // The same form is mended and saved under the same number n, which shows that the refused
        // attempt neither used up the number nor left the dataset unusable.
        messages.clear();
        row(f)->setValue("luogo", "PIAZZA GRANDE");
        f->BtnSave->click();
        QVERIFY(messages.isEmpty());
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM servizi WHERE num=" + n), 1);
        waitGone(pf);
    }

    // A 118 mission with two persons and a vehicle back at the seat: all stored together.
    void missionStoredInOneTransaction()
    {
        // Puts the vehicle into a known state whatever ran before. The 1 expected after the
        // refused save and the 0 expected after the good one then both say something about this
        // mission.
        testdb::adminSql(kDb, "UPDATE oraridispo SET operativa = 1, ora_fine = NULL, posizione = 'SEDE';");
        TfrmServizi *f = newForm();
        QPointer<TfrmServizi> pf = f;
        chooseType(f, "118");
        complete(f);
        row(f)->setValue("trasp_a", "GIALLO");
        row(f)->setValue("trasp_r", "VERDE");
        addPerson(f, "PRIMO PAZIENTE");
        addPerson(f, "SECONDO PAZIENTE");
        Dataset *mezzi = f->dmServizio()->qryMezziActive;
        QVERIFY(mezzi->locate("mezzo", "AMB1"));
        // The vehicle's record is left in edit without a post, so the click on BtnSave has to take
        // this change along with the service and its persons.
        mezzi->edit();
        mezzi->setValue("operativa", 0);
        mezzi->setValue("ora_fine", "10.30");
        const QString n = num(f);

        // The database refuses the service: nothing of it is written, the form keeps everything.
        testdb::adminSql(kDb, "CREATE TRIGGER refuse_servizi BEFORE INSERT ON servizi FOR EACH ROW "
                              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'registro bloccato';");
        f->BtnSave->click();
        testdb::adminSql(kDb, "DROP TRIGGER refuse_servizi;");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QVERIFY(messages[0].text.startsWith("Attenzione, completare tutti i campi.\r\n\r\n"));
        QVERIFY(messages[0].text.contains("registro bloccato"));
        QVERIFY(!mod->Database->inTransaction());
        QTest::qWait(20);
        QVERIFY(!pf.isNull());
        // All three tables are checked, because a partial write would show in one of them: no
        // service, no persons, and the vehicle still at 1. The checks below then show that the
        // changes are still held in the datasets, ready for a second try.
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM servizi WHERE num=" + n), 0);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM trasport WHERE num=" + n), 0);
        QCOMPARE(sqlInt("SELECT operativa FROM oraridispo WHERE mezzo='AMB1'"), 1);
        QVERIFY(row(f)->updatesPending());
        QVERIFY(mezzi->updatesPending());
        QCOMPARE(f->dmServizio()->TblTrasport->recordCount(), 2);

        // The close guard holds the pending service.
        messages.clear();
        guard([&] { f->FormClose(); });
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Attenzione , Modifiche in corso"));
        QCOMPARE(int(messages[0].buttons), int(mbCancel));
        QTest::qWait(20);
        QVERIFY(!pf.isNull());

        // Registering again stores the service exactly once, with its persons and the vehicle.
        messages.clear();
        f->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        // Exactly 1 service and 2 persons: neither the refused attempt left rows behind, nor did
        // the repeated one write its pending records twice.
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM servizi WHERE num=" + n), 1);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM trasport WHERE num=" + n), 2);
        QCOMPARE(sqlText("SELECT GROUP_CONCAT(nominativo ORDER BY nominativo) FROM trasport WHERE num=" + n),
                 QString("PRIMO PAZIENTE,SECONDO PAZIENTE"));
        QCOMPARE(sqlInt("SELECT operativa FROM oraridispo WHERE mezzo='AMB1'"), 0);
        QCOMPARE(sqlText("SELECT ora_fine FROM oraridispo WHERE mezzo='AMB1'"), QString("10.30"));
        // In MySQL, CONCAT gives NULL as soon as one argument is NULL, so a single unset column
        // would empty the whole text and fail the comparison. The last part is 1 when deleted is
        // NULL.
        QCOMPARE(sqlText("SELECT CONCAT(tipo, '|', cliente, '|', trasp_a, '|', trasp_r, '|', deleted IS NULL) FROM servizi "
                         "WHERE num=" + n),
                 QString("118|118 GETTONE|GIALLO|VERDE|1"));
        waitGone(pf);
    }

    void registeredFormLeavesItsTab()
    {
        MainWindow main;
        main.show();
        QTRY_COMPARE(main.TabControl1->count(), 1);
        main.acnNewMission->trigger();
        TfrmServizi *f = reg::frmServizi;
        QVERIFY(f);
        forms.adopt(f);
        QPointer<TfrmServizi> pf = f;
        // The service takes the second tab, index 1, beside the one that was there from the start.
        // Registration must bring the count back to 1 and the selection to index 0.
        QCOMPARE(main.TabControl1->count(), 2);
        QCOMPARE(main.TabControl1->tabText(1), "Nuova Missione (" + f->getNumeroScheda() + ")");
        QCOMPARE(f->grpNserviz->title(), "Servizio Interno: " + f->getNumeroScheda());
        // Its two menus join the main menu bar while its tab is selected.
        QVERIFY(main.menuBar()->actions().contains(f->MainMenu1->actions().first()));
        chooseType(f, "STAZIONAMENTO");
        complete(f);
        f->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        // These checks must come before waitGone(): the tab and the menus are gone as soon as the
        // click returns, but the form object is still alive, and f->MainMenu1 is read once more.
        QCOMPARE(main.TabControl1->count(), 1);
        QCOMPARE(main.TabControl1->currentIndex(), 0);
        QVERIFY(!main.menuBar()->actions().contains(f->MainMenu1->actions().first()));
        waitGone(pf);
        main.hide();
    }

    // From "Tipologia" the Tab key goes through the date's three sections, "Annulla" and
    // "Registra" to the frame's first field, with no invisible stop on the way (the tab page
    // around the form takes no focus); what the operator then types lands in that field.
    void tabFromTypeToTheFrame_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Where typed and shown differ, the field has to complete the entry: "PRIV" becomes
        // "PRIVATO" in CLIENTE. For 118, the medical car and the doctor the first stop is MEZZO,
        // where the whole "AMB1" is typed.
        QTest::newRow("118") << "118" << "MEZZO" << "AMB1" << "AMB1";
        QTest::newRow("standby") << "STAZIONAMENTO" << "CLIENTE" << "PRIV" << "PRIVATO";
        QTest::newRow("transport") << "TRASPORTO" << "CLIENTE" << "PRIV" << "PRIVATO";
        QTest::newRow("medical car") << "AUTOMEDICA" << "MEZZO" << "AMB1" << "AMB1";
        QTest::newRow("ambulance") << "TRASPORTO AMBULANZA" << "CLIENTE" << "PRIV" << "PRIVATO";
        QTest::newRow("disabled") << "TRASPORTO DISABILI" << "CLIENTE" << "PRIV" << "PRIVATO";
        QTest::newRow("ambulance h") << "TRASPORTO AMB. H" << "CLIENTE" << "PRIV" << "PRIVATO";
        QTest::newRow("doctor") << "GUARDIA MEDICA" << "MEZZO" << "AMB1" << "AMB1";
    }
    void tabFromTypeToTheFrame()
    {
        QFETCH(QString, type);
        QFETCH(QString, first);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        MainWindow main;
        TfrmServizi *f = nullptr;
        openInMainWindow(main, type, f);
        QVERIFY(f);
        QWidget *field = f->FrameServizio() ? f->FrameServizio()->findChild<QWidget *>(first) : nullptr;
        QVERIFY(field);
        QTRY_VERIFY(field->isVisible());

        // The date edit keeps the focus for three stops, so the focus widget alone can't show any
        // progress; the current section is compared as well. Only the fourth Tab leaves it for
        // BtnCanc.
        const QDateTimeEdit::Section sections[] = {QDateTimeEdit::DaySection, QDateTimeEdit::MonthSection,
                                                   QDateTimeEdit::YearSection};
        // Asks for the focus widget at every press, because each key has to go to wherever the one
        // before has landed.
        auto tab = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); };
        for (QDateTimeEdit::Section s : sections) {
            tab();
            QCOMPARE(QApplication::focusWidget(), f->data_serv);
            QCOMPARE(f->data_serv->currentSection(), s);
        }
        tab();
        QCOMPARE(QApplication::focusWidget(), f->BtnCanc);
        tab();
        QCOMPARE(QApplication::focusWidget(), f->BtnSave);
        tab();
        QWidget *now = QApplication::focusWidget();
        // On failure the message names the widget that really has the focus, and its class, which
        // is what one needs to find an unwanted stop. It also copes with no widget having the
        // focus.
        QVERIFY2(now == field, qPrintable(QString("the focus is on %1 (%2)")
                                              .arg(now ? now->objectName() : QString("nothing"),
                                                   now ? now->metaObject()->className() : "")));
        QTest::keyClicks(now, typed);
        auto *combo = qobject_cast<QComboBox *>(field);
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), shown);
    }

    // The closing summary's button stands beside the kilometres, yet Tab reaches it only after
    // the receipt numbers, as the operator fills them in.
    void summaryButtonAfterTheReceipts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QStringList>("chain");
        QTest::newRow("118") << "118" << QStringList{"KM", "BOLLA", "Btn118"};
        QTest::newRow("medical car") << "AUTOMEDICA" << QStringList{"KM", "BOLLA", "SpeedButton1"};
    }
    void summaryButtonAfterTheReceipts()
    {
        QFETCH(QString, type);
        QFETCH(QStringList, chain);
        MainWindow main;
        TfrmServizi *f = nullptr;
        openInMainWindow(main, type, f);
        QVERIFY(f);
        QWidget *frame = f->FrameServizio();
        // Starts on the first name in the chain, so only the names after it are reached by Tab.
        // For 118 that is KM, one Tab to BOLLA, a second to Btn118. Names are the widgets' object
        // names, and the button's differs between the two frames.
        frame->findChild<QWidget *>(chain.first())->setFocus(Qt::TabFocusReason);
        for (const QString &next : chain.mid(1)) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), next);
        }
    }

    void timesTypedThroughTheMask()
    {
        TfrmServizi *f = newForm();
        QPointer<TfrmServizi> pf = f;
        chooseType(f, "AUTOMEDICA");
        complete(f);
        QLineEdit *part = editorFor(f, "ora_part");
        // Only digits are typed and the mask has to supply the rest. The 1130 below replaces the
        // "10.30" from complete(), so it also shows that typing overrides a value already in the
        // record.
        typeInto(part, "0745");
        QLineEdit *fine = editorFor(f, "ora_fine");
        typeInto(fine, "1130");
        const QString n = num(f);
        f->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        // Anything but digits is removed before comparing, so the test fixes the digits and their
        // order, leading zero included, but not the separator used in the column.
        QCOMPARE(sqlText("SELECT ora_part FROM servizi WHERE num=" + n).remove(QRegularExpression("[^0-9]")), QString("0745"));
        QCOMPARE(sqlText("SELECT ora_fine FROM servizi WHERE num=" + n).remove(QRegularExpression("[^0-9]")), QString("1130"));
        waitGone(pf);
    }

    void typedTextStored_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        const QString r50 = "CADUTA DALLE SCALE CON TRAUMA CRANICO E FRATTURA F";
        // The reason is cut to 30 characters without a message. The first 30 are "CADUTA DALLE
        // SCALE CON TRAUMA" and the blank after it, so the expected text ends in a space that has
        // to survive storing; the 31st character, the C of CRANICO, is the first to be lost.
        QTest::newRow("reason of 31") << "motivo" << r50.left(31) << r50.left(30);
        QTest::newRow("reason of 40") << "motivo" << r50.left(40) << r50.left(30);
        QTest::newRow("reason of 50") << "motivo" << r50 << r50.left(30);
        QTest::newRow("quotes and backslash") << "luogo" << "VIA DELL'ORTO \"5\" \\ SCALA B" << "VIA DELL'ORTO \"5\" \\ SCALA B";
        QTest::newRow("letters outside ASCII") << "luogo_citta" << "FORLÌ – CITTÀ ÈÉ" << "FORLÌ – CITTÀ ÈÉ";
        // Text that looks like SQL must come back unchanged. The row count taken around the save
        // would reveal it if the DELETE inside had been carried out.
        QTest::newRow("statement text") << "luogo" << "X'); DELETE FROM servizi; --" << "X'); DELETE FROM servizi; --";
    }
    void typedTextStored()
    {
        QFETCH(QString, column);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        TfrmServizi *f = newForm();
        QPointer<TfrmServizi> pf = f;
        chooseType(f, "AUTOMEDICA");
        complete(f);
        typeInto(editorFor(f, column), typed);
        const QString n = num(f);
        // Rows from earlier tests are still in the table, so the total is compared as a
        // difference: exactly one more after the click.
        const int before = sqlInt("SELECT COUNT(*) FROM servizi");
        f->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QCOMPARE(sqlText(QString("SELECT %1 FROM servizi WHERE num=%2").arg(column, n)), stored);
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM servizi"), before + 1);
        waitGone(pf);
    }

    void numberingFailureLeavesNoForm()
    {
        // With the table renamed away no number can be taken, which makes the opening itself fail.
        testdb::adminSql(kDb, "RENAME TABLE sequence TO sequence_off;");
        bool aborted = false;
        QString dialogText;
        // Queued before the form is opened, because the error dialog is modal and newForm()
        // doesn't return while it is up. The callback runs from the event loop, waits up to 200
        // times 10 ms, about two seconds, for the dialog, copies its text and closes it. Without
        // the close the test would hang.
        QTimer::singleShot(0, [&] {
            for (int i = 0; i < 200 && !QApplication::activeModalWidget(); ++i)
                QTest::qWait(10);
            if (QWidget *w = QApplication::activeModalWidget()) {
                if (auto *memo = w->findChild<QPlainTextEdit *>("TextLabel"))
                    dialogText = memo->toPlainText();
                w->close();
            }
        });
        try {
            // After the dialog is closed the opening ends with SilentAbort and not with a null
            // form, so the exception has to be caught here for the test to go on.
            newForm();
        } catch (const SilentAbort &) {
            aborted = true;
        }
        // Put back before the first check, since a failed check returns at once and would leave
        // the following tests without a numbering table.
        testdb::adminSql(kDb, "RENAME TABLE sequence_off TO sequence;");
        QVERIFY(aborted);
        // (the dialog's text box shows the line breaks as plain newlines)
        QCOMPARE(dialogText, QString("Impossibile ottenere il numero di scheda.\r\n\r\nprovare a riavviare il programma "
                                     "per vedere se il problema si risolve")
                                 .replace("\r\n", "\n"));
        QVERIFY(TfrmServizi::openForms().isEmpty());
    }

    // Another workstation's session holds the numbering: "Nuova Missione" says at once that the
    // numbering is busy (not that the link broke) and opens nothing; once it is free, it opens.
    void numberingBusyElsewhere()
    {
        // MySQL named locks belong to a session, so a connection of its own is needed to stand for
        // the other workstation. The lock's name contains the database name, and the timeout of 0
        // makes GET_LOCK answer immediately: 1 means that it was obtained.
        auto other = testdb::connect(kDb, "other_workstation");
        QSqlQuery hold(other->db());
        QVERIFY(hold.exec("SELECT GET_LOCK(CONCAT('sirpalo.sequence.', DATABASE()), 0)") && hold.next());
        QCOMPARE(hold.value(0).toInt(), 1);
        // The last number handed out, as the numbering reckons it.
        const QString last = "SELECT GREATEST(IFNULL(MAX(id), 0), (SELECT IFNULL(MAX(num), 0) FROM servizi)) FROM sequence";
        const int given = sqlInt(last);

        MainWindow main;
        main.resize(1024, 768);
        main.show();
        // The watch has to be in place before the action is triggered, because a modal error
        // dialog would stop the test inside trigger(). It should see none: a busy numbering is an
        // ordinary warning.
        const auto dialog = testdb::watchErrorDialog(10000);
        main.acnNewMission->trigger();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].text,
                 QString("Numerazione dei servizi occupata da un'altra postazione: riprovare tra qualche istante."));
        QVERIFY(!*dialog);
        QVERIFY(TfrmServizi::openForms().isEmpty());
        QVERIFY(!reg::frmServizi);
        QVERIFY(!mod->Database->linkLost());
        QCOMPARE(sqlInt(last), given); // no number taken

        // Released through the same query object that took it, as only the owning session can free
        // a named lock.
        QVERIFY(hold.exec("DO RELEASE_LOCK(CONCAT('sirpalo.sequence.', DATABASE()))"));
        messages.clear();
        main.acnNewMission->trigger();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QVERIFY(reg::frmServizi);
        forms.adopt(reg::frmServizi);
        // The refused attempt must not have used up a number: if the last one given was 41, this
        // form gets 42 and not 43.
        QCOMPARE(reg::frmServizi->getNumeroScheda().toInt(), given + 1);
        QVERIFY(!*dialog);
    }
};

// Supplies main() with a QApplication and runs the private slots. Because the Q_OBJECT class is
// defined in a .cpp, its moc output has to be included after it, or its meta-object code would be
// missing when linking.
QTEST_MAIN(TstServizi)
#include "tst_servizi.moc"
