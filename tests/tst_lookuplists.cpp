#include "ServiceFormKit.h"

#include "ui_svrFrame118.h"
#include "ui_untDispoMezzi.h"

#include "frame/UntImpostazioni.h"
#include "register/UntOspedale.h"
#include "register/svrFrame118.h"
#include "registries/untDispoMezzi.h"

using namespace platform;
using reg::TfrmServizi;

namespace {
const QString kDb = QStringLiteral("tst_lookuplists");

QStringList itemsOf(const QComboBox *cb)
{
    QStringList items;
    for (int i = 0; i < cb->count(); ++i)
        items << cb->itemText(i);
    return items;
}

// The rows of a view's model as "column 0|column 1|...", the text shown.
QStringList rowsOf(const QAbstractItemModel *m, int columns)
{
    QStringList rows;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < columns; ++c)
            cells << m->index(r, c).data().toString().trimmed();
        rows << cells.join(u'|');
    }
    return rows;
}

// A statement run by another workstation: a connection of its own.
void elsewhere(const QString &sql) { testdb::connect(kDb, QStringLiteral("ALTRA"))->execute(sql); }

// The lookup rows the tests change, as they start.
const QString kRows = QStringLiteral(
    "DELETE FROM colonnine WHERE colonnina LIKE 'PROVA%' OR colonnina LIKE 'NUOVA%';"
    "DELETE FROM park WHERE cod_auto LIKE 'P%';"
    "DELETE FROM ospedali WHERE ospedale LIKE 'H. PROVA%';"
    "DELETE FROM oraridispo;"
    "INSERT INTO colonnine (colonnina, comune) VALUES ('PROVA VECCHIA', 'BORGO'), ('PROVA ALTRA', 'BORGO');"
    "INSERT INTO park (cod_auto, tipo) VALUES ('P1', 'AMBULANZA'), ('P2', 'AMBULANZA');"
    "INSERT INTO ospedali (ospedale, paese) VALUES ('H. PROVA', 'BORGO (LZ)');"
    "INSERT INTO oraridispo (giorno, mezzo, operativa, posizione, ora_inizio) VALUES "
    "(CURDATE(), 'P1', 1, 'SEDE', '08.00'), (CURDATE(), 'P2', 1, 'SEDE', '08.00');");
} // namespace

// The lists of the service forms, their dialogs, the settings pages and the availability dialog
// against another workstation that changes the lookup tables: each list offers the rows as stored
// when its window opens, and a choice whose row went meanwhile is refused when saved.
class TstLookupLists : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    testdb::MainModule mod;
    testdb::OpenWindows<TfrmServizi> forms;

    using Frame = Ui::TFrame118;

    // A new 118 service form; the frame's widgets.
    std::pair<TfrmServizi *, Frame *> open118() { return kit::openWithFrame<reg::TFrame118>(forms, "118"); }

    // The hospitals the picker of `ui`'s frame offers when opened, as "hospital|town".
    QStringList hospitalsOffered(Frame *ui)
    {
        kit::pick(ui->STATO, "REGOLARE"); // shows the destination and its picker
        QStringList shown;
        kit::whenModal<reg::TFrmOspedali>([&shown](reg::TFrmOspedali *d) {
            shown = rowsOf(d->OspedaleList->model(), 2);
            d->btnNo->click();
        });
        ui->btnOspedaliTo->click();
        return shown;
    }

    // Everything a 118 mission needs to be registered, at the post `post` (none: at the base).
    void fill118(Frame *ui, const QString &vehicle, const QString &post)
    {
        kit::pick(ui->MEZZO, vehicle);
        kit::pick(ui->CENTRALINO, "ROSSI");
        kit::pick(ui->AUTISTA, "BIANCHI");
        kit::pick(ui->TRASP_A, "VERDE");
        kit::pick(ui->STATO, "TRATTATO SUL POSTO");
        kit::typeInto(ui->luogo_citta, "borgo (lz)");
        kit::typeInto(ui->INDIRIZZO, "via prova");
        kit::leave(ui->INDIRIZZO);
        kit::typeInto(ui->MOTIVO, "malore");
        kit::typeInto(ui->KM, "5");
        kit::typeInto(ui->BOLLA, "1");
        if (!post.isEmpty()) {
            ui->POSIZIONE->setCurrentText("DISPONIBILE IN COLONNINA");
            kit::pick(ui->COLONNINA, post);
        }
        ui->sblibero->click(); // F10: the end of the mission
    }

    static QVariant stored(const QString &sql) { return testdb::scalar(kDb, sql); }

