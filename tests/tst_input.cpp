// What a careless or hurried operator puts into the forms, through the shown widgets: pasted line
// breaks and control characters, times no clock shows, keys typed into a full edit or cell, and
// numbers no column or price list allows. Each case reads back what the server stored.
#include "ServiceFormKit.h"

#include "ui_untDispoMezzi.h"

#include "frame/UntImpostazioni.h"
#include "frame/UntPassword.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "register/UntTrasportato.h"
#include "registries/UntModelli.h"
#include "registries/untDispoMezzi.h"

#include <QClipboard>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

using namespace platform;

namespace {
// The database that the module is opened on and that the checks query directly, past the program's
// own datasets.
const QString kDb = QStringLiteral("tst_input");
// Stored as an MD5 hash in the password table and typed in clear into the password dialog, so both
// places must use this constant.
const QString kAdmin = QStringLiteral("amministra");

QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }

// Puts `text` on the clipboard and pastes it with Ctrl+V into `w`, over all it holds when `all`.
void paste(QWidget *w, const QString &text, bool all = true)
{
    QGuiApplication::clipboard()->setText(text);
    w->setFocus();
    // Without "all" the text goes in at the cursor, which the test of full edits needs in order to
    // paste at the start.
    if (all)
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(w, Qt::Key_V, Qt::ControlModifier);
}

// Replaces what `edit` holds by typing `keys`.
void typeOver(QLineEdit *edit, const QString &keys)
{
    // Real key events are used because setText() would skip the validator and would not emit
    // textEdited(), so the form might not react as it does to an operator.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClick(edit, Qt::Key_Home);
    QTest::keyClicks(edit, keys);
}

// Opens the editor of cell (row, col) of `grid` with F2, as the operator does on a cell that
// holds text to keep, and returns it.
QLineEdit *openCell(QTableView *grid, int row, int col)
{
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, col));
    QTest::keyClick(grid, Qt::Key_F2);
    // The open editor is found as the widget with the focus. The result is null when no line edit
    // has it, for example when the cell did not open, so callers check it before use.
    return qobject_cast<QLineEdit *>(QApplication::focusWidget());
}

// Closes an open cell's editor with Enter: the cell's value is written from the event loop.
void commitCell(QTableView *grid, QLineEdit *editor)
{
    QTest::keyClick(editor, Qt::Key_Return);
    // The focus returning to the grid is the sign that the editor has closed. A click on save
    // before that could miss the typed value. The editor pointer must not be used afterwards.
    QTRY_VERIFY(QApplication::focusWidget() == grid);
}

// Tabs and line feeds count as control characters here, so this suits one-line columns and not the
// notes.
bool hasControlCharacters(const QString &s)
{
    return std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}
} // namespace

// The tests share one database module and one settings, one availability and one template window,
// made in initTestCase(). Service forms are opened inside a test and closed by cleanup(). Dialog
// texts are collected in "messages" instead of waiting for an operator, and a test clears it
// between steps to tell which step raised which message.
class TstInput : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    testdb::MainModule mod;
    testdb::OpenWindows<reg::TfrmServizi> forms;
    std::unique_ptr<frame::TfrmImpostazioni> settings;
    // Owned here as plain pointers and deleted in cleanupTestCase(), before the module closes.
    registries::TfrmDispoMezzi *dispo = nullptr;
    registries::TFrmModelli *modelli = nullptr;

    void activate(QWidget *w)
    {
        w->show();
        w->activateWindow();
        // The focus is given to widgets of the active window, and openCell() looks for its editor
        // by focus. A failure here returns from this helper alone, not from the test that called
        // it.
        QVERIFY(QTest::qWaitForWindowActive(w));
    }
    // Joins the recorded texts into one string, used both to search for an expected message and to
    // explain a failed check.
    QString allMessages() const
    {
        QStringList texts;
        for (const MsgRequest &m : messages)
            texts << m.text;
        return texts.join(" | ");
    }
    // A transport service that "&Registra" can store, from the template and three choices.
    reg::TfrmServizi *newTransport()
    {
        reg::TfrmServizi *f = forms.open();
        // The type is chosen before FrameServizio() is asked for, because the edits below are
        // looked up inside the frame it returns.
        testdb::choose(f->TIPO, "TRASPORTO");
        QWidget *frame = f->FrameServizio();
        // Matches the template that initTestCase() inserts; renaming that row breaks this choice.
        kit::pick(frame->findChild<QComboBox *>("MODELLO"), "DIALISI ANDATA - ");
        testdb::choose(frame->findChild<QComboBox *>("MEZZO"), "AMB1");
        testdb::choose(frame->findChild<QComboBox *>("AUTISTA"), "ROSSI");
        testdb::choose(frame->findChild<QComboBox *>("CENTRALINO"), "BIANCHI");
        return f;
    }
    bool save(reg::TfrmServizi *f)
    {
        try {
            // A refused save can leave by SilentAbort, its message being already recorded. That
            // becomes false here, while other exceptions still reach the test as failures.
            return f->Save();
        } catch (const SilentAbort &) {
            return false;
        }
    }
    QWidget *pricePage()
    {
        activate(settings.get());
        // The page has to be the visible one, since an edit on a hidden tab page can't take the
        // focus that typing needs.
        settings->PageControl1->setCurrentWidget(settings->findChild<QWidget *>("Prezzi"));
        return settings->findChild<QWidget *>("Prezzi");
    }

