/*
 * Checks the shared routines of the frame namespace and its error dialog against a real database
 * and a real INI file. One module object opens both in initTestCase and lends its scratch query,
 * settings and connection to the tests until cleanupTestCase. Message boxes go to a recorder that
 * gives a preset answer and keeps what would have been shown, while the error dialog is a real
 * window driven with mouse clicks. The tests share the module, so those that alter the INI file,
 * its path or the acronym put the old value back at the end.
 */
#include "TestDb.h"

#include "frame/UntCommon.h"
#include "frame/UntException.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_common");

// A file that can't be opened gives a null string, which compares equal to the text of an empty
// file.
QString readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
} // namespace

// The common routines shared by the forms, and the error dialog.
class TstCommon : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    testdb::MainModule mod;

    QString iniPath() const { return mod.iniPath(); }

private slots:
    void initTestCase()
    {
        // The INI text is part of the fixture: readIniString expects XY for the one key present
        // and an empty result for NOME ASSOCIAZIONE, which must therefore stay out of it.
        QVERIFY(mod.openFresh(kDb, QStringLiteral("\n[OPTIONS]\nSIGLA ASSOCIAZIONE=XY\n")));
        QVERIFY(mod->Database->isOpen());
        // Each row serves a case of getCoordinates: a plain match, a name stored twice with
        // different coordinates, and a name whose coordinates are NULL.
        testdb::adminSql(kDb, QStringLiteral("INSERT INTO colonnine (colonnina, comune, latitudine, longitudine) VALUES "
                                             "('SOSTA NORD', 'LORMEZZO', '44.1', '10.1'), "
                                             "('DOPPIA', 'LORMEZZO', '45.1', '11.1'), "
                                             "('DOPPIA', 'VALDORNA', '46.1', '12.1'), "
                                             "('SENZA COORDINATE', 'LORMEZZO', NULL, NULL);"));
    }

    void cleanupTestCase() { mod.reset(); }

    // Qt Test runs this before every test function and every data row, so the checks on the number
    // of messages start from zero.
    void init() { messages.clear(); }

    void capitalizeWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("firstOnly");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QString() << true << QString();
        QTest::newRow("empty, every word") << QString() << false << QString();
        QTest::newRow("one letter") << "a" << false << "A";
        QTest::newRow("two words") << "a b" << false << "A B";
        // With firstOnly, only the first character can become a capital and the other letters are
        // lowered, so SAN and CARLO lose theirs.
        QTest::newRow("first only") << "OSPEDALE SAN CARLO" << true << "Ospedale san carlo";
        QTest::newRow("every word") << "OSPEDALE SAN CARLO" << false << "Ospedale San Carlo";
        QTest::newRow("last character after a blank") << "via roma a" << false << "Via Roma A";
        QTest::newRow("post of the map menu") << "SOSTA NORD" << true << "Sosta nord";
        QTest::newRow("accented letter keeps lower case") << QString::fromUtf8("àncora") << true << QString::fromUtf8("àncora");
        // Only the unaccented letters change case here: ITT is lowered but À stays as it is,
        // giving "CittÀ".
        QTest::newRow("accented letter keeps upper case") << QString::fromUtf8("CITTÀ") << true << QString::fromUtf8("CittÀ");
        // With firstOnly it is the first character that counts, not the first letter: here that is
        // the blank, so "roma" stays lower case. With every word, the next row, the blank starts a
        // new word and gives " Roma".
        QTest::newRow("leading blank stays") << " roma" << true << " roma";
        QTest::newRow("leading blank, every word") << " roma" << false << " Roma";
        QTest::newRow("double blank") << "a  b" << false << "A  B";
        QTest::newRow("trailing blank") << "a " << false << "A ";
        QTest::newRow("digits") << "SS 62 nord" << false << "Ss 62 Nord";
    }
    void capitalizeWords()
    {
        QFETCH(QString, text);
        QFETCH(bool, firstOnly);
        QFETCH(QString, expected);
        const QString out = frame::CapitalizeWords(text, firstOnly);
        QCOMPARE(out, expected);
        // The conversion goes character by character, so leading, double and trailing blanks must
        // all survive.
        QCOMPARE(out.size(), text.size());
    }

    void getCoordinates_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("lat");
        QTest::addColumn<QString>("lon");
        QTest::newRow("exact") << "colonnine" << "colonnina" << "SOSTA NORD" << "44.1" << "10.1";
        // "Sosta nord" is what CapitalizeWords makes of "SOSTA NORD" for the map menu, so the
        // lookup has to find the row without regard to case.
        QTest::newRow("capitalised for a menu") << "colonnine" << "colonnina" << "Sosta nord" << "44.1" << "10.1";
        QTest::newRow("no row") << "colonnine" << "colonnina" << "NESSUNA" << "" << "";
        QTest::newRow("several rows: the first") << "colonnine" << "colonnina" << "DOPPIA" << "45.1" << "11.1";
        // NULL coordinates come back as empty strings, so a caller can't tell this case from a
        // name that has no row.
        QTest::newRow("row without coordinates") << "colonnine" << "colonnina" << "SENZA COORDINATE" << "" << "";
        // Were the name pasted into the SQL text, the condition would be true for every row and
        // coordinates would come back. Empty results show that it is compared as a plain value.
        QTest::newRow("quote in the name is a value") << "colonnine" << "colonnina" << "X' OR '1'='1" << "" << "";
        QTest::newRow("hospital") << "ospedali" << "ospedale" << "h. civile san giorgio" << "44.8577" << "10.8764";
    }
    void getCoordinates()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, name);
        QFETCH(QString, lat);
        QFETCH(QString, lon);
        const frame::Coordinates c = frame::GetCoordinates(table, column, name);
        // The name is returned as the caller wrote it, not as the table spells it, and also when
        // no row was found.
        QCOMPARE(c.name, name);
        QCOMPARE(c.latitude, lat);
        QCOMPARE(c.longitude, lon);
        // The scratch query is handed back closed and empty.
        QVERIFY(!mod->QryFind->isActive());
        QVERIFY(mod->QryFind->sql().trimmed().isEmpty());
    }

    void getCoordinatesFailureReachesTheCaller()
    {
        // The unknown column makes the server refuse the statement. The error must reach the
        // caller, yet the shared QryFind still has to be closed and emptied on the way out, as
        // after a successful lookup.
        QVERIFY_THROWS_EXCEPTION(DbError, frame::GetCoordinates("colonnine", "nessuna_colonna", "X"));
        QVERIFY(!mod->QryFind->isActive());
        QVERIFY(mod->QryFind->sql().trimmed().isEmpty());
    }

    void readIniString()
    {
        // The variable is set to "prior" before each read, so a routine that left it untouched
        // could not pass on the previous result.
        QString value = QStringLiteral("prior");
        frame::ReadIniString("OPTIONS", "SIGLA ASSOCIAZIONE", value);
        QCOMPARE(value, QString("XY"));
        value = QStringLiteral("prior");
        frame::ReadIniString("options", "sigla associazione", value); // names without regard to case
        QCOMPARE(value, QString("XY"));
        value = QStringLiteral("prior");
        frame::ReadIniString("OPTIONS", "NOME ASSOCIAZIONE", value); // absent key: empty, not the prior value
        QCOMPARE(value, QString());
    }

    // A missing file differs from a missing key: the read leaves the caller's value alone instead
    // of emptying it, and the write does nothing.
    void iniRoutinesWithoutTheFile()
    {
        QTemporaryDir empty;
        const QString saved = mod->IniFile;
        mod->IniFile = empty.filePath("servizi.ini");
        QString value = QStringLiteral("prior");
        frame::ReadIniString("OPTIONS", "SIGLA ASSOCIAZIONE", value);
        QCOMPARE(value, QString("prior"));
        frame::WriteIniString("OPTIONS", "SIGLA ASSOCIAZIONE", "AB");
        QVERIFY(!QFile::exists(mod->IniFile)); // the program never creates the file
        // The whole folder is checked, not just the INI path, so a leftover temporary file would
        // be noticed too.
        QVERIFY(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
        mod->IniFile = saved;
    }

    void writeIniString()
    {
        // The file is saved whole and written back at the end, because the other tests count on
        // its initial keys.
        const QString before = readFile(iniPath());
        frame::WriteIniString("OPTIONS", "NOME ASSOCIAZIONE", "Pubblica Assistenza Esempio");
        frame::WriteIniString("MAPPE", "BASE_COMUNE", "VALDORNA"); // a new section
        QString value;
        frame::ReadIniString("OPTIONS", "NOME ASSOCIAZIONE", value);
        QCOMPARE(value, QString("Pubblica Assistenza Esempio"));
        frame::ReadIniString("MAPPE", "BASE_COMUNE", value);
        QCOMPARE(value, QString("VALDORNA"));
        frame::ReadIniString("OPTIONS", "SIGLA ASSOCIAZIONE", value);
        QCOMPARE(value, QString("XY")); // the other keys stay
        QVERIFY(testdb::writeFile(iniPath(), before));
    }

    void setTabCaption_data()
    {
        QTest::addColumn<QString>("sigla");
        QTest::addColumn<QString>("caption");
        // The caption is a blank, the acronym, the first argument, two blanks and the second
        // argument in brackets: XY, A12 and 345 give " XYA12  (345)". An empty acronym simply
        // drops out and the leading blank stays.
        QTest::newRow("with acronym") << "XY" << " XYA12  (345)";
        QTest::newRow("empty acronym") << "" << " A12  (345)";
    }
    void setTabCaption()
    {
        QFETCH(QString, sigla);
        QFETCH(QString, caption);
        frame::TFrmAuto w;
        // SetTabCaption is given no window, so it reaches the tabs through this global. It is
        // cleared at the end because w lives on the stack.
        frame::FrmAuto = &w;
        auto *home = new QWidget;
        auto *service = new QWidget;
        w.addFormTab("Principale", home);
        // Nothing here selects a tab: the test relies on the tab added last being the current one,
        // which is why the new caption is expected at index 1.
        w.addFormTab("Nuova Missione (345)", service);
        const QString saved = mod->SiglaAssociazione;
        mod->SiglaAssociazione = sigla;
        frame::SetTabCaption("A12", "345");
        mod->SiglaAssociazione = saved;
        QCOMPARE(w.TabControl1->tabText(1), caption);
        QCOMPARE(w.TabControl1->tabText(0), QString("Principale")); // only the selected tab
        frame::FrmAuto = nullptr;
    }

    void askConfirmation_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("result");
        QTest::newRow("yes") << int(mbYes) << true;
        QTest::newRow("no") << int(mbNo) << false;
        // Closing the box without choosing a button counts as a refusal, so a destructive action
        // needs an explicit Yes.
        QTest::newRow("closed") << int(mbNone) << false;
    }
    void askConfirmation()
    {
        QFETCH(int, button);
        QFETCH(bool, result);
        messages.answer = MsgButton(button);
        QCOMPARE(frame::AskConfirmation("Eliminare il record ?"), result);
        // Put back before the recorded message is checked, so that a failure in those checks
        // doesn't leave a Yes or No answer to later tests.
        messages.answer = mbOK;
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Confirmation);
        QCOMPARE(messages[0].buttons, mbYes | mbNo);
        QCOMPARE(messages[0].text, QString("Eliminare il record ?"));
    }

    void showNotImplemented()
    {
        frame::ShowNotImplemented();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].buttons, int(mbOK));
        QCOMPARE(messages[0].text, QString::fromUtf8("Spiacente! Funzionalità ancora non implementata."));
    }

    void errorDialogCollapsesAndExpands()
    {
        frame::TFrmException dlg;
        auto *bevel = dlg.findChild<QWidget *>("BevelDetails");
        QVERIFY(bevel);
        QCOMPARE(dlg.windowTitle(), QString("Sirpalo - application error"));
        // New: collapsed, the separator is the bottom edge.
        QVERIFY(!dlg.detailsVisible());
        const int collapsed = dlg.height();
        // Collapsed, the dialog ends exactly where the separator begins, so the expected height is
        // taken from the bevel's position and not from a fixed number.
        QCOMPARE(collapsed, bevel->y());
        QCOMPARE(dlg.collapsedHeight(), collapsed);
        QCOMPARE(dlg.minimumHeight(), collapsed);
        // Equal minimum and maximum heights keep the operator from dragging the collapsed dialog
        // open; only the button does that.
        QCOMPARE(dlg.maximumHeight(), collapsed);
        QCOMPARE(dlg.DetailsBtn->text(), QString("&Details >>"));
        QVERIFY(!dlg.DetailsMemo->isEnabled());

        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.DetailsBtn, Qt::LeftButton);
        QVERIFY(dlg.detailsVisible());
        QCOMPARE(dlg.height(), 255); // the design height
        QCOMPARE(dlg.DetailsBtn->text(), QString("<< &Details"));
        QVERIFY(dlg.DetailsMemo->isEnabled());
        // QRect::bottom() is one less than the real lower edge, hence the + 1. The memo reaches
        // down to 252 of 255, leaving a margin of 3 pixels.
        QCOMPARE(dlg.DetailsMemo->geometry().bottom() + 1, 255 - 3);
        // Expanded, the dialog may be shrunk again, but at least 100 pixels stay below the
        // collapsed height for the details.
        QCOMPARE(dlg.minimumHeight(), collapsed + 100);

        QTest::mouseClick(dlg.DetailsBtn, Qt::LeftButton);
        QVERIFY(!dlg.detailsVisible());
        QCOMPARE(dlg.height(), collapsed); // exactly the first collapsed height
        QCOMPARE(dlg.DetailsBtn->text(), QString("&Details >>"));
        QVERIFY(!dlg.DetailsMemo->isEnabled());

        // The operator's own expanded height is kept for the next expansion.
        QTest::mouseClick(dlg.DetailsBtn, Qt::LeftButton);
        // 320 differs from the design height of 255, so the last check can tell a remembered
        // height from a return to the default.
        dlg.resize(dlg.width(), 320);
        QTest::mouseClick(dlg.DetailsBtn, Qt::LeftButton);
        QCOMPARE(dlg.height(), collapsed);
        QTest::mouseClick(dlg.DetailsBtn, Qt::LeftButton);
        QCOMPARE(dlg.height(), 320);
    }

    void failedWriteShowsTheDialogAndStops()
    {
        QString shownText, shownDetails;
        bool collapsedOnShow = false;
        // Must be set up before the failure is reported: the dialog is modal and holds this
        // function until the callback presses OK. The texts are copied out because the dialog
        // can't be counted on once it is closed.
        testdb::whenModal<frame::TFrmException>(
            [&](frame::TFrmException *dlg) {
                QCOMPARE(frame::FrmException, dlg);
                shownText = dlg->TextLabel->toPlainText();
                shownDetails = dlg->DetailsMemo->toPlainText();
                collapsedOnShow = !dlg->detailsVisible();
                QTest::mouseClick(dlg->OkBtn, Qt::LeftButton);
            },
            5000, 25);

        // A transaction with one row already written is left open on purpose, to see what the
        // failure report does with it.
        mod->Database->startTransaction();
        mod->Database->execute("INSERT INTO colonnine (colonnina) VALUES ('TRANSITORIA')");
        bool afterDialog = false;
        try {
            // Two levels are needed: the SilentAbort leaves from inside the inner handler, and an
            // exception thrown there can only be caught by an enclosing try. If reportWriteFailure
            // returned normally, afterDialog would become true.
            try {
                throw DbError("Duplicate entry '7' for key 'PRIMARY'");
            } catch (const std::exception &e) {
                frame::reportWriteFailure(nullptr, e);
            }
            afterDialog = true;
        } catch (const SilentAbort &) {
        }
        QVERIFY(!afterDialog);
        QVERIFY(!mod->Database->inTransaction());
        // No open transaction and no stored row together mean that it was rolled back, not
        // committed.
        QCOMPARE(testdb::scalar(kDb, "SELECT COUNT(*) FROM colonnine WHERE colonnina = 'TRANSITORIA'").toInt(), 0);
        // toPlainText() gives every line break as \n, whichever break the message was built with;
        // writeFailureTextOfTheMembersSave checks the exact characters.
        QCOMPARE(shownText, QString("Registrazioni non avvenute per problemi nei database.\nRivolgersi all' assistenza tecnica."));
        QCOMPARE(shownDetails, QString("Duplicate entry '7' for key 'PRIMARY'"));
        QVERIFY(collapsedOnShow);
        QVERIFY(messages.isEmpty()); // no other message
        QCOMPARE(frame::FrmException, nullptr);
    }

    // The failure's message wraps in the details: a long line is read whole, with no sideways scrolling.
    void errorDialogDetailsWrap()
    {
        frame::TFrmException dlg;
        const QString line = QString::fromUtf8("Impossibile applicare la modifica: il record è stato modificato o "
                                               "eliminato da un altro utente.");
        dlg.DetailsMemo->setPlainText(line);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QTest::mouseClick(dlg.DetailsBtn, Qt::LeftButton);
        // A precondition of the two checks below: on one line the text is wider than the view, so
        // a missing scroll range can only come from wrapping.
        QVERIFY(dlg.DetailsMemo->fontMetrics().horizontalAdvance(line) > dlg.DetailsMemo->viewport()->width());
        QCOMPARE(dlg.DetailsMemo->horizontalScrollBar()->maximum(), 0);
        QVERIFY(dlg.DetailsMemo->document()->firstBlock().layout()->lineCount() >= 2);
    }

    // A save whose outcome is unknown is not reported as failed: a warning says so, no error dialog.
    void unknownOutcomeIsNotAFailure()
    {
        // The watch starts before the report and lasts 500 ms; the 600 ms wait further down lets
        // it run out, so that "not shown" is a final answer.
        const auto dialogShown = testdb::watchErrorDialog(500);
        bool afterWarning = false;
        try {
            frame::reportWriteFailure(nullptr, CommitUnknownError("non è noto se i dati sono stati registrati"));
            afterWarning = true;
        } catch (const SilentAbort &) {
        }
        QTest::qWait(600);
        // The caller is still stopped by a SilentAbort, as after a real failure; only what the
        // operator sees is different.
        QVERIFY(!afterWarning);
        QVERIFY(!*dialogShown);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].text, QString::fromUtf8("non è noto se i dati sono stati registrati"));
    }

    // The two variants differ only in their line break: true gives \r\n, false a lone \r.
    void writeFailureTextOfTheMembersSave()
    {
        QCOMPARE(frame::dbWriteFailureText(true),
                 QString("Registrazioni non avvenute per problemi nei database.\r\nRivolgersi all' assistenza tecnica."));
        QCOMPARE(frame::dbWriteFailureText(false),
                 QString("Registrazioni non avvenute per problemi nei database.\rRivolgersi all' assistenza tecnica."));
    }

    void specialFolder()
    {
        QString path = QStringLiteral("prior");
        frame::GetSpecialFolderPath(16, path);
        QVERIFY(!path.isEmpty());
        // An unknown folder number empties the variable, so the path found just before can't be
        // mistaken for its result.
        frame::GetSpecialFolderPath(9999, path);
        QCOMPARE(path, QString());
    }
};

// The dialog and tab tests create widgets, which need the QApplication that this macro sets up.
QTEST_MAIN(TstCommon)
#include "tst_common.moc"