private slots:
    void initTestCase() { QVERIFY(kit::openFrameTestModule(mod, kDb)); }
    void init()
    {
        testdb::adminSql(kDb, kRows);
        messages.clear();
        // What the program read before the changes: the lists of a first form (and so the shared
        // posts), as an operator who worked a while before them.
        open118();
        forms.closeAll();
    }
    void cleanup() { kit::closeFrameTestForms(mod, forms); }
    void cleanupTestCase() { kit::closeFrameTestModule(mod); }

    // A post, vehicle or hospital renamed or deleted at another workstation is offered as stored
    // in the next service form (the hospitals also when changed after the form opened: the
    // picker reads them when it opens).
    void nextFormOffersTheListsAsStored_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("formOpenFirst");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("offered");
        QTest::addColumn<QString>("gone");
        QTest::newRow("post renamed") << "UPDATE colonnine SET colonnina = 'NUOVA PIAZZA' WHERE colonnina = 'PROVA VECCHIA'"
                                      << false << "COLONNINA" << "NUOVA PIAZZA - BORGO" << "PROVA VECCHIA - BORGO";
        QTest::newRow("post's town changed") << "UPDATE colonnine SET comune = 'CASTELLO' WHERE colonnina = 'PROVA VECCHIA'"
                                             << false << "COLONNINA" << "PROVA VECCHIA - CASTELLO"
                                             << "PROVA VECCHIA - BORGO";
        QTest::newRow("post deleted") << "DELETE FROM colonnine WHERE colonnina = 'PROVA VECCHIA'" << false << "COLONNINA"
                                      << "PROVA ALTRA - BORGO" << "PROVA VECCHIA - BORGO";
        QTest::newRow("vehicle renamed") << "UPDATE park SET cod_auto = 'P9' WHERE cod_auto = 'P1'" << false << "MEZZO"
                                         << "P9" << "P1";
        QTest::newRow("vehicle deleted") << "DELETE FROM park WHERE cod_auto = 'P1'" << false << "MEZZO" << "P2" << "P1";
        QTest::newRow("hospital's town changed")
            << "UPDATE ospedali SET paese = 'CASTELLO (LZ)' WHERE ospedale = 'H. PROVA'" << true << "hospitals"
            << "H. PROVA|CASTELLO (LZ)" << "H. PROVA|BORGO (LZ)";
        QTest::newRow("hospital renamed") << "UPDATE ospedali SET ospedale = 'H. PROVA NUOVO' WHERE ospedale = 'H. PROVA'"
                                          << true << "hospitals" << "H. PROVA NUOVO|BORGO (LZ)" << "H. PROVA|BORGO (LZ)";
        QTest::newRow("hospital deleted") << "DELETE FROM ospedali WHERE ospedale = 'H. PROVA'" << true << "hospitals"
                                          << "H. CIVILE SAN GIORGIO|VALDORNA (LZ)" << "H. PROVA|BORGO (LZ)";
    }
    void nextFormOffersTheListsAsStored()
    {
        QFETCH(QString, change);
        QFETCH(bool, formOpenFirst);
        QFETCH(QString, list);
        QFETCH(QString, offered);
        QFETCH(QString, gone);
        Frame *ui = nullptr;
        if (formOpenFirst)
            ui = open118().second;
        elsewhere(change);
        if (!formOpenFirst)
            ui = open118().second;
        QVERIFY(ui);
        QStringList shown;
        if (list == "hospitals") {
            shown = hospitalsOffered(ui);
        } else {
            ui->POSIZIONE->setCurrentText("DISPONIBILE IN COLONNINA");
            shown = itemsOf(list == "MEZZO" ? ui->MEZZO : ui->COLONNINA);
        }
        QVERIFY2(shown.contains(offered), qPrintable(shown.join(", ")));
        QVERIFY2(!shown.contains(gone), qPrintable(shown.join(", ")));
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
    }

    // A post or vehicle chosen in a form and then renamed or deleted at another workstation is
    // not stored: "Registra" names the field, nothing is written, the form stays as typed, and
    // its lists offer the rows as stored, from which the operator chooses again and registers.
    void staleChoiceRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("post");  // chosen at first (none: the vehicle stays at the base)
        QTest::addColumn<QString>("field"); // named by the refusal
        QTest::addColumn<QString>("value"); // the value refused
        QTest::addColumn<QString>("again"); // chosen again in the field's list
        QTest::newRow("post renamed") << "UPDATE colonnine SET colonnina = 'NUOVA PIAZZA' WHERE colonnina = 'PROVA VECCHIA'"
                                      << "PROVA VECCHIA" << "Colonnina" << "PROVA VECCHIA" << "NUOVA PIAZZA";
        QTest::newRow("post deleted") << "DELETE FROM colonnine WHERE colonnina = 'PROVA VECCHIA'" << "PROVA VECCHIA"
                                      << "Colonnina" << "PROVA VECCHIA" << "PROVA ALTRA";
        QTest::newRow("vehicle renamed") << "UPDATE park SET cod_auto = 'P9' WHERE cod_auto = 'P2'" << ""
                                         << "Automezzo" << "P2" << "P9";
        QTest::newRow("vehicle deleted") << "DELETE FROM park WHERE cod_auto = 'P2'" << "" << "Automezzo" << "P2" << "P1";
    }
    void staleChoiceRefused()
    {
        QFETCH(QString, change);
        QFETCH(QString, post);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, again);
        auto [f, ui] = open118();
        QVERIFY(ui);
        QPointer<TfrmServizi> form = f;
        const int num = f->getNumeroScheda().toInt();
        fill118(ui, post.isEmpty() ? "P2" : "P1", post);
        elsewhere(change);

        f->BtnSave->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("\"" + value + "\" scelto in \"" + field + "\""), qPrintable(messages[0].text));
        QVERIFY(messages[0].text.contains("premere \"Registra\""));
        QCOMPARE(stored(QString("SELECT COUNT(*) FROM servizi WHERE num = %1").arg(num)).toInt(), 0);
        QCOMPARE(stored("SELECT posizione FROM oraridispo WHERE mezzo = 'P1'").toString(), QString("SEDE"));
        QVERIFY(form); // still open, as typed
        QCOMPARE(kit::col(f, "motivo").toString(), QString("MALORE"));
        QCOMPARE(kit::col(f, "autista").toString(), QString("BIANCHI"));
        // The list of the field refused offers the rows as stored now.
        QComboBox *list = post.isEmpty() ? ui->MEZZO : ui->COLONNINA;
        const QStringList offered = itemsOf(list);
        QVERIFY2(!offered.contains(value) && !offered.contains(value + " - BORGO"), qPrintable(offered.join(", ")));

        messages.clear();
        kit::pick(list, again);
        kit::registerService(f, messages);
        if (post.isEmpty()) {
            QCOMPARE(stored(QString("SELECT mezzo FROM servizi WHERE num = %1").arg(num)).toString(), again);
        } else {
            QCOMPARE(stored(QString("SELECT mezzo FROM servizi WHERE num = %1").arg(num)).toString(), QString("P1"));
            QCOMPARE(stored("SELECT posizione FROM oraridispo WHERE mezzo = 'P1'").toString(), again);
        }
    }

    // The hospital picker does not hand over a hospital changed since it opened: it names the
    // field, stays open with the hospitals as stored, and the one chosen again is taken.
    void pickerRefusesAHospitalChangedMeanwhile()
    {
        auto [f, ui] = open118();
        QVERIFY(ui);
        kit::pick(ui->STATO, "REGOLARE");
        bool stayed = false;
        QStringList after;
        kit::whenModal<reg::TFrmOspedali>([&](reg::TFrmOspedali *d) {
            kit::pick(d->OspedaleList, "H. PROVA");
            elsewhere("UPDATE ospedali SET paese = 'CASTELLO (LZ)' WHERE ospedale = 'H. PROVA'");
            d->btnSi->click();
            stayed = d->isVisible();
            after = rowsOf(d->OspedaleList->model(), 2);
            kit::pick(d->OspedaleList, "H. PROVA");
            d->btnSi->click();
        });
        ui->btnOspedaliTo->click();
        QVERIFY(stayed);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("\"H. PROVA\" scelto in \"Ospedale\""), qPrintable(messages[0].text));
        QVERIFY2(after.contains("H. PROVA|CASTELLO (LZ)"), qPrintable(after.join(", ")));
        QCOMPARE(kit::col(f, "destinaz").toString(), QString("H. PROVA"));
        QCOMPARE(kit::col(f, "destinaz_citta").toString(), QString("CASTELLO (LZ)"));
    }

    // The availability dialog offers the vehicles as stored when it opens and does not store a
    // period for a vehicle deleted after it was chosen.
    void availabilityRefusesAVehicleGoneMeanwhile()
    {
        auto dlg = std::make_unique<registries::TfrmDispoMezzi>();
        registries::frmDispoMezzi = dlg.get();
        struct Clear {
            ~Clear() { registries::frmDispoMezzi = nullptr; }
        } clear;
        elsewhere("UPDATE park SET cod_auto = 'P9' WHERE cod_auto = 'P2'");
        dlg->show();
        QStringList offered = itemsOf(dlg->ui->MEZZO);
        QVERIFY2(offered.contains("P9 - AMBULANZA") && !offered.contains("P2 - AMBULANZA"), qPrintable(offered.join(", ")));

        const int periods = stored("SELECT COUNT(*) FROM oraridispo").toInt();
        dlg->acnNew->trigger();
        kit::pick(dlg->ui->MEZZO, "P9");
        elsewhere("DELETE FROM park WHERE cod_auto = 'P9'");
        dlg->acnSave->trigger();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("\"P9\" scelto in \"Mezzo\""), qPrintable(messages[0].text));
        QVERIFY(messages[0].text.contains("premere \"Salva\""));
        QCOMPARE(stored("SELECT COUNT(*) FROM oraridispo").toInt(), periods);
        QVERIFY(dlg->acnSave->isEnabled()); // the period still pending, as typed
        offered = itemsOf(dlg->ui->MEZZO);
        QVERIFY2(!offered.join(',').contains("P9"), qPrintable(offered.join(", ")));

        messages.clear();
        kit::pick(dlg->ui->MEZZO, "P1");
        dlg->acnSave->trigger();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QCOMPARE(stored("SELECT COUNT(*) FROM oraridispo").toInt(), periods + 1);
        QCOMPARE(stored("SELECT mezzo FROM oraridispo ORDER BY id DESC LIMIT 1").toString(), QString("P1"));
    }

    // The settings pages show the posts, hospitals and vehicles as stored when the dialog opens,
    // not as the program read them at start-up.
    void settingsPagesShowTheTablesAsStored()
    {
        auto openSettings = [] {
            auto dlg = std::make_unique<frame::TfrmImpostazioni>();
            dlg->show(); // without the password (no prompt here) the pages of the tables are still usable
            return dlg;
        };
        openSettings()->reject();
        elsewhere("UPDATE ospedali SET paese = 'CASTELLO (LZ)' WHERE ospedale = 'H. PROVA'");
        elsewhere("UPDATE colonnine SET colonnina = 'NUOVA PIAZZA' WHERE colonnina = 'PROVA VECCHIA'");
        elsewhere("DELETE FROM park WHERE cod_auto = 'P1'");
        auto dlg = openSettings();
        const QStringList hospitals = rowsOf(testdb::childOf<QTableView>(dlg.get(), "gridOspedali")->model(), 2);
        const QStringList posts = rowsOf(testdb::childOf<QTableView>(dlg.get(), "gridColonnine")->model(), 2);
        const QStringList vehicles = rowsOf(testdb::childOf<QTableView>(dlg.get(), "gridAutoparco")->model(), 1);
        QVERIFY2(hospitals.contains("H. PROVA|CASTELLO (LZ)"), qPrintable(hospitals.join(", ")));
        QVERIFY(!hospitals.contains("H. PROVA|BORGO (LZ)"));
        QVERIFY2(posts.contains("NUOVA PIAZZA|BORGO"), qPrintable(posts.join(", ")));
        QVERIFY(!posts.contains("PROVA VECCHIA|BORGO"));
        QVERIFY(vehicles.contains("P2"));
        QVERIFY(!vehicles.contains("P1"));
        dlg->reject();
    }
};

QTEST_MAIN(TstLookupLists)
#include "tst_lookuplists.moc"
