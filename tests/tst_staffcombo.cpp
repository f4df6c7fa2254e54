#include "ServiceFormKit.h"

#include "ui_svrFrame118.h"
#include "ui_svrFrameStaziona.h"
#include "ui_svrFrameTrasportoAmbu.h"

#include "register/UntAnnulla.h"
#include "register/svrFrame118.h"
#include "register/svrFrameStaziona.h"
#include "register/svrFrameTrasportoAmbu.h"
#include "registries/UntGestionePersonale.h"

#include "frame/dmMod.h"
#include "platform/Dataset.h"

#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>

using namespace platform;
using reg::TfrmServizi;

namespace {
const QString kDb = QStringLiteral("tst_staffcombo");

// The staff lookups of each frame, by the type that shows it.
const std::pair<const char *, QStringList> kCrewLookups[] = {
    {"118", {"CS", "AUTISTA", "MILITE", "MILITE2", "CENTRALINO"}},
    {"STAZIONAMENTO", {"CS", "AUTISTA", "MILITE", "MILITE2", "CENTRALINO"}},
    {"TRASPORTO", {"AUTISTA", "MILITE", "CENTRALINO"}},
    {"AUTOMEDICA", {"CS", "AUTISTA", "MILITE", "MILITE2", "CENTRALINO"}},
    {"TRASPORTO AMBULANZA", {"CS", "AUTISTA", "MILITE", "MILITE2", "CENTRALINO"}},
    {"TRASPORTO DISABILI", {"AUTISTA", "MILITE", "CENTRALINO"}},
    {"GUARDIA MEDICA", {"AUTISTA", "MILITE2", "CENTRALINO"}},
};

QStringList itemsOf(const QComboBox *cb)
{
    QStringList items;
    for (int i = 0; i < cb->count(); ++i)
        items << cb->itemText(i);
    return items;
}

// The operator types `text` into the lookup, which has the focus.
void typeIntoLookup(QComboBox *cb, const QString &text)
{
    cb->setFocus();
    QTest::keyClicks(cb, text);
}

// What the box shows the operator: its current item, or with none what it shows in its place.
QString shownText(const QComboBox *cb)
{
    if (cb->currentIndex() >= 0 || cb->isEditable())
        return cb->currentText();
    return cb->placeholderText();
}

// The person another workstation changes, as the row was before (SQL run first) and the change.
void otherWorkstationChanges()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("offered");
    const QString active = "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI ELSA', 0, 0);";
    QTest::newRow("added") << "" << "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI ELSA', 0, 0)" << true;
    QTest::newRow("dismissed") << active << "UPDATE gestvol SET dimiss = 1 WHERE cognome = 'MORI ELSA'" << false;
    QTest::newRow("put on leave") << active << "UPDATE gestvol SET aspett = 1 WHERE cognome = 'MORI ELSA'" << false;
    QTest::newRow("back from leave") << "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI ELSA', 0, 1);"
                                     << "UPDATE gestvol SET aspett = 0 WHERE cognome = 'MORI ELSA'" << true;
    QTest::newRow("deleted") << active << "DELETE FROM gestvol WHERE cognome = 'MORI ELSA'" << false;
    QTest::newRow("renamed") << "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI ELISA', 0, 0);"
                             << "UPDATE gestvol SET cognome = 'MORI ELSA' WHERE cognome = 'MORI ELISA'" << true;
}
} // namespace

