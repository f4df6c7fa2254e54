/*
 * Runs the settings dialog through its pages: open() makes a new dialog and answers its password
 * prompt, a test then changes edits or grid rows, and the result is read back from the settings
 * file, the data module and the tables by SQL. The module, the main windows, the file and the
 * database are shared by the tests. resetFile() puts the file back where a test needs a known
 * start, but the tables keep what was added, so tests compare with counts or keys taken just
 * before they act. Tests that leave a grid in editing also check that the shared datasets end with
 * nothing pending.
 */
#include "TestDb.h"

#include "frame/UntException.h"
#include "frame/UntImpostazioni.h"
#include "frame/UntMain.h"
#include "frame/UntPassword.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Dataset.h"
#include "platform/IniFile.h"
#include "platform/Protect.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_impostazioni");
// initTestCase stores its MD5 in the ADMIN row and open() types it by default, so both must use
// this one value.
const QString kAdmin = QStringLiteral("amministra");
// Feeds and map on a closed local port: no request leaves the machine.
const QString kIni = QStringLiteral("[FEED]\nFEEDRSS=False\nOSPEDALI=http://127.0.0.1:9/a.xml\nTRAFFICO=http://127.0.0.1:9/b.xml\n"
                                    "NEWS=http://127.0.0.1:9/c.xml\n[OPTIONS]\nNOME ASSOCIAZIONE=Croce Verde\n"
                                    "SIGLA ASSOCIAZIONE=CV\n[MAPPE]\nMAPPA_URL=http://127.0.0.1:9/maps?f=q\n"
                                    "BASE_COMUNE=LORMEZZO\n[DBEXPORT]\nUSERNAME=esporta\n");

QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }

// A file that is missing or cannot be opened gives an empty array, the same as an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of `after` that `before` does not have.
QStringList changedLines(const QByteArray &before, const QByteArray &after)
{
    // Whole lines are compared, wherever they stand: changing FEEDRSS=False to FEEDRSS=True yields
    // one entry, the new text. A line that was removed or merely moved yields nothing.
    const QStringList b = QString::fromUtf8(before).split('\n');
    QStringList out;
    for (const QString &l : QString::fromUtf8(after).split('\n'))
        if (!b.contains(l))
            out << l;
    return out;
}
} // namespace

// The settings dialog over a real database and settings file, used as the operator does.
class TstImpostazioni : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{[this](const MsgRequest &r) { return (r.buttons & mbYes) ? answer : mbOK; }};
    testdb::MainModule mod;
    // Replaced by each open(). FrmAuto is its Qt parent and would delete it too, so this pointer
    // has to be reset before FrmAuto is deleted.
    std::unique_ptr<frame::TfrmImpostazioni> dlg;
    // The reply to a message that offers a Yes button; others get OK. The recorder reads it when a
    // message arrives, so a test may change it halfway, and init() sets it back to Yes.
    MsgButton answer = mbYes;

    // Opens a fresh dialog, answering the password prompt with `password` (empty: cancelled).
    void open(const QString &password = kAdmin)
    {
        // The new dialog is built before reset() destroys the old one, so for a moment both exist
        // over the same data module.
        dlg.reset(new frame::TfrmImpostazioni(frame::FrmAuto));
        // Arranged before show(), because a modal prompt runs its own event loop and would wait
        // there with nobody to answer. The password is captured by value since the handler runs
        // later.
        testdb::whenModal<frame::TFrmPassword>([password](frame::TFrmPassword *p) {
            if (password.isEmpty()) {
                p->btnCancel->click();
                return;
            }
            p->edPassword->setText(password);
            p->btnOk->click();
        });
        dlg->show();
        // Waits until the prompt is gone, so that callers find the pages already enabled or
        // disabled by its outcome.
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }
    void ok() { dlg->OKBtn->click(); }
    QToolButton *button(const char *name) const { return dlg->findChild<QToolButton *>(name); }
    QTableView *grid(const char *name) const { return dlg->findChild<QTableView *>(name); }
    // Writes through the model without opening a cell editor. Tests about focus, Esc or text
    // limits send real keys with testdb::typeKeys instead.
    void typeCell(QTableView *g, int row, int col, const QString &text)
    {
        g->model()->setData(g->model()->index(row, col), text, Qt::EditRole);
    }
    // Puts back the file alone; nothing here makes the data module read it again, so values
    // changed by earlier tests may still be in memory.
    void resetFile() { QVERIFY(testdb::writeSettings(mod.path(), kDb, kIni)); }

