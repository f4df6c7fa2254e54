// The bound edits of the forms that are bound before their data opens (availability, staff,
// members, templates, the settings' prices and lookup grids), typed into as the operator does:
// in edit and insert state every edit the operator may type into takes the text; a value its
// column refuses keeps the row pending with the operator's text and stores nothing of it.
#include "TestDb.h"

#include "ui_untDispoMezzi.h"

#include "frame/UntImpostazioni.h"
#include "frame/UntPassword.h"
#include "frame/dmMod.h"
#include "platform/DataSource.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "registries/UntGestionePersonale.h"
#include "registries/UntModelli.h"
#include "registries/UntSoci.h"
#include "registries/untDispoMezzi.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_boundedits");
const QString kAdmin = QStringLiteral("amministra");

QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }

// Brings the pages that hold `w` to the front, as the operator clicks their tabs.
void reveal(QWidget *w)
{
    for (QWidget *p = w->parentWidget(); p; p = p->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(p))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(w) && tabs->currentIndex() != i)
                    tabs->setCurrentIndex(i);
}

// Replaces the text of an edit by typing `keys` into it.
void typeKeys(QWidget *edit, const QString &keys)
{
    reveal(edit);
    edit->setFocus();
    if (auto *le = qobject_cast<QLineEdit *>(edit)) {
        le->selectAll();
        QTest::keyClick(le, Qt::Key_Delete);
        QTest::keyClick(le, Qt::Key_Home);
    } else {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(edit, Qt::Key_Delete);
    }
    QTest::keyClicks(edit, keys);
}

// Types `text` into cell (row, col) of a grid: the first key opens the cell's editor.
void typeCell(QTableView *grid, int row, int col, const QString &text, bool enter = true)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, col));
    QTest::keyClicks(grid, text.left(1));
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid);
    QTest::keyClicks(editor, text.mid(1));
    if (enter) {
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(QApplication::focusWidget() == grid); // the editor commits and closes from the event loop
    }
}

// The column an edit is bound to, through the data sources of the main data module or `form`.
Field *boundField(QWidget *edit, QObject *form)
{
    const QString source = edit->property("dataSource").toString();
    auto *ds = frame::ModServ->findChild<DataSource *>(source);
    if (!ds)
        ds = form->findChild<DataSource *>(source);
    return ds && ds->dataset() ? ds->dataset()->findField(edit->property("dataField").toString()) : nullptr;
}

// The bound single- and multi-line edits of `form` that the operator can reach now.
QStringList enabledBoundEdits(QWidget *form)
{
    QStringList names;
    for (QWidget *w : form->findChildren<QWidget *>())
        if ((qobject_cast<QLineEdit *>(w) || qobject_cast<QPlainTextEdit *>(w))
            && !w->property("dataSource").toString().isEmpty() && w->isEnabled())
            names << w->objectName();
    names.sort();
    return names;
}

// What the operator types into an edit of that column, and the column's value then, as text.
std::pair<QString, QString> sample(const Field *f, const QWidget *edit)
{
    switch (f->type()) {
    case FieldType::Date:
        return {"01022020", "01/02/2020"}; // through the mask "!99/99/0000"
    case FieldType::Integer:
    case FieldType::SmallInt:
        return {"12", "12"};
    case FieldType::Float:
        return {"1,5", "1,5"};
    default:
        if (!edit->property("editMask").toString().isEmpty())
            return {"1030", "10.30"}; // a time, through "!90:00"
        return {"AB", "AB"};
    }
}
} // namespace

class TstBoundEdits : public QObject {
    Q_OBJECT
    MsgButton answer = mbYes;
    testdb::MessageRecorder messages{[this](const MsgRequest &r) { return (r.buttons & mbYes) ? answer : mbOK; }};
    testdb::MainModule mod;
    registries::TfrmDispoMezzi *dispo = nullptr;
    registries::TFrmInsertVol *staff = nullptr;
    registries::TFrmModelli *modelli = nullptr;
    std::unique_ptr<registries::TFrmSoci> soci;
    std::unique_ptr<frame::TfrmImpostazioni> settings;