private slots:
    void initTestCase()
    {
        QVERIFY(kit::openFrameTestModule(mod, kDb));
        // The values inserted here are relied on later: the fixed cost of 1500 is expected as "€
        // 1.500,00", and the template gives services a reason, addresses and valid times, so that
        // a test has to spoil just one field.
        testdb::adminSql(
            kDb, QString("UPDATE password SET password = MD5('%1') WHERE app = 'ADMIN';"
                         "DELETE FROM costo; INSERT INTO costo (cod, costo_fisso, costo_km, accompagnatore, "
                         "secondo_trasportato, fermo_macchina, sconto_soci) VALUES (1, 1500, 1.1, 60, 15, 8, 50);"
                         "INSERT INTO modelli (identificativo, nominativo, indirizzo, cap, paese, motivo, luogo, "
                         "luogo_citta, destinaz, destinaz_citta, km, costo, viaggio, richiedente, ora_serv, ora_fine, "
                         "bolla) VALUES ('DIALISI ANDATA', 'BASSI GIUSEPPE', 'VIA ROMA N. 12', 40100, 'LORMEZZO', "
                         "'DIALISI', 'VIA ROMA N. 12', 'LORMEZZO (LZ)', 'H. SANTA MARIA', 'LORMEZZO (LZ)', 30, 0, "
                         "'ANDATA', 'ASL LORMEZZO', '07.15', '07.45', 'TRUE');")
                         .arg(kAdmin));
        mod->TblCosto->close(); // the prices above
        mod->TblCosto->open();
        // The template row was inserted behind the dataset's back, so it has to be reopened to
        // show the row.
        mod->TblModelli->close();
        mod->TblModelli->open();
        // The settings window asks for the password through this global dialog, so it must exist
        // before the window is shown.
        frame::FrmPassword = new frame::TFrmPassword;
        dispo = new registries::TfrmDispoMezzi;
        modelli = new registries::TFrmModelli;
        modelli->resize(1024, 700);
        settings = std::make_unique<frame::TfrmImpostazioni>(nullptr);
        // The answer is arranged before show(), because the modal dialog runs an event loop of its
        // own and this function could not type into it then.
        testdb::whenModal<frame::TFrmPassword>([](frame::TFrmPassword *p) {
            p->edPassword->setText(kAdmin);
            p->btnOk->click();
        });
        settings->show();
        // While the password dialog is up it blocks input to the other windows, so the tests must
        // not begin until it has gone.
        QTRY_VERIFY(!QApplication::activeModalWidget());
    }

    void cleanupTestCase()
    {
        // Forms and windows go first and the module last, since they work on its datasets. The
        // global pointer is cleared after its dialog is deleted so that it does not dangle.
        forms.closeAll();
        settings.reset();
        delete modelli;
        delete dispo;
        delete frame::FrmPassword;
        frame::FrmPassword = nullptr;
        kit::closeFrameTestModule(mod);
    }

    // Several tests require that no message appeared, so texts left from an earlier test must not
    // count.
    void init() { messages.clear(); }
    void cleanup()
    {
        kit::closeFrameTestForms(mod, forms);
        // A failed check returns from the test at once and can leave the prices in edit mode.
        // Cancelling here lets the next test start from an unedited price list.
        if (mod->TblCosto->isEditing())
            settings->CostoAnnulla->click();
    }

    // Pasted into a service: one-line columns get blanks for line breaks and tabs and lose the other
    // control characters; the notes keep their lines.
    void pastedControlCharacters()
    {
        reg::TfrmServizi *f = newTransport();
        QWidget *frame = f->FrameServizio();
        auto *motivo = frame->findChild<QLineEdit *>("MOTIVO");
        // Traced: the line feed and the tab become one blank each and the bell vanishes without
        // one, so the column holds "RIGA1 RIGA2 TABBEL".
        paste(motivo, "RIGA1\nRIGA2\tTAB\aBEL");
        auto *from = frame->findChild<QLineEdit *>("luogo_indirizzo");
        QVERIFY(frame->findChild<QRadioButton *>("rdiFromIndirizzo")->isChecked());
        // The pair "\r\n" has to give one blank, not two: "VIA SECONDA RIGA". The check further
        // down compares just the start of the column, leaving room for text after the address.
        paste(from, "VIA\r\nSECONDA RIGA\n");
        kit::leave(from);
        auto *note = frame->findChild<QTextEdit *>("Note");
        paste(note, "PRIMA\nSECONDA");
        // The number is taken before saving, while the form still stands on this service; the
        // queries below find the row by it.
        const int num = kit::col(f, "num").toInt();
        QVERIFY2(save(f), qPrintable(allMessages()));

        const QString row = QString(" FROM servizi WHERE num = %1").arg(num);
        QCOMPARE(scalar("SELECT motivo" + row).toString(), QString("RIGA1 RIGA2 TABBEL"));
        const QString luogo = scalar("SELECT luogo" + row).toString();
        QVERIFY2(luogo.startsWith("VIA SECONDA RIGA") && !hasControlCharacters(luogo), qPrintable(luogo));
        QCOMPARE(scalar("SELECT CAST(note AS CHAR)" + row).toString(), QString("PRIMA\nSECONDA"));
        // The home page's list shows the whole reason.
        frame::FrmMain->RefreshQuery();
        // Every cell of the list is gathered, so the test doesn't depend on the order of columns
        // or rows. The list is then searched for a whole cell, so a shortened reason would fail.
        const QAbstractItemModel *m = frame::FrmMain->last10serv->model();
        QStringList shown;
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                shown << m->index(r, c).data().toString();
        QVERIFY2(shown.contains("RIGA1 RIGA2 TABBEL"), qPrintable(shown.join('|')));
    }

    // A vehicle's cell takes a pasted text as one line too.
    void pastedIntoCell()
    {
        activate(settings.get());
        settings->PageControl1->setCurrentWidget(settings->findChild<QWidget *>("Autoparco"));
        auto *grid = settings->findChild<QTableView *>("gridAutoparco");
        QVERIFY(mod->TblPark->locate("cod_auto", "AMB1"));
        // Editing is switched on before the cell is opened, and the save comes after the cell is
        // committed; the value passes from editor to dataset to server in that order.
        settings->findChild<QToolButton *>("modAuto")->click();
        // The row comes from the dataset's position, set by locate() above. Column 2 is the one
        // stored as "modello".
        QLineEdit *cell = openCell(grid, mod->TblPark->currentIndex(), 2);
        QVERIFY(cell);
        // "\r\n" and the tab give one blank each and the escape character is dropped, leaving
        // "FIAT DUCATO 4X4".
        paste(cell, "FIAT\r\nDUCATO\t4X4\x1b");
        commitCell(grid, cell);
        settings->findChild<QToolButton *>("SaveAuto")->click();
        QVERIFY2(messages.isEmpty(), qPrintable(allMessages()));
        QCOMPARE(scalar("SELECT modello FROM park WHERE cod_auto = 'AMB1'").toString(), QString("FIAT DUCATO 4X4"));
    }

    // A time no clock shows is refused where it is typed, with the field named; the row is not
    // stored until it is corrected.
    void impossibleTimes_data()
    {
        // "form" selects the window, "edit" is the object name of the line edit, and "label" is
        // the field name expected in the message. "2561" fails in both hour and minute, "1060" in
        // the minute alone, and "2400" shows that midnight can't be written as hour 24.
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("label");
        QTest::newRow("service start 99.99") << "service" << "ORA_SERV" << "99.99" << "Ora inizio";
        QTest::newRow("service end 2561") << "service" << "ORA_FINE" << "2561" << "Ora fine";
        QTest::newRow("service end minutes 60") << "service" << "ORA_FINE" << "1060" << "Ora fine";
        QTest::newRow("availability start 9999") << "dispo" << "ora_inizio" << "9999" << "Inizio disponibilità";
        QTest::newRow("availability end 2561") << "dispo" << "ora_fine" << "2561" << "Fine disponibilità";
        QTest::newRow("template start 2400") << "modelli" << "ora_serv" << "2400" << "Ora inizio";
    }
    void impossibleTimes()
    {
        QFETCH(QString, form);
        QFETCH(QString, edit);
        QFETCH(QString, keys);
        QFETCH(QString, label);
        QWidget *window = nullptr;
        reg::TfrmServizi *service = nullptr;
        // Each branch below opens its window on a new row and fills these two functions, so the
        // checks after it are written once for the three forms.
        std::function<bool()> store;        // the form's save; true when it stored
        std::function<int()> stored;        // rows of that kind on the server
        if (form == "service") {
            service = newTransport();
            window = service;
            const int num = kit::col(service, "num").toInt();
            store = [this, service] { return save(service); };
            // Counts by the new service's own number, so it gives 0 before the save and 1 after,
            // whatever other services are stored.
            stored = [num] { return scalar(QString("SELECT COUNT(*) FROM servizi WHERE num = %1").arg(num)).toInt(); };
        } else if (form == "dispo") {
            window = dispo;
            activate(dispo);
            dispo->acnNew->trigger();
            kit::pick(dispo->ui->MEZZO, "AMB1");
            if (!dispo->ui->rdiFine->isChecked())
                dispo->ui->rdiFine->click();
            // Triggering an action returns nothing, so success is read from the state: a refused
            // row is still pending. The template form is judged the same way by its dataset still
            // being in edit mode.
            store = [this] {
                dispo->acnSave->trigger();
                return !dispo->pending();
            };
            stored = [] { return scalar("SELECT COUNT(*) FROM oraridispo").toInt(); };
        } else {
            window = modelli;
            activate(modelli);
            modelli->sbNew->click();
            typeOver(modelli->findChild<QLineEdit *>("IDENTIFICATIVO"), "ORARIO");
            store = [this] {
                modelli->sbsave->click();
                return !mod->TblModelli->isEditing();
            };
            stored = [] { return scalar("SELECT COUNT(*) FROM modelli WHERE identificativo = 'ORARIO'").toInt(); };
        }
        const int before = stored();
        auto *le = window->findChild<QLineEdit *>(edit);
        QVERIFY(le && le->isEnabled());
        typeOver(le, keys);
        // Read back rather than taken from "keys", because the edit may show the digits in another
        // form: "2359" ends up as "23.59". The messages quote the edit's text.
        const QString typed = le->text();
        kit::leave(le);
        QVERIFY2(allMessages().contains(QString("non è un'ora valida per il campo '%1'").arg(label)),
                 qPrintable(allMessages()));
        // Leaving the edit has already raised one message. Clearing it makes the next check prove
        // that the save refuses the time by itself as well.
        messages.clear();
        QVERIFY(!store());
        QVERIFY2(allMessages().contains(QString("'%1' non è un'ora valida").arg(typed.trimmed())),
                 qPrintable(allMessages()));
        QCOMPARE(le->text(), typed);
        QCOMPARE(stored(), before);

        messages.clear();
        // The latest time allowed. The count must then rise by exactly one, so the refused attempt
        // has left no row behind.
        typeOver(le, "2359");
        QVERIFY2(store(), qPrintable(allMessages()));
        QCOMPARE(stored(), before + 1);
        if (form == "dispo") {
            // The edit's object name is also the column's name. MAX brings the value back as a
            // single result, and the table is emptied afterwards.
            QCOMPARE(scalar(QString("SELECT MAX(%1) FROM oraridispo").arg(edit)).toString(), QString("23.59"));
            testdb::adminSql(kDb, "DELETE FROM oraridispo;");
            dispo->hide();
        } else if (form == "modelli") {
            const QString read = "SELECT ora_serv FROM modelli WHERE identificativo = 'ORARIO'";
            QCOMPARE(scalar(read).toString(), QString("23.59"));
            // Removed so that another case using this template name would start from a count of 0.
            testdb::adminSql(kDb, "DELETE FROM modelli WHERE identificativo = 'ORARIO';");
        }
    }

    // A key typed into a full edit or cell is refused and the text kept, wherever the cursor is;
    // a paste goes in as far as there is room.
    void fullTextRefusesKeys_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("cell, key at the start") << "cell" << false << "ABCDEFGHIJKLMNOPQRST";
        QTest::newRow("cell, paste at the start") << "cell" << true << "XYABCDEFGHIJKLMNOPQR";
        QTest::newRow("edit, key at the start") << "edit" << false << "ABCDEFGHIJKLMNOPQRST";
        QTest::newRow("edit, paste at the start") << "edit" << true << "XYABCDEFGHIJKLMNOPQR";
    }
    void fullTextRefusesKeys()
    {
        QFETCH(QString, where);
        QFETCH(bool, pasted);
        QFETCH(QString, stored);
        // A full 20-character model, or 18 characters and room for two of the pasted three.
        const QString text = pasted ? "ABCDEFGHIJKLMNOPQR" : "ABCDEFGHIJKLMNOPQRST";
        // The cursor goes to the start because that is where a key could push the last character
        // out: "X" typed into a full text must not give "XABC…S".
        auto put = [pasted](QLineEdit *e) {
            QTest::keyClick(e, Qt::Key_Home);
            if (pasted)
                paste(e, "XYZ", false);
            else
                QTest::keyClick(e, Qt::Key_X, Qt::NoModifier);
        };
        if (where == "cell") {
            testdb::adminSql(kDb, QString("UPDATE park SET modello = '%1' WHERE cod_auto = 'AMB1'").arg(text));
            // The update bypassed the dataset, so it is reopened before the cell is edited.
            mod->TblPark->close();
            mod->TblPark->open();
            activate(settings.get());
            settings->PageControl1->setCurrentWidget(settings->findChild<QWidget *>("Autoparco"));
            auto *grid = settings->findChild<QTableView *>("gridAutoparco");
            QVERIFY(mod->TblPark->locate("cod_auto", "AMB1"));
            settings->findChild<QToolButton *>("modAuto")->click();
            QLineEdit *cell = openCell(grid, mod->TblPark->currentIndex(), 2);
            QVERIFY(cell);
            QCOMPARE(cell->text(), text);
            put(cell);
            QCOMPARE(cell->text(), stored); // what the open cell shows
            commitCell(grid, cell);
            settings->findChild<QToolButton *>("SaveAuto")->click();
            QVERIFY2(messages.isEmpty(), qPrintable(allMessages()));
            QCOMPARE(scalar("SELECT modello FROM park WHERE cod_auto = 'AMB1'").toString(), stored);
        } else {
            // The service's reason, 30 characters: a full one from the template's reason edit.
            const QString full = text + QString(30 - 20, u'0');
            reg::TfrmServizi *f = newTransport();
            auto *motivo = f->FrameServizio()->findChild<QLineEdit *>("MOTIVO");
            typeOver(motivo, full);
            QCOMPARE(motivo->text(), full);
            put(motivo);
            const QString expected = stored + QString(30 - 20, u'0');
            QCOMPARE(motivo->text(), expected);
            // The dataset must hold what the edit shows, or the save would store a text that the
            // operator never saw.
            QCOMPARE(kit::col(f, "motivo").toString(), expected);
            const int num = kit::col(f, "num").toInt();
            QVERIFY2(save(f), qPrintable(allMessages()));
            QCOMPARE(scalar(QString("SELECT motivo FROM servizi WHERE num = %1").arg(num)).toString(), expected);
        }
    }

    // Prices and numbers outside what the column and the price list allow: Salva names the field,
    // the typed text stays for correction, and nothing is stored.
    void pricesOutOfRange_data()
    {
        // "edit" is the object name, "column" the column read back from the server. The escort
        // price has twenty digits, more than a 64-bit integer can hold, so the refusal has to cope
        // with overflow as well as with a plain limit.
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("column");
        QTest::newRow("negative fixed cost") << "COSTO_FISSO" << "-5" << "Costo fisso" << "costo_fisso";
        QTest::newRow("escort beyond the maximum") << "COSTO_ACCOMP" << "99999999999999999999" << "Accompagnatore"
                                                   << "accompagnatore";
        QTest::newRow("cost per km just beyond") << "COSTO_KM" << "100000" << "Costo al km" << "costo_km";
        QTest::newRow("discount over 100 %") << "SCONTO_SOCI" << "150" << "Sconto soci" << "sconto_soci";
        QTest::newRow("negative discount") << "SCONTO_SOCI" << "-1" << "Sconto soci" << "sconto_soci";
    }
    void pricesOutOfRange()
    {
        QFETCH(QString, edit);
        QFETCH(QString, typed);
        QFETCH(QString, label);
        QFETCH(QString, column);
        pricePage();
        const QString read = QString("SELECT %1 FROM costo WHERE cod = 1").arg(column);
        // Compared again after the refused save and after the cancel, so neither may have changed
        // the stored price.
        const QVariant before = scalar(read);
        settings->CostoEdit->click();
        auto *le = settings->findChild<QLineEdit *>(edit);
        typeOver(le, typed);
        kit::leave(le);
        settings->CostoSalva->click();
        QVERIFY2(allMessages().contains(QString("'%1' non è un valore valido per il campo '%2'").arg(typed, label)),
                 qPrintable(allMessages()));
        QCOMPARE(le->text(), typed);
        // The prices stay in edit mode with the save button enabled, so the operator can correct
        // the value and try again without starting over.
        QVERIFY(mod->TblCosto->isEditing() && settings->CostoSalva->isEnabled() && le->isEnabled());
        QCOMPARE(scalar(read), before);
        settings->CostoAnnulla->click();
        QCOMPARE(scalar(read), before);
    }

    // After Salva every price shows as money, the one just typed (the edit still had the focus)
    // as the others.
    void pricesShownAsMoneyAfterSave()
    {
        pricePage();
        settings->CostoEdit->click();
        auto *km = settings->findChild<QLineEdit *>("COSTO_KM");
        // The decimal comma is typed as the operator would, and must reach the server as 1.25. The
        // edit is not left, so the save itself has to take up the text still being typed.
        typeOver(km, "1,25");
        QVERIFY(km->hasFocus());
        settings->CostoSalva->click();
        QVERIFY2(messages.isEmpty(), qPrintable(allMessages()));
        QCOMPARE(scalar("SELECT costo_km FROM costo WHERE cod = 1").toDouble(), 1.25);
        // Waits for the text to change, since it may be reformatted from the event loop after the
        // click.
        QTRY_COMPARE(km->text(), QString("€ 1,25"));
        // The members' discount is not in the list because it is a percentage and not money.
        for (const char *name : {"COSTO_FISSO", "COSTO_SECONDO", "COSTO_FERMO", "COSTO_ACCOMP"})
            QVERIFY2(settings->findChild<QLineEdit *>(name)->text().startsWith("€ "), name);
        // The price from initTestCase(), with a dot between thousands and a comma before the
        // cents.
        QCOMPARE(settings->findChild<QLineEdit *>("COSTO_FISSO")->text(), QString("€ 1.500,00"));
    }

    // A postcode longer than five digits is refused with the field named, in the template
    // registry and in a service's transported persons; nothing is cut short, and the corrected
    // row is stored.
    void postcodeTooLong_data()
    {
        QTest::addColumn<QString>("typed");
        // Six digits is the first length refused. Eleven digits, 12345678901, also exceed a 32-bit
        // integer, so the value must not wrap round or be cut into one that fits.
        QTest::newRow("six digits") << "123456";
        QTest::newRow("eleven digits") << "12345678901";
    }
    void postcodeTooLong()
    {
        QFETCH(QString, typed);
        activate(modelli);
        modelli->sbNew->click();
        typeOver(modelli->findChild<QLineEdit *>("IDENTIFICATIVO"), "CAP LUNGO");
        auto *cap = modelli->findChild<QLineEdit *>("CAP");
        typeOver(cap, typed);
        kit::leave(cap);
        // Whatever leaving the edit reported is dropped, so the message checked next comes from
        // the save.
        messages.clear();
        modelli->sbsave->click();
        QVERIFY2(allMessages().contains(QString("'%1' non è un valore valido per il campo 'CAP'").arg(typed)),
                 qPrintable(allMessages()));
        QCOMPARE(cap->text(), typed);
        QCOMPARE(scalar("SELECT COUNT(*) FROM modelli WHERE identificativo = 'CAP LUNGO'").toInt(), 0);
        messages.clear();
        // The edit is corrected but not left, so the save has to pick up the new text from it.
        typeOver(cap, "40100");
        modelli->sbsave->click();
        QVERIFY2(messages.isEmpty(), qPrintable(allMessages()));
        QCOMPARE(scalar("SELECT cap FROM modelli WHERE identificativo = 'CAP LUNGO'").toInt(), 40100);
        // The next data row uses the same name and expects to find no such template before its own
        // correction.
        testdb::adminSql(kDb, "DELETE FROM modelli WHERE identificativo = 'CAP LUNGO';");

        // The transported person's postcode: every digit stays typed, and the row is refused.
        reg::TfrmServizi *f = newTransport();
        auto *d = new reg::TFrmCaricato(f, f->dmServizio());
        d->show();
        d->acnNew->trigger();
        typeOver(d->edName, "ROSSI MARIO");
        typeOver(d->edAddress, "VIA ROMA 1");
        typeOver(d->edCity, "LORMEZZO");
        typeOver(d->edCAP, typed);
        // The edit must not limit the length: with digits dropped while typing, a wrong postcode
        // could pass as a valid one.
        QCOMPARE(d->edCAP->text(), typed);
        kit::leave(d->edCAP);
        messages.clear();
        d->acnSave->trigger();
        QVERIFY2(allMessages().contains(QString("'%1' non è un valore valido per il campo 'CAP'").arg(typed)),
                 qPrintable(allMessages()));
        QCOMPARE(d->edCAP->text(), typed);
        // The refused person is still being edited, so the correction below goes to the same row
        // and needs no second acnNew.
        QVERIFY(f->dmServizio()->TblTrasport->isEditing());
        // Corrected, the person is stored with the service.
        messages.clear();
        typeOver(d->edCAP, "40100");
        d->acnSave->trigger();
        QVERIFY2(messages.isEmpty(), qPrintable(allMessages()));
        // The dialog works on the service's data module, so it is deleted before the service is
        // saved and its form later closed.
        delete d;
        const int num = kit::col(f, "num").toInt();
        // The person was confirmed in the dialog, but the server is queried just after the service
        // itself is saved.
        QVERIFY2(save(f), qPrintable(allMessages()));
        const QString person = "SELECT cap FROM trasport WHERE num = %1 AND nominativo = 'ROSSI MARIO'";
        QCOMPARE(scalar(person.arg(num)).toInt(), 40100);
    }
};

// Creates a QApplication, which the widgets, the focus and the clipboard need.
QTEST_MAIN(TstInput)
#include "tst_input.moc"