private slots:
    void initTestCase()
    {
        QVERIFY(mod.openFresh(kDb, kIni));
        // Makes kAdmin the accepted password, whatever the fresh database came with.
        testdb::adminSql(kDb, QString("UPDATE password SET password = MD5('%1') WHERE app = 'ADMIN';").arg(kAdmin));
        frame::FrmAuto = new frame::TFrmAuto;
        frame::FrmPassword = new frame::TFrmPassword;
        frame::FrmMain = new frame::TFrmMain;
        frame::FrmMain->show();
    }

    void cleanupTestCase()
    {
        // First of all, while its parent FrmAuto and the data module are still there.
        dlg.reset();
        delete frame::FrmMain;
        delete frame::FrmPassword;
        delete frame::FrmAuto;
        mod.reset();
    }

    void init()
    {
        messages.clear();
        answer = mbYes;
    }

    void okRightAfterOpeningWritesNothing()
    {
        const QByteArray before = fileBytes(mod.iniPath());
        open();
        QVERIFY(messages.isEmpty());
        QCOMPARE(dlg->FeedOspedali->text(), QString("http://127.0.0.1:9/a.xml"));
        QCOMPARE(dlg->AssName->text(), QString("Croce Verde"));
        QCOMPARE(dlg->userexport->text(), QString("esporta"));
        // kIni names no export database, yet the field shows the one in use.
        QCOMPARE(dlg->dbexport->text(), kDb);
        QVERIFY(dlg->PageControl1->widget(4)->isEnabled());
        ok();
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
        // Compared byte for byte, so even writing the same values again in another layout or order
        // would fail.
        QCOMPARE(fileBytes(mod.iniPath()), before);
    }

    // A change of letter case alone is a change; "&Apply" then "&Ok" writes each change once.
    void caseOnlyChangeWritesItsKey()
    {
        // Done before open(), so that the dialog starts from BASE_COMUNE=LORMEZZO and the new text
        // differs from it in case alone.
        resetFile();
        open();
        dlg->BASE_COMUNE->setText("Lormezzo");
        const QByteArray before = fileBytes(mod.iniPath());
        dlg->ApplyBtn->click();
        QVERIFY(dlg->isVisible());
        const QByteArray applied = fileBytes(mod.iniPath());
        QCOMPARE(changedLines(before, applied), QStringList{"BASE_COMUNE=Lormezzo"});
        // "&Apply" updates the running program as well as the file.
        QCOMPARE(mod->BaseComune, QString("Lormezzo"));
        dlg->COORD->setText("&ll=");
        ok();
        // Measured from the file as "&Apply" left it, so that only what "&Ok" adds can appear
        // here.
        QCOMPARE(changedLines(applied, fileBytes(mod.iniPath())), QStringList{"MAPPA_COOR=&ll="});
        // The value itself ends in an equals sign, so reading it back whole shows that the line is
        // cut at the first one.
        QCOMPARE(IniFile(mod.iniPath()).readString("MAPPE", "MAPPA_COOR"), QString("&ll="));
    }

    void withoutPasswordOnlyGeneral()
    {
        resetFile();
        open(QString());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Information);
        QCOMPARE(messages[0].text, QString("\rPassword non inserita!\rNon sarà possibile modificare alcune opzioni.\r"));
        // Without the password these four pages are locked, while the five below stay usable.
        for (const char *page : {"Prezzi", "Mappe", "databasetab", "Ortelio"})
            QVERIFY2(!dlg->findChild<QWidget *>(page)->isEnabled(), page);
        for (const char *page : {"Generale", "Ospedali", "Colonnine", "Autoparco", "Clienti"})
            QVERIFY2(dlg->findChild<QWidget *>(page)->isEnabled(), page);
        QVERIFY(!dlg->Label28->isHidden() && !dlg->Label30->isHidden());
        // A setting on an open page must still be saved after a cancelled prompt, and nothing else
        // along with it.
        dlg->AssSigla->setText("CRV");
        const QByteArray before = fileBytes(mod.iniPath());
        ok();
        QCOMPARE(changedLines(before, fileBytes(mod.iniPath())), QStringList{"SIGLA ASSOCIAZIONE=CRV"});
        QCOMPARE(mod->SiglaAssociazione, QString("CRV"));
        QVERIFY(mod->PasswordSection.isEmpty());
    }

    void associationNameRetitles()
    {
        resetFile();
        open();
        // An empty name is a valid value: the title keeps its fixed part with nothing after it.
        dlg->AssName->setText("");
        ok();
        QCOMPARE(frame::FrmAuto->windowTitle(), QString("Sirpalo - "));
        QCOMPARE(frame::FrmAuto->panelText(0), QString());
        // The default "x" tells a key written with an empty value from a key that is missing.
        QCOMPARE(IniFile(mod.iniPath()).readString("OPTIONS", "NOME ASSOCIAZIONE", "x"), QString());
    }

    // The notices follow the box at once; the autocomplete is there for the next dialog.
    void noticesAndAutocompleteAtOnce()
    {
        resetFile();
        // The test is about switching on, so it needs the notices off to begin with.
        QVERIFY(!mod->FeedRss);
        open();
        dlg->rssenabled->setChecked(true);
        dlg->chkautocomp->click();
        QVERIFY(dlg->FileCompletamento->isEnabled());
        ok();
        QVERIFY(mod->FeedRss && mod->AutoComplete);
        QVERIFY(!frame::FrmMain->lblLink->isHidden()); // loading
        QCOMPARE(IniFile(mod.iniPath()).readString("FEED", "FEEDRSS"), QString("True"));
        QCOMPARE(IniFile(mod.iniPath()).readString("OPTIONS", "AUTOCOMPLETE"), QString("True"));
        open();
        // Tests the way back and leaves the notices off for the tests that follow.
        dlg->rssenabled->setChecked(false);
        ok();
        QVERIFY(!mod->FeedRss);
        QVERIFY(frame::FrmMain->lblLink->isHidden());
        QCOMPARE(IniFile(mod.iniPath()).readString("FEED", "FEEDRSS"), QString("False"));
    }

    // The two passwords are written protected, and start-up reads them back.
    void passwordsProtected()
    {
        resetFile();
        open();
        dlg->dbpassword->setText(testdb::password());
        // The quote inside the password checks that such a character survives the trip through the
        // file.
        dlg->passwordexport->setText("s3gr\"eta");
        ok();
        const IniFile ini(mod.iniPath());
        const QString db = ini.readString("DATABASE", "PASSWORD"), exp = ini.readString("DBEXPORT", "PASSWORD");
        QVERIFY(!db.contains(testdb::password()) && !exp.contains("s3gr"));
        // unprotectText may give no value; "?" then stands in and matches neither password, so a
        // text that cannot be read back fails the comparison.
        QCOMPARE(unprotectText(db).value_or("?"), testdb::password());
        QCOMPARE(unprotectText(exp).value_or("?"), QString("s3gr\"eta"));
        {
            // A second data module is built from the same folder, as at start-up. That its
            // database opens shows the stored password was read back and used, not just kept in
            // the first module's memory.
            frame::TModServ again(mod.path() + "/");
            QVERIFY(again.Database->isOpen());
            QCOMPARE(again.Database->param("PASSWORD"), testdb::password());
        }
        // Points the program at the shared module again once the second one is gone, since the
        // dialog opened next works with it.
        frame::ModServ = mod.get();
        open();
        QCOMPARE(dlg->dbpassword->text(), testdb::password());
        QCOMPARE(dlg->passwordexport->text(), QString("s3gr\"eta"));
        const QByteArray before = fileBytes(mod.iniPath());
        ok();
        QCOMPARE(fileBytes(mod.iniPath()), before); // unchanged passwords are not written again
    }

    // A file given a password is readable by its owner alone; writing other keys keeps who may
    // read the file, and a file that holds a password (from an earlier version) is narrowed too.
    void passwordFileReadableByOwnerOnly()
    {
        // Gives the permission bits of the settings file, or -1 if they cannot be read, which
        // equals none of the expected modes.
        const auto mode = [this] {
            struct stat st {};
            return ::stat(QFile::encodeName(mod.iniPath()).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
        };
        const auto setMode = [this](int m) { return ::chmod(QFile::encodeName(mod.iniPath()).constData(), mode_t(m)) == 0; };
        // Opens the dialog, types `text` into the edit `field` and presses "&Ok".
        const auto change = [this](QLineEdit *frame::TfrmImpostazioni::*field, const QString &text) {
            open();
            // The edit is given as a pointer to member because change() opens a new dialog each
            // time: a plain pointer taken earlier would belong to the old one.
            testdb::typeInto(dlg.get()->*field, text);
            ok();
        };
        resetFile();
        QVERIFY(setMode(0644));
        // No password is being stored here, so the file stays readable by all.
        change(&frame::TfrmImpostazioni::AssName, "Croce Bianca");
        QCOMPARE(mode(), 0644);
        // Storing a password narrows the file from 0644 to 0600.
        change(&frame::TfrmImpostazioni::passwordexport, "s3greta");
        QCOMPARE(mode(), 0600);
        // The typed password has 7 characters, so a stored text of more than 10 is not the plain
        // one.
        QVERIFY(IniFile(mod.iniPath()).readString("DBEXPORT", "PASSWORD").size() > 10);
        change(&frame::TfrmImpostazioni::AssName, "Croce Rossa");
        QCOMPARE(mode(), 0600);
        QCOMPARE(IniFile(mod.iniPath()).readString("OPTIONS", "NOME ASSOCIAZIONE"), QString("Croce Rossa"));
        // Opens the file up again while it still holds a password: the next write, of a key that
        // has nothing to do with it, must narrow it.
        QVERIFY(setMode(0644));
        change(&frame::TfrmImpostazioni::AssName, "Croce Verde");
        QCOMPARE(mode(), 0600);
        resetFile();
        // A mode other than the usual one shows that the existing bits are kept, not replaced by a
        // default.
        QVERIFY(setMode(0640));
        change(&frame::TfrmImpostazioni::AssSigla, "PA");
        QCOMPARE(mode(), 0640);
        resetFile();
        // Leaves an ordinary file for the tests that follow.
        QVERIFY(setMode(0644));
    }

    void withoutFileNothingWritten()
    {
        // Removed before opening, so the dialog has no file either to read from or to write to.
        QFile::remove(mod.iniPath());
        open();
        dlg->MAPPEURL->setText("http://127.0.0.1:9/altro");
        dlg->AssSigla->setText("PA");
        ok();
        QVERIFY(!QFile::exists(mod.iniPath()));
        // The changes still take effect in the running program, though no file is created for
        // them.
        QCOMPARE(mod->MappaUrl, QString("http://127.0.0.1:9/altro"));
        QCOMPARE(mod->SiglaAssociazione, QString("PA"));
        // The later tests expect the file to exist.
        resetFile();
    }

    // "&Aggiungi" then "&Salva" stores one row with its server key; the dialog's buttons wait.
    void addThenSave()
    {
        open();
        QTableView *g = grid("gridOspedali");
        const int before = scalar("SELECT COUNT(*) FROM ospedali").toInt();
        button("AddOspe")->click();
        // While a page edits its table the dialog can be neither confirmed nor cancelled, but
        // "&Apply" stays on. The page's own buttons swap: adding goes off, saving comes on.
        QVERIFY(!dlg->OKBtn->isEnabled() && !dlg->CancelBtn->isEnabled() && dlg->ApplyBtn->isEnabled());
        QVERIFY(!button("AddOspe")->isEnabled() && button("saveOspe")->isEnabled());
        QVERIFY(g->editTriggers() != QAbstractItemView::NoEditTriggers);
        // The added row is the last one of the grid.
        const int row = g->model()->rowCount() - 1;
        typeCell(g, row, 0, "OSPEDALE NUOVO");
        typeCell(g, row, 1, "LORMEZZO");
        button("saveOspe")->click();
        QVERIFY(dlg->OKBtn->isEnabled() && button("AddOspe")->isEnabled() && !button("saveOspe")->isEnabled());
        // Outside editing the grid is read-only again.
        QCOMPARE(g->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(scalar("SELECT COUNT(*) FROM ospedali").toInt(), before + 1);
        QVERIFY(scalar("SELECT id FROM ospedali WHERE ospedale = 'OSPEDALE NUOVO'").toInt() > 0);
        QVERIFY(mod->TblOspedali->locate("ospedale", "OSPEDALE NUOVO"));
        // The row held in memory must have received the server's key too, not just the stored one.
        QVERIFY(mod->TblOspedali->value("id").toInt() > 0);
        QVERIFY(!mod->TblOspedali->updatesPending());
    }

    // "&Aggiungi" makes the new row the grid's current one, the focus in its first cell: what is
    // typed goes into it, the rows already there stay as they are.
    void typedIntoTheAddedRow_data()
    {
        // Each row describes one grid page. "prefix" packs three object names: grid, add button,
        // save button. In "keys" a tab moves to the next cell and the newline ends the typing.
        // "added" is the stored row without its key, its columns joined by a bar.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("prefix"); // of the grid and its buttons
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns"); // the key first
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("added");
        QTest::newRow("hospitals") << "Ospedali" << "gridOspedali,AddOspe,saveOspe" << "ospedali"
                                   << "id,ospedale,paese,latitudine" << "OSPEDALE NUOVO\tVALDORNA\t44.51\n"
                                   << "OSPEDALE NUOVO|VALDORNA|44.51";
        QTest::newRow("standby posts") << "Colonnine" << "gridColonnine,AddCol,SaveCol" << "colonnine"
                                       << "id,colonnina,comune" << "POSTO NUOVO\tVALDORNA\n"
                                       << "POSTO NUOVO|VALDORNA";
        QTest::newRow("vehicles") << "Autoparco" << "gridAutoparco,addAuto,SaveAuto" << "park"
                                  << "id,cod_auto,tipo,modello" << "A77\tAMBULANZA\tDUCATO\n"
                                  << "A77|AMBULANZA|DUCATO";
        // The leading zeros of the last two values must survive, so these columns have to be
        // handled as text.
        QTest::newRow("clients") << "Clienti" << "gridClienti,addCliente,SaveCliente" << "cliente"
                                 << "cod,ragsoc,indirizzo,telefono,part_iva"
                                 << "DITTA NUOVA\tVIA NUOVA 1\t0555 12\t01234567890\n"
                                 << "DITTA NUOVA|VIA NUOVA 1|0555 12|01234567890";
    }
    void typedIntoTheAddedRow()
    {
        QFETCH(QString, page);
        QFETCH(QString, prefix);
        QFETCH(QString, table);
        QFETCH(QString, columns);
        QFETCH(QString, keys);
        QFETCH(QString, added);
        const QStringList cols = columns.split(',');
        const QString key = cols.first();
        // CONCAT_WS leaves out NULL arguments, which would close up the columns. With IFNULL a row
        // A, NULL, 44 reads "A||44" and not "A|44", so a value that moved to another column is
        // noticed.
        QStringList shown;
        for (const QString &c : cols.mid(1))
            shown << QString("IFNULL(%1, '')").arg(c);
        // The rows up to or after a key, one text.
        const QString rowsSql =
            QString("SELECT GROUP_CONCAT(CONCAT_WS('|', %1) ORDER BY %2 SEPARATOR '/') FROM %3 WHERE %2 %4")
                .arg(shown.join(", "), key, table);
        // The border between old and new rows: with a highest key of 12, "<= 12" selects what was
        // there before and "> 12" just what this test adds.
        const QString last = scalar(QString("SELECT MAX(%1) FROM %2").arg(key, table)).toString();
        QVERIFY(!last.isEmpty()); // rows there already, that the typing must leave alone
        // The query text still has one marker, %4, which this fills with the comparison; it is
        // filled again below for the same rows and for the new one.
        const QString before = scalar(rowsSql.arg("<= " + last)).toString();

        open();
        // Focus and typed keys depend on an active window, so the test waits for it before using
        // either.
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        dlg->PageControl1->setCurrentWidget(dlg->findChild<QWidget *>(page));
        QTableView *g = grid(qPrintable(prefix.section(',', 0, 0)));
        // The operator looked at the second cell of the first row before.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 1)).center());
        // The current cell is now in an old row and not in the first column, so adding must really
        // move it.
        QCOMPARE(g->currentIndex(), g->model()->index(0, 1));
        button(qPrintable(prefix.section(',', 1, 1)))->click();
        QCOMPARE(dlg->focusWidget(), g);
        QCOMPARE(g->currentIndex().row(), g->model()->rowCount() - 1);
        QCOMPARE(g->currentIndex().column(), 0);
        testdb::typeKeys(g, keys);
        button(qPrintable(prefix.section(',', 2, 2)))->click();
        // The message text becomes the failure's explanation. The second test for emptiness is
        // needed because that argument may be evaluated even when the check passes, and
        // messages[0] needs an entry.
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(rowsSql.arg("<= " + last)).toString(), before);
        // Several new rows would be joined by a slash, so equality also proves that exactly one
        // was added.
        QCOMPARE(scalar(rowsSql.arg("> " + last)).toString(), added);
    }

    // A row added and left with nothing typed is dropped by "&Salva" on every grid page, as grids
    // drop it: nothing stored, nothing left waiting in the table, no message. The same when the
    // cell's typing was cancelled with Esc.
    void blankAddedRowDropped_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("prefix"); // of the grid and its buttons
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("cancelled"); // typed in the first cell, then Esc
        const char *pages[][3] = {{"Ospedali", "gridOspedali,AddOspe,saveOspe", "ospedali"},
                                  {"Colonnine", "gridColonnine,AddCol,SaveCol", "colonnine"},
                                  {"Autoparco", "gridAutoparco,addAuto,SaveAuto", "park"},
                                  {"Clienti", "gridClienti,addCliente,SaveCliente", "cliente"}};
        // Four pages by two ways of leaving the row blank give eight data rows, with names such as
        // "park, typing cancelled".
        for (const auto &p : pages) {
            for (const QString cancelled : {"", "SCARTATO"}) {
                const QString name = QString("%1, %2").arg(p[2], cancelled.isEmpty() ? "nothing typed" : "typing cancelled");
                QTest::newRow(qPrintable(name)) << p[0] << p[1] << p[2] << cancelled;
            }
        }
    }
    void blankAddedRowDropped()
    {
        QFETCH(QString, page);
        QFETCH(QString, prefix);
        QFETCH(QString, table);
        QFETCH(QString, cancelled);
        const int before = scalar(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt();
        open();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        dlg->PageControl1->setCurrentWidget(dlg->findChild<QWidget *>(page));
        QTableView *g = grid(qPrintable(prefix.section(',', 0, 0)));
        button(qPrintable(prefix.section(',', 1, 1)))->click();
        // The grid already shows one row more, while the database still has the old count.
        QCOMPARE(g->model()->rowCount(), before + 1);
        if (!cancelled.isEmpty()) {
            testdb::typeKeys(g, cancelled);
            // Esc has to be used up by the open cell: if it reached the dialog, it would be taken
            // as a request to close.
            testdb::pressKey(g, Qt::Key_Escape);
            QVERIFY(dlg->isVisible());
        }
        button(qPrintable(prefix.section(',', 2, 2)))->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt(), before);
        QCOMPARE(g->model()->rowCount(), before);
        // Reaches the dataset behind whichever grid is under test, so the same checks serve all
        // four pages.
        auto *model = qobject_cast<FieldGridModel *>(g->model());
        QVERIFY(model && !model->dataset()->updatesPending() && !model->dataset()->isEditing());
        QVERIFY(dlg->OKBtn->isEnabled() && button(qPrintable(prefix.section(',', 1, 1)))->isEnabled());
    }

    // A "Modello" longer than its column stops in the open cell at the column's width: what the
    // cell shows is what is stored.
    void longTextStopsInTheCell()
    {
        open();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        dlg->PageControl1->setCurrentWidget(dlg->findChild<QWidget *>("Autoparco"));
        QTableView *g = grid("gridAutoparco");
        button("addAuto")->click();
        // Thirty letters go into the third cell, of which the first 20 must remain.
        testdb::typeKeys(g, "A78\tAMBULANZA\t" + QString(30, 'M'));
        // While a cell is being typed into, the focus is in its editor, a line edit inside the
        // grid. The editor's text is read before Return closes it.
        auto *cell = qobject_cast<QLineEdit *>(dlg->focusWidget());
        QVERIFY(cell && g->isAncestorOf(cell));
        QCOMPARE(cell->text(), QString(20, 'M'));
        testdb::pressKey(g, Qt::Key_Return);
        button("SaveAuto")->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(scalar("SELECT modello FROM park WHERE cod_auto = 'A78'").toString(), QString(20, 'M'));
    }

    // Several rows of one editing are saved together, or discarded together.
    void severalRowsTogether()
    {
        open();
        QTableView *g = grid("gridColonnine");
        const int before = scalar("SELECT COUNT(*) FROM colonnine").toInt();
        // The discarding round comes first and must leave the count alone, so the saving round can
        // still expect the starting count plus 2.
        for (bool keep : {false, true}) {
            button("AddCol")->click();
            typeCell(g, g->model()->rowCount() - 1, 0, keep ? "POSTO A" : "SCARTO A");
            typeCell(g, g->model()->rowCount() - 1, 1, "LORMEZZO");
            mod->TblColonnine->append(); // moving on posts the row
            typeCell(g, g->model()->rowCount() - 1, 0, keep ? "POSTO B" : "SCARTO B");
            typeCell(g, g->model()->rowCount() - 1, 1, "LORMEZZO");
            // One click decides for both rows, including the first, which was already posted to
            // the dataset but not yet to the server.
            button(keep ? "SaveCol" : "AnnCol")->click();
            QCOMPARE(scalar("SELECT COUNT(*) FROM colonnine").toInt(), before + (keep ? 2 : 0));
            QVERIFY(!mod->TblColonnine->updatesPending());
        }
        QCOMPARE(scalar("SELECT COUNT(*) FROM colonnine WHERE colonnina LIKE 'SCARTO%'").toInt(), 0);
        QCOMPARE(g->model()->rowCount(), before + 2);
    }

    void deleteAskAndApply()
    {
        open();
        testdb::adminSql(kDb, "INSERT INTO park (cod_auto, targa) VALUES ('Z99', 'ZZ999ZZ');");
        // The row was inserted by SQL, so the table must be read again before it can be located.
        frame::TfrmImpostazioni::ReopenTable(mod->TblPark);
        // locate also makes the row current, and the delete button works on the current row.
        QVERIFY(mod->TblPark->locate("cod_auto", "Z99"));
        answer = mbNo;
        button("delAuto")->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Eliminare il record?"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM park WHERE cod_auto = 'Z99'").toInt(), 1);
        answer = mbYes;
        button("delAuto")->click();
        // A confirmed deletion reaches the server at once, with no click on the save button.
        QCOMPARE(scalar("SELECT COUNT(*) FROM park WHERE cod_auto = 'Z99'").toInt(), 0);
        QVERIFY(!mod->TblPark->locate("cod_auto", "Z99"));
        QVERIFY(!mod->TblPark->updatesPending());
    }

    // A deletion that the server refuses is kept and said so: "Salva" and "A&nnulla" of the page
    // stay on, the dialog stays open until one of them is used; "A&nnulla" brings the row back.
    // A deletion of a row that another workstation removed meanwhile is said in plain words, and
    // nothing waits.
    void failedDeleteStaysInCache()
    {
        open();
        // Two rows for the two cases: the server refuses to delete one, and the other is removed
        // behind the dialog's back.
        testdb::adminSql(kDb, "INSERT INTO cliente (ragsoc) VALUES ('DITTA SPARITA'), ('DITTA TENUTA');");
        frame::TfrmImpostazioni::ReopenTable(mod->tblCliente);
        QVERIFY(mod->tblCliente->locate("ragsoc", "DITTA TENUTA"));
        testdb::adminSql(kDb, "CREATE TRIGGER no_delete_cliente BEFORE DELETE ON cliente FOR EACH ROW "
                              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'cancellazione rifiutata';");
        // Shared with the handler, which runs later from the event loop and might outlive this
        // function if a check returns early.
        auto seen = std::make_shared<QString>();
        testdb::whenModal<frame::TFrmException>([seen](frame::TFrmException *e) {
            *seen = e->TextLabel->toPlainText() + "|" + e->DetailsMemo->toPlainText();
            e->close();
        });
        button("DelCliente")->click();
        QTRY_VERIFY(!seen->isEmpty());
        // Dropped before the checks below, since a failing one leaves the test at once and the
        // trigger would then block deletions in later tests.
        testdb::adminSql(kDb, "DROP TRIGGER no_delete_cliente;");
        QVERIFY2(seen->startsWith(QString::fromUtf8("Salvataggio non riuscito: le modifiche non sono ancora registrate")),
                 qPrintable(*seen));
        QVERIFY(seen->endsWith("|cancellazione rifiutata"));
        // The refused deletion still waits in memory, while the transaction it was tried in must
        // be over.
        QVERIFY(mod->tblCliente->updatesPending());
        QVERIFY(!mod->Database->inTransaction());
        QVERIFY(button("AnnCliente")->isEnabled() && button("SaveCliente")->isEnabled());
        messages.clear();
        // With a deletion waiting, closing is answered by a message and the dialog stays.
        dlg->close();
        QVERIFY(dlg->isVisible());
        QCOMPARE(messages.size(), 1);
        button("AnnCliente")->click();
        QVERIFY(!mod->tblCliente->updatesPending());
        QVERIFY(mod->tblCliente->locate("ragsoc", "DITTA TENUTA"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM cliente WHERE ragsoc = 'DITTA TENUTA'").toInt(), 1);
        QVERIFY(button("DelCliente")->isEnabled() && dlg->OKBtn->isEnabled());

        messages.clear();
        QVERIFY(mod->tblCliente->locate("ragsoc", "DITTA SPARITA"));
        // The table in memory still has the row, so the deletion sent next finds nothing to delete
        // on the server.
        testdb::adminSql(kDb, "DELETE FROM cliente WHERE ragsoc = 'DITTA SPARITA';");
        const auto dialog = testdb::watchErrorDialog();
        button("DelCliente")->click();
        // This case is told by a plain message and not by the error dialog used for the refusal
        // above.
        QVERIFY(!*dialog);
        QCOMPARE(messages.size(), 2); // the question, then what happened
        QCOMPARE(messages[1].text, QString::fromUtf8("Un'altra postazione aveva già eliminato la riga."));
        QVERIFY(!mod->tblCliente->updatesPending());
        QVERIFY(!mod->tblCliente->locate("ragsoc", "DITTA SPARITA"));
    }

    // A price saved is in costo for the next tariff, which reads it afresh.
    void priceSavedAndRead()
    {
        open();
        const int code = 3;
        frame::TfrmImpostazioni *d = dlg.get();
        QCOMPARE(d->TIPO->currentData().toInt(), 1);
        // Code 3 differs from the 1 selected at the start, so the next check proves that the
        // choice moved the price table to another record.
        testdb::choose(d->TIPO, d->TIPO->itemText(d->TIPO->findData(code)));
        QCOMPARE(mod->TblCosto->value("cod").toInt(), code);
        QVERIFY(d->findChild<QLineEdit *>("COSTO_FISSO")->text().startsWith(QString::fromUtf8("€")));
        QVERIFY(d->findChild<QLineEdit *>("SCONTO_SOCI")->text().endsWith("%"));
        QVERIFY(!d->findChild<QLineEdit *>("COSTO_KM")->isEnabled());
        d->CostoEdit->click();
        // The tariff box is locked too, so the record cannot change under the edits.
        QVERIFY(!d->OKBtn->isEnabled() && !d->TIPO->isEnabled());
        QLineEdit *km = d->findChild<QLineEdit *>("COSTO_KM");
        QVERIFY(km->isEnabled());
        km->setFocus();
        // Selects the old price so that the typed one replaces it. The decimal comma in "1,75" is
        // stored as 1.75.
        km->selectAll();
        QTest::keyClicks(km, "1,75");
        d->CostoSalva->click();
        QVERIFY(d->OKBtn->isEnabled() && !km->isEnabled());
        QCOMPARE(testdb::scalar(kDb, QString("SELECT costo_km FROM costo WHERE cod = %1").arg(code)).toDouble(), 1.75);
        // "&Annulla" discards.
        d->CostoEdit->click();
        km->setFocus();
        km->selectAll();
        QTest::keyClicks(km, "9");
        d->CostoAnnulla->click();
        QCOMPARE(testdb::scalar(kDb, QString("SELECT costo_km FROM costo WHERE cod = %1").arg(code)).toDouble(), 1.75);
        // The 9 must be gone from the table in memory as well, not just absent from the database.
        QCOMPARE(mod->TblCosto->value("costo_km").toDouble(), 1.75);
    }

    // While a page edits its table, Esc and the close box keep the dialog open as it is, with the
    // program's warning (its "&Ok" and "&Cancel" are off then): nothing typed is left pending in
    // the shared table, to show up elsewhere or be written by a later save. Once the page saves
    // or cancels, the dialog closes.
    void closedWhileEditing_data()
    {
        // "buttons" packs the grid, the button that starts editing and the one that cancels it.
        // "rows" is a query that turns the stored rows into one text, run before and after to show
        // that nothing was written.
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("buttons"); // grid, add or modify, cancel
        QTest::addColumn<int>("column");       // the cell typed into
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("rows"); // the table's rows as stored, one text
        QTest::newRow("vehicle's date refused")
            << "Autoparco" << "gridAutoparco,modAuto,annAuto" << 4 << "01022024\n"
            << "SELECT GROUP_CONCAT(CONCAT_WS('|', id, cod_auto, tipo, modello, targa, immatric)) FROM park";
        QTest::newRow("new hospital") << "Ospedali" << "gridOspedali,AddOspe,annospe" << 0 << "OSPEDALE LASCIATO\n"
                                      << "SELECT GROUP_CONCAT(CONCAT_WS('|', id, ospedale, paese)) FROM ospedali";
        // No keys at all: being in editing is enough to hold the dialog open.
        QTest::newRow("new post, nothing typed") << "Colonnine" << "gridColonnine,AddCol,AnnCol" << 0 << ""
                                                 << "SELECT GROUP_CONCAT(CONCAT_WS('|', id, colonnina)) FROM colonnine";
        QTest::newRow("client") << "Clienti" << "gridClienti,modCliente,AnnCliente" << 1 << "VIA LASCIATA 1\n"
                                << "SELECT GROUP_CONCAT(CONCAT_WS('|', cod, ragsoc, indirizzo)) FROM cliente";
    }
    void closedWhileEditing()
    {
        QFETCH(QString, page);
        QFETCH(QString, buttons);
        QFETCH(int, column);
        QFETCH(QString, keys);
        QFETCH(QString, rows);
        const QString stored = scalar(rows).toString();
        open();
        dlg->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dlg.get()));
        dlg->PageControl1->setCurrentWidget(dlg->findChild<QWidget *>(page));
        QTableView *g = grid(qPrintable(buttons.section(',', 0, 0)));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, column)).center());
        button(qPrintable(buttons.section(',', 1, 1)))->click();
        testdb::typeKeys(g, keys);
        const QString warning = "Modifiche in corso. Salvare o annullare prima di chiudere";
        // Both ways of closing are tried on the same dialog, so the second also shows that the
        // first attempt left the editing as it was.
        for (bool byEscape : {true, false}) {
            messages.clear();
            if (byEscape)
                testdb::pressKey(dlg.get(), Qt::Key_Escape);
            else
                dlg->close();
            QVERIFY(dlg->isVisible());
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].text, warning);
            QCOMPARE(messages[0].kind, MsgKind::Warning);
        }
        QVERIFY(!dlg->OKBtn->isEnabled() && !dlg->CancelBtn->isEnabled());
        QCOMPARE(dlg->PageControl1->currentWidget(), dlg->findChild<QWidget *>(page));
        QVERIFY(button(qPrintable(buttons.section(',', 2, 2)))->isEnabled());
        // The grid can still be typed into: the refused closing did not end the editing.
        QVERIFY(g->editTriggers() != QAbstractItemView::NoEditTriggers);

        messages.clear();
        // Once the page has cancelled, the same Esc that was refused must close the dialog without
        // a message.
        button(qPrintable(buttons.section(',', 2, 2)))->click();
        testdb::pressKey(dlg.get(), Qt::Key_Escape);
        QVERIFY(!dlg->isVisible());
        QVERIFY(messages.isEmpty());
        // The casts bring the four tables to one pointer type for the list. All are checked in
        // each case, so a page that disturbed another page's table would be noticed.
        for (Dataset *ds : {static_cast<Dataset *>(mod->TblPark), static_cast<Dataset *>(mod->TblOspedali),
                            static_cast<Dataset *>(mod->TblColonnine), static_cast<Dataset *>(mod->tblCliente)})
            QVERIFY2(!ds->isEditing() && !ds->updatesPending() && !ds->hasRefusedText(), qPrintable(ds->objectName()));
        QCOMPARE(scalar(rows).toString(), stored);
    }

    // The price page being edited keeps the dialog open the same way.
    void closedWhilePriceEdited()
    {
        open();
        dlg->PageControl1->setCurrentWidget(dlg->findChild<QWidget *>("Prezzi"));
        dlg->CostoEdit->click();
        dlg->close();
        QVERIFY(dlg->isVisible());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Modifiche in corso. Salvare o annullare prima di chiudere"));
        // The edit survives the refused close and is ended by the page's own cancel button.
        QVERIFY(mod->TblCosto->isEditing());
        dlg->CostoAnnulla->click();
        dlg->close();
        QVERIFY(!dlg->isVisible());
        QVERIFY(!mod->TblCosto->isEditing());
    }

    void closingClosesClients()
    {
        open();
        QVERIFY(mod->tblCliente->isActive() && dlg->TipoServ->isActive());
        dlg->close();
        // The dialog closes these two on its way out, while the hospitals table stays open in the
        // shared module.
        QVERIFY(!mod->tblCliente->isActive() && !dlg->TipoServ->isActive());
        QVERIFY(mod->TblOspedali->isActive());
    }

    void look()
    {
        // Checks nothing: it saves pictures of the pages for viewing, and does so only if the
        // variable names a folder.
        const QString dir = qEnvironmentVariable("SIRPALO_PNG_DIR");
        if (dir.isEmpty())
            return;
        open();
        // A roomy size and the smallest one the dialog suggests. The width and the page index make
        // the file name, as in impostazioni_1024_0.png.
        for (QSize size : {QSize(1024, 768), dlg->minimumSizeHint()}) {
            dlg->resize(size);
            for (int i = 0; i < dlg->PageControl1->count(); ++i) {
                dlg->PageControl1->setCurrentIndex(i);
                dlg->grab().save(QString("%1/impostazioni_%2_%3.png").arg(dir).arg(size.width()).arg(i));
            }
        }
        // One more picture with the prompt cancelled, to see the locked pages.
        open(QString());
        dlg->grab().save(dir + "/impostazioni_noadmin.png");
    }
};

QTEST_MAIN(TstImpostazioni)
#include "tst_impostazioni.moc"