    void openSettings()
    {
        testdb::whenModal<frame::TFrmPassword>([](frame::TFrmPassword *p) {
            p->edPassword->setText(kAdmin);
            p->btnOk->click();
        });
        settings->show();
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
    QWidget *form(const QString &name) const
    {
        if (name == "dispo")
            return dispo;
        if (name == "staff")
            return staff;
        if (name == "soci")
            return soci.get();
        if (name == "modelli")
            return modelli;
        return settings.get();
    }
    registries::RegistryForm *registry(const QString &name) const
    {
        return qobject_cast<registries::RegistryForm *>(form(name));
    }
    // Makes `w` the active window, as the operator's click on it does: leaving an edit then
    // takes its focus away.
    void activate(QWidget *w)
    {
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    bool messageSays(const QString &text) const
    {
        for (const MsgRequest &m : messages)
            if (m.text.contains(text))
                return true;
        return false;
    }

private slots:
    // Every form is made, and so bound, while the module's data is still closed.
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        testdb::adminSql(kDb, QString("UPDATE password SET password = MD5('%1') WHERE app = 'ADMIN';"
                                      "INSERT INTO oraridispo (giorno, mezzo, convenzione, operativa, posizione, "
                                      "ora_inizio) VALUES (CURDATE(), 'AMB1', 'H24', 1, 'SEDE', '07.00');"
                                      "INSERT INTO gestvol (cognome, grado, sesso, servizio, aspett, dimiss) "
                                      "VALUES ('ROSSI', 'SO', 'M', 1, 0, 0);"
                                      "INSERT INTO soci (TESSERA, NOMINATIVO, INDIRIZZO, CITTA, PROV, "
                                      "LUOGO_DI_NASCITA, DATA_DI_NASCITA, TELEFONO, TRATTAMENTO_DATI) VALUES (5, "
                                      "'BIANCHI', 'VIA ROMA 1', 'LORMEZZO', 'LZ', 'LORMEZZO', '1970-01-01', '0555', 1);"
                                      "INSERT INTO modelli (identificativo) VALUES ('DIALISI');")
                                  .arg(kAdmin));
        QVERIFY(mod.open(kDb, "[FEED]\nFEEDRSS=False\n"));
        frame::FrmPassword = new frame::TFrmPassword;
        dispo = new registries::TfrmDispoMezzi;
        staff = new registries::TFrmInsertVol;
        modelli = new registries::TFrmModelli;
        soci = std::make_unique<registries::TFrmSoci>();
        settings = std::make_unique<frame::TfrmImpostazioni>(nullptr);
        mod->OpenDatasets();
        for (QWidget *w : {static_cast<QWidget *>(staff), static_cast<QWidget *>(modelli),
                           static_cast<QWidget *>(soci.get())}) {
            w->resize(1024, 700);
            w->show();
        }
        openSettings();
    }

    void cleanupTestCase()
    {
        settings.reset();
        soci.reset();
        delete modelli;
        delete staff;
        delete dispo;
        delete frame::FrmPassword;
        frame::FrmPassword = nullptr;
        mod->CloseDatasets();
        mod.reset();
    }

    void init()
    {
        messages.clear();
        answer = mbYes;
    }

    // In insert and in edit state each edit the form offers takes what is typed into it.
    void everyEditTakesTypedText_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<QStringList>("edits");
        const QStringList dispoEdits{"ora_fine", "ora_inizio"};
        const QStringList staffEdits{"ABITAZIONE", "CF",      "CI",          "COGNOME",   "DBEdit1",
                                     "DBEdit3",    "DBEdit4", "DBMemo1",     "NATOA",     "NATOIL",
                                     "PROFESSIONE", "RESIDENZA", "dae",      "tessera"};
        const QStringList sociEdits{"CAP",    "CF",         "CITTA",       "DATA_TESSERAMENTO", "INDIRIZZO",
                                    "NATOA",  "NATOIL",     "NOMINATIVO",  "PROFESSIONE",       "PROVINCIA",
                                    "TELEFONO", "TESSERA",  "ZONA"};
        const QStringList modelliEdits{"CAP",   "DESTINAZ",    "DESTINAZ_CITTA", "IDENTIFICATIVO", "INDIRIZZO",
                                       "LUOGO", "LUOGO_CITTA", "MOTIVO",         "NOMEECOGNOME",   "PAESE",
                                       "costo", "km",          "ora_fine",       "ora_serv"};
        const QStringList priceEdits{"COSTO_ACCOMP", "COSTO_FERMO", "COSTO_FISSO", "COSTO_KM", "COSTO_SECONDO",
                                     "SCONTO_SOCI"};
        QTest::newRow("availability Nuovo") << "dispo" << true << dispoEdits;
        QTest::newRow("availability Modifica") << "dispo" << false << dispoEdits;
        QTest::newRow("staff Nuovo") << "staff" << true << staffEdits;
        QTest::newRow("staff Modifica") << "staff" << false << staffEdits;
        QTest::newRow("members Nuovo") << "soci" << true << sociEdits;
        QTest::newRow("members Modifica") << "soci" << false << sociEdits;
        QTest::newRow("templates Nuovo") << "modelli" << true << modelliEdits;
        QTest::newRow("templates Modifica") << "modelli" << false << modelliEdits;
        QTest::newRow("prices Modifica") << "settings" << false << priceEdits;
    }
    void everyEditTakesTypedText()
    {
        QFETCH(QString, form);
        QFETCH(bool, insert);
        QFETCH(QStringList, edits);
        QWidget *w = this->form(form);
        activate(w); // the availability dialog is modal: shown only while it is used
        if (form == "dispo") {
            (insert ? dispo->acnNew : dispo->acnModify)->trigger();
            if (insert) {
                // A new period needs its vehicle to be stored.
                QComboBox *vehicle = dispo->ui->MEZZO;
                const int i = vehicle->findText("AMB1", Qt::MatchStartsWith);
                QVERIFY(i >= 0);
                vehicle->setCurrentIndex(i);
                emit vehicle->activated(i);
            }
            // The end time is offered once the period is ended.
            reveal(dispo->ui->rdiFine);
            if (!dispo->ui->rdiFine->isChecked())
                dispo->ui->rdiFine->click();
        } else if (form == "settings") {
            settings->PageControl1->setCurrentWidget(settings->findChild<QWidget *>("Prezzi"));
            settings->CostoEdit->click();
        } else {
            (insert ? registry(form)->sbNew : registry(form)->sbEdit)->click();
        }
        QCOMPARE(enabledBoundEdits(w), edits);
        for (const QString &name : edits) {
            auto *edit = w->findChild<QWidget *>(name);
            Field *f = boundField(edit, this->form(form));
            QVERIFY2(f, qPrintable(name));
            auto *le = qobject_cast<QLineEdit *>(edit);
            auto *pe = qobject_cast<QPlainTextEdit *>(edit);
            QVERIFY2(le ? !le->isReadOnly() : !pe->isReadOnly(), qPrintable(name + " is read-only"));
            const auto [keys, value] = sample(f, edit);
            typeKeys(edit, keys);
            QVERIFY2(f->asString() == value, qPrintable(name + ": " + f->asString()));
        }
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));

        if (form == "dispo") {
            // The typed times are what is stored.
            typeKeys(dispo->ui->ora_inizio, "0815");
            typeKeys(dispo->ui->ora_fine, "1145");
            dispo->acnSave->trigger();
            QVERIFY(!dispo->pending());
            QCOMPARE(scalar("SELECT CONCAT(ora_inizio, '-', ora_fine) FROM oraridispo WHERE ora_inizio <> '07.00'")
                         .toString(),
                     QString("08.15-11.45"));
            testdb::adminSql(kDb, "DELETE FROM oraridispo WHERE ora_inizio <> '07.00';"
                                  "UPDATE oraridispo SET ora_fine = NULL, operativa = 1, posizione = 'SEDE';");
            dispo->hide();
        } else if (form == "settings") {
            settings->CostoAnnulla->click();
        } else {
            registry(form)->sbundo->click();
            QVERIFY(!registry(form)->table()->isEditing());
        }
    }

    // A number or a date that its column refuses: Salva says so and stores nothing; the text
    // stays in the edit, and the member is stored once it is corrected.
    void membersRefusedValue_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("good");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("stored");
        QTest::newRow("card number too large") << "TESSERA" << "99999999999" << "99" << "TESSERA" << "99";
        QTest::newRow("postcode too large") << "CAP" << "99999999999" << "55100" << "CAP" << "55100";
        QTest::newRow("zone too small") << "ZONA" << "-2147483649" << "-3" << "ZONA" << "-3";
        QTest::newRow("zone not a number") << "ZONA" << "3A" << "3" << "ZONA" << "3";
        QTest::newRow("date half typed") << "DATA_TESSERAMENTO" << "0102" << "01022020" << "DATA_TESSERAMENTO"
                                         << "2020-02-01";
    }
    void membersRefusedValue()
    {
        QFETCH(QString, edit);
        QFETCH(QString, bad);
        QFETCH(QString, good);
        QFETCH(QString, column);
        QFETCH(QString, stored);
        const QString name = "SOCIO " + QString(QTest::currentDataTag()).toUpper();
        activate(soci.get());
        soci->sbNew->click();
        for (const auto &[e, text] : std::initializer_list<std::pair<const char *, QString>>{
                 {"NOMINATIVO", name}, {"INDIRIZZO", "VIA DEI MILLE 3"}, {"CITTA", "LORMEZZO"}, {"PROVINCIA", "LZ"},
                 {"TELEFONO", "0555 123"}, {"NATOA", "VALDORNA"}, {"NATOIL", "02031980"}})
            typeKeys(soci->findChild<QLineEdit *>(e), text);
        auto *le = soci->findChild<QLineEdit *>(edit);
        typeKeys(le, bad);
        const QString typed = le->text();
        QTest::keyClick(le, Qt::Key_Tab); // leaving it: the refusal is told, the edit keeps the focus
        messages.clear();
        soci->sbsave->click();
        QVERIFY2(messageSays("non è un valore valido"), messages.isEmpty() ? "none" : qPrintable(messages[0].text));
        QCOMPARE(le->text(), typed);
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci WHERE NOMINATIVO = '%1'").arg(name)).toInt(), 0);
        QCOMPARE(mod->TblSoci->state(), DsState::Insert);
        QVERIFY(soci->acnSave->isEnabled() && le->isEnabled());

        messages.clear();
        typeKeys(le, good);
        soci->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT %1 FROM soci WHERE NOMINATIVO = '%2'").arg(column, name)).toString(), stored);
    }

    // A number typed into a grid's cell is read as in an edit: "1.500" is refused, not 1500.
    void renewalRefusedFee()
    {
        activate(soci.get());
        QVERIFY(mod->TblSoci->locate("NOMINATIVO", "BIANCHI"));
        const int id = mod->TblSoci->value("ID_SOCIO").toInt();
        soci->LoadMemberDetails(id);
        soci->sbEdit->click();
        soci->PageDettagli->setCurrentWidget(soci->findChild<QWidget *>("TabRinnovi"));
        soci->btnAddRinnovo->click();
        const int row = soci->qryRinnovi->currentIndex();
        typeCell(soci->RinnList, row, 1, "2026");
        typeCell(soci->RinnList, row, 2, "1.500");
        QVERIFY(messageSays("'1.500' non è un valore valido"));
        QCOMPARE(soci->RinnList->model()->index(row, 2).data().toString(), QString("1.500"));
        messages.clear();
        soci->sbsave->click();
        QVERIFY(messageSays("'1.500' non è un valore valido"));
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM soci_rinnovi WHERE ID_SOCIO = %1").arg(id)).toInt(), 0);
        QVERIFY(soci->qryRinnovi->isEditing());
        QCOMPARE(mod->TblSoci->state(), DsState::Edit); // the member too: Salva is offered again
        QVERIFY(soci->acnSave->isEnabled() && soci->RinnList->isEnabled());

        messages.clear();
        typeCell(soci->RinnList, row, 2, "25,5");
        soci->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        const QString renewal = QString("SELECT CONCAT(ANNO, '|', QUOTA) FROM soci_rinnovi WHERE ID_SOCIO = %1");
        QCOMPARE(scalar(renewal.arg(id)).toString(), QString("2026|25.5"));
    }

    void staffRefusedNumber()
    {
        activate(staff);
        staff->sbNew->click();
        typeKeys(staff->findChild<QLineEdit *>("COGNOME"), "VERDI");
        auto *grado = staff->findChild<QComboBox *>("cxbGrado");
        testdb::choose(grado, grado->itemText(0));
        auto *tessera = staff->findChild<QLineEdit *>("tessera");
        typeKeys(tessera, "99999999999");
        messages.clear();
        staff->sbsave->click();
        QVERIFY(messageSays("'99999999999' non è un valore valido"));
        QCOMPARE(tessera->text(), QString("99999999999"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol WHERE cognome = 'VERDI'").toInt(), 0);
        QCOMPARE(mod->TblGestVol->state(), DsState::Insert);
        // Annulla drops the row, its text with it.
        staff->sbundo->click();
        QCOMPARE(tessera->text(), mod->TblGestVol->fieldByName("tessera")->displayText());
        QCOMPARE(scalar("SELECT COUNT(*) FROM gestvol WHERE cognome = 'VERDI'").toInt(), 0);
    }

    // A date typed into a new vehicle's cell that the column refuses: the cell keeps the text, the
    // page stays in edit and nothing is stored until the date is corrected. With the cell's editor
    // still open at Salva the refusal is told once.
    void vehicleRefusedDate_data()
    {
        QTest::addColumn<bool>("enter");
        QTest::newRow("cell left with Enter") << true;
        QTest::newRow("cell still open at Salva") << false;
    }
    void vehicleRefusedDate()
    {
        QFETCH(bool, enter);
        const QString code = enter ? "AMB8" : "AMB9";
        activate(settings.get());
        settings->PageControl1->setCurrentWidget(settings->findChild<QWidget *>("Autoparco"));
        auto *grid = settings->findChild<QTableView *>("gridAutoparco");
        auto *save = settings->findChild<QToolButton *>("SaveAuto");
        settings->findChild<QToolButton *>("addAuto")->click();
        const int row = mod->TblPark->currentIndex();
        const int dateCol = grid->model()->columnCount() - 1; // "Immatricolazione"
        typeCell(grid, row, 0, code);
        typeCell(grid, row, 1, "AMBULANZA"); // the columns a vehicle requires
        typeCell(grid, row, 2, "FURGONE");
        typeCell(grid, row, dateCol, "01022024", enter);
        messages.clear();
        save->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("'01022024' non è un valore valido"), qPrintable(messages[0].text));
        QCOMPARE(grid->model()->index(row, dateCol).data().toString(), QString("01022024"));
        QVERIFY(save->isEnabled() && grid->editTriggers() != QAbstractItemView::NoEditTriggers);
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM park WHERE cod_auto = '%1'").arg(code)).toInt(), 0);

        messages.clear();
        typeCell(grid, row, dateCol, "01/02/2024");
        save->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT immatric FROM park WHERE cod_auto = '%1'").arg(code)).toDate(),
                 QDate(2024, 2, 1));
    }

    void priceRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("beyond a double") << "1E400"; // the edit types capitals
        QTest::newRow("thousands separator") << "1.500";
    }
    void priceRefused()
    {
        QFETCH(QString, typed);
        activate(settings.get());
        settings->PageControl1->setCurrentWidget(settings->findChild<QWidget *>("Prezzi"));
        const QVariant before = scalar("SELECT costo_km FROM costo WHERE cod = 1");
        settings->CostoEdit->click();
        auto *km = settings->findChild<QLineEdit *>("COSTO_KM");
        typeKeys(km, typed);
        messages.clear();
        settings->CostoSalva->click();
        QVERIFY2(messageSays(QString("'%1' non è un valore valido").arg(typed)),
                 qPrintable(km->text() + "|" + (messages.isEmpty() ? "" : messages[0].text)));
        QCOMPARE(km->text(), typed);
        QVERIFY(mod->TblCosto->isEditing() && settings->CostoSalva->isEnabled() && km->isEnabled());
        QCOMPARE(scalar("SELECT costo_km FROM costo WHERE cod = 1"), before);
        settings->CostoAnnulla->click();
        QCOMPARE(scalar("SELECT costo_km FROM costo WHERE cod = 1"), before);
        QVERIFY(!km->isEnabled());
    }

    // A refused value as the operator sees it: in a vehicle's cell and in a member's edit.
    void look()
    {
        const QString dir = qEnvironmentVariable("SIRPALO_PNG_DIR");
        if (dir.isEmpty())
            return;
        activate(settings.get());
        settings->resize(1024, 768);
        settings->PageControl1->setCurrentWidget(settings->findChild<QWidget *>("Autoparco"));
        auto *grid = settings->findChild<QTableView *>("gridAutoparco");
        settings->findChild<QToolButton *>("addAuto")->click();
        const int row = mod->TblPark->currentIndex();
        typeCell(grid, row, 0, "AMB7");
        typeCell(grid, row, grid->model()->columnCount() - 1, "01022024");
        settings->findChild<QToolButton *>("SaveAuto")->click();
        settings->grab().save(dir + "/refused_vehicle.png");
        settings->findChild<QToolButton *>("annAuto")->click();

        activate(soci.get());
        soci->resize(1024, 768);
        soci->sbNew->click();
        typeKeys(soci->findChild<QLineEdit *>("TESSERA"), "99999999999");
        soci->sbsave->click();
        soci->grab().save(dir + "/refused_member.png");
        soci->sbundo->click();
    }
};

QTEST_MAIN(TstBoundEdits)
#include "tst_boundedits.moc"