// The staff lookups of the service forms and of the cancellation dialog: the active staff in
// surname order from one list shared by every form, typing picks and stores as before, and the
// staff registry's changes reach the forms.
class TstStaffCombo : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    testdb::MainModule mod;
    testdb::OpenWindows<TfrmServizi> forms;

    // The active staff list the service forms share, as "id:name" in its order ("<null>" for no
    // name), and the same as the server orders the active staff now.
    static QStringList sharedStaff()
    {
        const platform::Query *list = frame::ModServ->qryVolActive;
        const int id = list->fieldByName("id")->index(), name = list->fieldByName("cognome")->index();
        QStringList out;
        for (int r = 0; r < list->loadedCount(); ++r) {
            const QVariant n = list->loadedValue(r, name);
            out << list->loadedValue(r, id).toString() + ':' + (n.isNull() ? QString("<null>") : n.toString());
        }
        return out;
    }
    static QStringList storedStaff()
    {
        return testdb::adminSql(kDb, "SELECT CONCAT(id, ':', IFNULL(cognome, '<null>')) FROM gestvol "
                                     "WHERE dimiss=0 AND aspett=0 ORDER BY cognome, id;")
            .split(u'\n', Qt::SkipEmptyParts);
    }
    // The names a crew lookup shows for the stored active staff, in their order.
    static QStringList storedNames()
    {
        QStringList names;
        for (const QString &person : storedStaff()) {
            const QString name = person.section(u':', 1);
            names << (name == "<null>" ? QString() : name.trimmed());
        }
        return names;
    }
    // The row of the shared list that holds person `id` (null when none): the same row object
    // after the list followed some changes, a new one after it was read whole.
    static platform::RowPtr sharedRowOf(int id)
    {
        const platform::Query *list = frame::ModServ->qryVolActive;
        const int col = list->fieldByName("id")->index();
        for (int r = 0; r < list->loadedCount(); ++r)
            if (list->loadedValue(r, col).toInt() == id)
                return list->loadedRow(r);
        return {};
    }
    static int idOf(const QString &name)
    {
        return testdb::scalar(kDb, "SELECT MIN(id) FROM gestvol WHERE BINARY cognome = '" + name + "'").toInt();
    }

    static QStringList activeStaff()
    {
        QStringList names;
        for (const QString &row :
             testdb::adminSql(kDb, "SELECT cognome FROM gestvol WHERE dimiss=0 AND aspett=0 ORDER BY cognome;")
                 .split(u'\n', Qt::SkipEmptyParts))
            names << row.trimmed();
        return names;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(kit::openFrameTestModule(mod, kDb));
        // Besides ROSSI, BIANCHI and VERDI: names sharing a beginning, one stored in small letters,
        // and two people not active.
        testdb::adminSql(kDb, "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('ROSSI ANNA', 0, 0), "
                              "('ROSSINI LUCA', 0, 0), ('de luca piero', 0, 0), ('BIANCA MARIA', 0, 0), "
                              "('ZAMPA DIMESSO', 1, 0), ('ZAMPA ASPETTA', 0, 1);");
    }
    void init() { messages.clear(); }
    void cleanup() { kit::closeFrameTestForms(mod, forms); }
    void cleanupTestCase() { kit::closeFrameTestModule(mod); }

    // Every crew lookup of every frame, in two open forms, lists the active staff in surname
    // order through one and the same list, and is as tall as a plain combo in its font: no room
    // kept for icons that the list never shows (a frame's rows of crew add that up).
    void oneSharedListInSurnameOrder()
    {
        const QStringList expected = activeStaff();
        QCOMPARE(expected, QStringList({"BIANCA MARIA", "BIANCHI", "de luca piero", "ROSSI", "ROSSI ANNA",
                                        "ROSSINI LUCA", "VERDI"}));
        const QAbstractItemModel *shared = nullptr;
        for (const auto &[type, lookups] : kCrewLookups) {
            for (int copy = 0; copy < 2; ++copy) {
                TfrmServizi *f = forms.open();
                testdb::choose(f->TIPO, type);
                QVERIFY2(f->FrameServizio(), type);
                for (const QString &name : lookups) {
                    auto *cb = f->FrameServizio()->findChild<QComboBox *>(name);
                    QVERIFY2(cb, qPrintable(QString(type) + " " + name));
                    QCOMPARE(itemsOf(cb), expected);
                    if (!shared)
                        shared = cb->model();
                    QVERIFY2(cb->model() == shared, qPrintable(QString(type) + " " + name));
                    QComboBox plain;
                    plain.setFont(cb->font());
                    plain.setEditable(cb->isEditable());
                    QCOMPARE(cb->sizeHint().height(), plain.sizeHint().height());
                    QCOMPARE(cb->minimumSizeHint().height(), plain.minimumSizeHint().height());
                }
            }
            kit::closeFrameTestForms(mod, forms);
        }
    }

    // Typing a beginning picks the first person in surname order that starts with it, whatever
    // the case; the column stores the surname as the registry holds it.
    void typingPicksAndStores_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("whole name before longer ones") << "ROSSI" << "ROSSI" << QVariant("ROSSI");
        QTest::newRow("longer beginning") << "ROSSIN" << "ROSSINI LUCA" << QVariant("ROSSINI LUCA");
        QTest::newRow("small letters typed") << "bianch" << "BIANCHI" << QVariant("BIANCHI");
        QTest::newRow("first of two") << "BIANC" << "BIANCA MARIA" << QVariant("BIANCA MARIA");
        QTest::newRow("stored in small letters") << "DE" << "de luca piero" << QVariant("de luca piero");
        QTest::newRow("not active: not offered") << "ZAMPA" << "" << QVariant();
    }
    void typingPicksAndStores()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QVariant, stored);
        // A lookup of the 118 frame, of a transport frame, and of the cancellation dialog.
        auto [f, ui] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(ui);
        typeIntoLookup(ui->CS, typed);
        QCOMPARE(ui->CS->currentText(), shown);
        QCOMPARE(kit::col(f, "cs"), stored);

        auto [t, tui] = kit::openWithFrame<reg::TFrameTrasportoAmbu>(forms, "TRASPORTO AMBULANZA");
        QVERIFY(tui);
        typeIntoLookup(tui->AUTISTA, typed);
        QCOMPARE(tui->AUTISTA->currentText(), shown);
        QCOMPARE(kit::col(t, "autista"), stored);

        QString dialogShown;
        QVariant dialogStored;
        kit::whenModal<reg::TFrmAnnulla>([&](reg::TFrmAnnulla *d) {
            typeIntoLookup(d->CENTRALINO, typed);
            dialogShown = d->CENTRALINO->currentText();
            dialogStored = kit::col(t, "centralino");
            d->btnNo->click();
        });
        t->BtnCanc->click();
        QCOMPARE(dialogShown, shown);
        QCOMPARE(dialogStored, stored);
    }

    // The cancellation dialog as the operator sees it, its operator chosen: in a picture
    // (build/tests), whole on the screen.
    void grabCancellationDialog()
    {
        auto [f, ui] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(ui);
        bool saved = false;
        QRect shown, screen;
        kit::whenModal<reg::TFrmAnnulla>([&](reg::TFrmAnnulla *d) {
            typeIntoLookup(d->CENTRALINO, "ROSSIN");
            shown = d->frameGeometry();
            screen = d->screen()->availableGeometry();
            saved = d->grab().save(QCoreApplication::applicationDirPath() + "/tst_staffcombo-annulla.png");
            d->btnNo->click();
        });
        f->BtnCanc->click();
        QVERIFY(saved);
        QVERIFY2(screen.contains(shown), qPrintable(QString("%1x%2").arg(shown.width()).arg(shown.height())));
    }

    // A person kept across a change of type is shown by the new frame's lookup.
    void choiceShownByTheNextFrame()
    {
        auto [f, ui] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(ui);
        typeIntoLookup(ui->AUTISTA, "ROSSINI");
        QCOMPARE(kit::col(f, "autista").toString(), QString("ROSSINI LUCA"));
        testdb::choose(f->TIPO, "TRASPORTO AMBULANZA");
        auto *frame = kit::frameOf<reg::TFrameTrasportoAmbu>(f);
        QVERIFY(frame);
        QCOMPARE(frame->ui->AUTISTA->currentText(), QString("ROSSINI LUCA"));
        // Backspace empties the column and the lookup.
        frame->ui->AUTISTA->setFocus();
        QTest::keyClick(frame->ui->AUTISTA, Qt::Key_Backspace);
        QVERIFY(kit::col(f, "autista").isNull());
        QCOMPARE(frame->ui->AUTISTA->currentIndex(), -1);
    }

    // A person added in the staff registry is offered by the next service form and by the forms
    // already open, which keep what they show; a person who leaves is no longer offered.
    void registryChangesReachTheForms()
    {
        auto [open, openUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(openUi);
        typeIntoLookup(openUi->CS, "VERDI");
        QCOMPARE(kit::col(open, "cs").toString(), QString("VERDI"));

        auto *registry = new registries::TFrmInsertVol;
        registries::FrmInsertVol = registry;
        struct Close {
            registries::TFrmInsertVol *form;
            ~Close()
            {
                form->table()->cancel();
                delete form;
                registries::FrmInsertVol = nullptr;
            }
        } closing{registry};
        registry->show();
        registry->sbNew->click();
        testdb::typeInto(testdb::childOf<QLineEdit>(registry, "COGNOME"), "ZANI LUCIA");
        testdb::choose(testdb::childOf<QComboBox>(registry, "cxbGrado"), "AUTISTA");
        registry->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));

        auto [next, nextUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(nextUi);
        typeIntoLookup(nextUi->CS, "ZAN");
        QCOMPARE(nextUi->CS->currentText(), QString("ZANI LUCIA"));
        QCOMPARE(kit::col(next, "cs").toString(), QString("ZANI LUCIA"));
        QCOMPARE(openUi->CS->currentText(), QString("VERDI"));
        QCOMPARE(kit::col(open, "cs").toString(), QString("VERDI"));
        QVERIFY(itemsOf(openUi->MILITE).contains("ZANI LUCIA"));

        // ZANI leaves: "Dimesso" ticked and stored.
        registry->edSearch->setText("ZANI");
        registry->acnSearch->trigger();
        registry->sbEdit->click();
        testdb::childOf<QCheckBox>(registry, "DBCheckBox3")->click(); // "dimiss"
        registry->sbsave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QCOMPARE(testdb::adminSql(kDb, "SELECT dimiss FROM gestvol WHERE cognome = 'ZANI LUCIA';").trimmed(), QString("1"));
        QVERIFY(!itemsOf(nextUi->MILITE).contains("ZANI LUCIA"));
        QCOMPARE(nextUi->CS->currentIndex(), -1); // no longer among those offered
        QCOMPARE(kit::col(next, "cs").toString(), QString("ZANI LUCIA")); // the service keeps it
        QCOMPARE(shownText(nextUi->CS), QString("ZANI LUCIA"));            // and shows it
    }

    // Another workstation adds, dismisses, puts on leave, takes back, deletes or renames a
    // person: the next service form offers the staff as now stored, and the operator can pick
    // whom it offers.
    void otherWorkstationReachesTheNextForm_data() { otherWorkstationChanges(); }
    void otherWorkstationReachesTheNextForm()
    {
        QFETCH(QString, before);
        QFETCH(QString, change);
        QFETCH(bool, offered);
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'MORI EL%';" + before);
        auto [open, openUi] = kit::openWithFrame<reg::TFrame118>(forms, "118"); // the list read as it was
        QVERIFY(openUi);
        QCOMPARE(itemsOf(openUi->AUTISTA).contains("MORI ELSA"), !offered);

        auto other = testdb::connect(kDb, "ALTRA");
        other->execute(change);
        auto [next, nextUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(nextUi);
        QCOMPARE(itemsOf(nextUi->AUTISTA), activeStaff());
        QCOMPARE(itemsOf(nextUi->AUTISTA).contains("MORI ELSA"), offered);
        typeIntoLookup(nextUi->AUTISTA, "MORI E");
        QCOMPARE(shownText(nextUi->AUTISTA), offered ? QString("MORI ELSA") : QString());
        QCOMPARE(kit::col(next, "autista"), offered ? QVariant("MORI ELSA") : QVariant());
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'MORI EL%';");
    }

    // The same changes reach the cancellation dialog of a form opened before them.
    void otherWorkstationReachesTheCancellationDialog_data() { otherWorkstationChanges(); }
    void otherWorkstationReachesTheCancellationDialog()
    {
        QFETCH(QString, before);
        QFETCH(QString, change);
        QFETCH(bool, offered);
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'MORI EL%';" + before);
        auto [f, ui] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(ui);
        auto other = testdb::connect(kDb, "ALTRA");
        other->execute(change);
        QStringList items;
        QString shown;
        kit::whenModal<reg::TFrmAnnulla>([&](reg::TFrmAnnulla *d) {
            items = itemsOf(d->CENTRALINO);
            typeIntoLookup(d->CENTRALINO, "MORI E");
            shown = shownText(d->CENTRALINO);
            d->btnNo->click();
        });
        f->BtnCanc->click();
        QCOMPARE(items, activeStaff());
        QCOMPARE(items.contains("MORI ELSA"), offered);
        QCOMPARE(shown, offered ? QString("MORI ELSA") : QString());
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'MORI EL%';");
    }

    // Many changes at another workstation between two forms, in several transactions: people
    // added at the start, in the middle and at the end of the list, with a name others have (in
    // other letters too), with none or an empty one, renamed across the list, put on leave and
    // back, dismissed, added and deleted. The next form offers them as the server
    // orders them, and so do the forms already open; the list followed the changes (the people
    // not changed are the rows it had).
    void manyChangesReachTheNextForm()
    {
        const QString mine = "cognome IN ('AAA PRIMO', 'ZZZ ULTIMO', 'ROSSI', 'rossi', 'MORI ELSA', 'BIANCHI', "
                             "'TEMPORANEO', 'MAI', 'COPPIA UNO', 'COPPIA DUE', '') OR cognome IS NULL";
        const QString original = "SELECT GROUP_CONCAT(id) FROM gestvol WHERE id IN (SELECT MIN(id) FROM gestvol "
                                 "WHERE cognome IN ('ROSSI', 'BIANCHI') GROUP BY cognome)";
        const QString keep = testdb::scalar(kDb, original).toString(); // the registry's own ROSSI and BIANCHI
        auto cleanUp = [&] { testdb::adminSql(kDb, "DELETE FROM gestvol WHERE (" + mine + ") AND id NOT IN (" + keep + ");"); };
        cleanUp();
        auto [open, openUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(openUi);
        QCOMPARE(sharedStaff(), storedStaff());
        const int verdi = idOf("VERDI");
        const platform::RowPtr verdiRow = sharedRowOf(verdi);
        QVERIFY(verdiRow);

        auto other = testdb::connect(kDb, "ALTRA");
        for (const char *name : {"AAA PRIMO", "ZZZ ULTIMO", "ROSSI", "rossi", "MORI ELSA", "TEMPORANEO"})
            other->execute("INSERT INTO gestvol (cognome, dimiss, aspett) VALUES (?, 0, 0)", {QString(name)});
        other->execute("INSERT INTO gestvol (cognome, dimiss, aspett) VALUES (NULL, 0, 0), ('', 0, 0)");
        other->startTransaction();
        other->execute("INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('COPPIA UNO', 0, 0), ('COPPIA DUE', 0, 0)");
        other->execute("UPDATE gestvol SET cognome = 'BIANCHI' WHERE cognome = 'MORI ELSA'");
        other->commit();
        other->execute("UPDATE gestvol SET aspett = 1 WHERE cognome = 'ZZZ ULTIMO'");
        other->execute("UPDATE gestvol SET aspett = 0 WHERE cognome = 'ZZZ ULTIMO'");
        other->execute("UPDATE gestvol SET dimiss = 1 WHERE cognome = 'AAA PRIMO'");
        other->execute("DELETE FROM gestvol WHERE cognome = 'TEMPORANEO'");
        other->execute("UPDATE gestvol SET cognome = 'ROSSI' WHERE cognome = 'COPPIA DUE'");

        auto [next, nextUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(nextUi);
        QCOMPARE(sharedStaff(), storedStaff());
        QCOMPARE(itemsOf(nextUi->AUTISTA), storedNames());
        QCOMPARE(itemsOf(openUi->MILITE), storedNames());
        QVERIFY(sharedRowOf(verdi) == verdiRow); // followed, not read whole
        typeIntoLookup(nextUi->CS, "COPPIA");
        QCOMPARE(kit::col(next, "cs"), QVariant("COPPIA UNO"));
        cleanUp();
    }

    // When the changes since the list was read cannot be followed one by one, the next form
    // reads the list whole, and offers the staff as stored.
    void listReadWholeWhenChangesCannotBeFollowed_data()
    {
        QTest::addColumn<QString>("admin");  // run as the server's administrator first
        QTest::addColumn<QString>("change"); // then at another workstation
        const QString one = "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI ELSA', 0, 0)";
        QTest::newRow("more changes than followed")
            << "" << "INSERT INTO gestvol (cognome, dimiss, aspett) SELECT CONCAT('MORI ', seq), 0, 0 FROM seq_1_to_70";
        const QString newest = "(SELECT n FROM (SELECT MAX(numero) AS n FROM gestvol_registro) m)";
        // A change rolled back leaves a hole in the log, as one deleted from it does.
        QTest::newRow("a change rolled back")
            << "START TRANSACTION; INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI MAI', 0, 0); ROLLBACK;"
            << one;
        QTest::newRow("log emptied") << one + "; DELETE FROM gestvol_registro;" << one;
        QTest::newRow("a change missing from the log")
            << one + "; DELETE FROM gestvol_registro WHERE numero = " + newest + ";" << one;
        // The list's own place in the log numbered again for another person.
        QTest::newRow("log numbering gone back")
            << "DELETE FROM gestvol_registro WHERE numero = " + newest + "; ALTER TABLE gestvol_registro AUTO_INCREMENT = 1;"
            << one;
    }
    void listReadWholeWhenChangesCannotBeFollowed()
    {
        QFETCH(QString, admin);
        QFETCH(QString, change);
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'MORI %';");
        auto [open, openUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(openUi);
        const platform::RowPtr verdiRow = sharedRowOf(idOf("VERDI"));
        QVERIFY(verdiRow);

        if (!admin.isEmpty())
            testdb::adminSql(kDb, admin);
        testdb::connect(kDb, "ALTRA")->execute(change);
        auto [next, nextUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(nextUi);
        QCOMPARE(sharedStaff(), storedStaff());
        QCOMPARE(itemsOf(nextUi->AUTISTA), storedNames());
        QVERIFY(sharedRowOf(idOf("VERDI")) != verdiRow); // read whole
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'MORI %';");
    }

    // A person added at another workstation in a transaction still open while a third one adds
    // another and this one opens a form: that form offers only the one committed; once the
    // transaction commits, the next form offers both, whether the list was followed or read whole
    // (here: after a createdb) in between.
    void changeCommittedLateReachesTheNextForm_data()
    {
        QTest::addColumn<bool>("readWhole");
        QTest::newRow("list followed") << false;
        QTest::newRow("list read whole") << true;
    }
    void changeCommittedLateReachesTheNextForm()
    {
        QFETCH(bool, readWhole);
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'MORI %';");
        auto [open, openUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(openUi);
        auto slow = testdb::connect(kDb, "ALTRA");
        slow->startTransaction();
        slow->execute("INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI ANNA', 0, 0)");
        if (readWhole)
            testdb::adminSql(kDb, "UPDATE gestvol_istanza SET istanza = UUID();");
        testdb::connect(kDb, "TERZA")->execute("INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI BRUNO', 0, 0)");
        auto [mid, midUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(midUi);
        QCOMPARE(sharedStaff(), storedStaff());
        QVERIFY(itemsOf(midUi->AUTISTA).contains("MORI BRUNO") && !itemsOf(midUi->AUTISTA).contains("MORI ANNA"));

        slow->commit();
        auto [next, nextUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(nextUi);
        QCOMPARE(sharedStaff(), storedStaff());
        QCOMPARE(itemsOf(nextUi->AUTISTA), storedNames());
        QVERIFY(itemsOf(nextUi->AUTISTA).contains("MORI ANNA"));
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'MORI %';");
    }

    // The staff replaced where the log cannot follow: a dump taken before two people were added
    // loaded back and brought up by createdb, or the staff emptied by TRUNCATE (which no trigger
    // sees); then two other people are added at another workstation. The next form offers exactly
    // the people stored: not the two gone, and the two added.
    void replacedStaffReachesTheNextForm_data()
    {
        QTest::addColumn<bool>("restore");
        QTest::newRow("dump loaded back") << true;
        QTest::newRow("staff emptied without the triggers") << false;
    }
    void replacedStaffReachesTheNextForm()
    {
        QFETCH(bool, restore);
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'MORI %'; DROP TABLE IF EXISTS copia_staff;");
        QTemporaryDir work;
        const QString dump = work.filePath("copia.sql");
        auto client = [&](const QString &program, const QStringList &args, const QString &input = {}) {
            QProcess p;
            p.start(program, QStringList{"--no-defaults", "--default-character-set=utf8mb4", "--socket=" + testdb::socketPath(),
                                         "-uroot"} + args);
            p.write(input.toUtf8());
            p.closeWriteChannel();
            return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        };
        auto [open, openUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(openUi);
        if (restore) // as "Esporta" writes it
            QVERIFY(client("mariadb-dump", {"--skip-triggers", "--result-file=" + dump, "--", kDb}));
        else
            testdb::adminSql(kDb, "CREATE TABLE copia_staff AS SELECT * FROM gestvol;");
        auto other = testdb::connect(kDb, "ALTRA");
        other->execute("INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI ANNA', 0, 0), ('MORI BRUNO', 0, 0)");
        auto [mid, midUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(midUi);
        QVERIFY(itemsOf(midUi->AUTISTA).contains("MORI ANNA") && itemsOf(midUi->AUTISTA).contains("MORI BRUNO"));

        if (restore) {
            QFile f(dump);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(client("mariadb", {kDb}, QString::fromUtf8(f.readAll())));
            testdb::serverScript({"createdb", SIRPALO_TEST_DB_DIR, kDb});
        } else {
            testdb::adminSql(kDb, "TRUNCATE gestvol;");
        }
        other->execute("INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI CARLA', 0, 0), ('MORI DINO', 0, 0)");
        auto [next, nextUi] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(nextUi);
        QCOMPARE(sharedStaff(), storedStaff());
        QCOMPARE(itemsOf(nextUi->AUTISTA), storedNames());
        QVERIFY(!itemsOf(nextUi->AUTISTA).contains("MORI ANNA") && itemsOf(nextUi->AUTISTA).contains("MORI DINO"));
        typeIntoLookup(nextUi->CS, "MORI ");
        QCOMPARE(kit::col(next, "cs"), QVariant("MORI CARLA"));

        if (!restore)
            testdb::adminSql(kDb, "DELETE FROM gestvol; INSERT INTO gestvol SELECT * FROM copia_staff; DROP TABLE copia_staff;");
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome LIKE 'MORI %';");
    }

    // A person picked in an open service and then put on leave at another workstation: when this
    // workstation's list is read again (its staff registry saves, a new service form opens), the
    // open service still shows the person it holds, and "&Registra" stores what it shows. Emptied
    // with Backspace, a held person's box shows nothing and stores nothing.
    void heldPersonStaysShownAndStored_data()
    {
        QTest::addColumn<bool>("byRegistry");
        QTest::newRow("staff registry saved") << true;
        QTest::newRow("new service form") << false;
    }
    void heldPersonStaysShownAndStored()
    {
        QFETCH(bool, byRegistry);
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome IN ('MORI ELSA', 'NERI OTTO', 'ZOLA NUOVO');"
                              "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI ELSA', 0, 0), "
                              "('NERI OTTO', 0, 0);");
        auto [f, ui] = kit::openWithFrame<reg::TFrameStaziona>(forms, "STAZIONAMENTO");
        QVERIFY(ui);
        kit::pick(ui->CLIENTE, "PRO LOCO LORMEZZO");
        kit::typeInto(ui->MOTIVO, "sagra");
        kit::pick(ui->MEZZO, "AMB3");
        typeIntoLookup(ui->CENTRALINO, "ROSSI");
        typeIntoLookup(ui->AUTISTA, "MORI E");
        typeIntoLookup(ui->CS, "NERI");
        kit::typeInto(ui->INDIRIZZO, "piazza grande");
        kit::leave(ui->INDIRIZZO);
        kit::typeInto(ui->luogo_citta_indirizzo, "castelferro (lz)");
        kit::typeInto(ui->ORA_FINE, "2330");
        kit::typeInto(ui->KM, "12");
        kit::typeInto(ui->BOLLA, "88");
        QCOMPARE(shownText(ui->AUTISTA), QString("MORI ELSA"));

        auto other = testdb::connect(kDb, "ALTRA");
        other->execute("UPDATE gestvol SET aspett = 1 WHERE cognome IN ('MORI ELSA', 'NERI OTTO')");
        if (byRegistry) {
            auto *registry = new registries::TFrmInsertVol;
            registries::FrmInsertVol = registry;
            registry->show();
            registry->sbNew->click();
            testdb::typeInto(testdb::childOf<QLineEdit>(registry, "COGNOME"), "ZOLA NUOVO");
            testdb::choose(testdb::childOf<QComboBox>(registry, "cxbGrado"), "AUTISTA");
            registry->sbsave->click();
            registry->table()->cancel();
            delete registry;
            registries::FrmInsertVol = nullptr;
            QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        } else {
            QVERIFY(forms.open());
        }
        QVERIFY(!itemsOf(ui->AUTISTA).contains("MORI ELSA")); // no longer offered...
        QCOMPARE(shownText(ui->AUTISTA), QString("MORI ELSA")); // ...but still the service's
        QCOMPARE(shownText(ui->CS), QString("NERI OTTO"));
        ui->CS->setFocus();
        QTest::keyClick(ui->CS, Qt::Key_Backspace);
        QCOMPARE(shownText(ui->CS), QString());
        QVERIFY(kit::col(f, "cs").isNull());

        const int num = f->getNumeroScheda().toInt();
        kit::registerService(f, messages);
        QCOMPARE(testdb::scalar(kDb, QString("SELECT CONCAT_WS('|', autista, IFNULL(cs, '-'), centralino) FROM servizi "
                                             "WHERE num = %1").arg(num)).toString(),
                 QString("MORI ELSA|-|ROSSI"));
        testdb::adminSql(kDb, "DELETE FROM gestvol WHERE cognome IN ('MORI ELSA', 'NERI OTTO', 'ZOLA NUOVO');");
    }
};

QTEST_MAIN(TstStaffCombo)
#include "tst_staffcombo.moc"
