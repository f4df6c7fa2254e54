/*
 * Builds the main data module over a temporary folder and checks the state its constructor leaves
 * behind. The settings test is table driven: a row gives the text of servizi.ini and the expected
 * alias, parameters, options, error box and open state. The other tests let the module open the
 * database, then watch the order in which the shared datasets are opened and closed, and what a
 * failure halfway leaves. Message boxes land in a recorder that is emptied before each test. The
 * test database and its two data sources are made once and shared, so rows added by one test stay
 * for those after it.
 */
#include "TestDb.h"

#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Protect.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_modserv");
// Marks the row that writes no file at all. An empty string could not do this, since it would
// stand for a file that exists but has no content.
const QString kNoFile = QStringLiteral("<no file>");

// Expected parameters when servizi.ini is missing. The lists are compared entry by entry, so order
// and spelling count. A [DATABASE] section replaces the whole list rather than merging with it:
// the rows that give just a database name expect a list of one entry.
const QStringList kBuiltIn = {
    "DATABASE NAME=db_kpw_4",     "USER NAME=",          "ODBC DSN=tarvena_servizi",
    "OPEN MODE=READ/WRITE",       "SCHEMA CACHE SIZE=8", "SQLQRYMODE=",
    "LANGDRIVER=",                "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
    "SCHEMA CACHE TIME=-1",       "MAX ROWS=-1",         "BATCH COUNT=200",
    "ENABLE SCHEMA CACHE=FALSE",  "SCHEMA CACHE DIR=",   "ENABLE BCD=FALSE",
    "ROWSET SIZE=20",             "BLOBS TO CACHE=64",   "PASSWORD=",
};

// Smallest section that reaches the test database. It ends with a line break so that a row can
// append further sections directly.
QString dbSection() { return QStringLiteral("[DATABASE]\nDATABASE NAME=%1\n").arg(kDb); }
} // namespace

// The main data module: what servizi.ini gives the program at start-up, and the shared datasets.
class TstModServ : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{mbCancel};

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        // Both sources lead to the same database, so either alias opens. Which one was chosen
        // shows in aliasName() alone.
        testdb::writeDataSource(QStringLiteral("tarvena_servizi"), kDb);
        testdb::writeDataSource(QStringLiteral("dsn_altro"), kDb);
    }
    // QtTest calls this before each data row too, so the check for exactly one message counts that
    // row's boxes and no earlier ones.
    void init() { messages.clear(); }

    // The values of a row must follow the order and types of the columns below, because QTest
    // matches them by position.
    void settingsFile_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("alias");
        QTest::addColumn<QString>("driver");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<bool>("feedRss");
        QTest::addColumn<bool>("autoComplete");
        QTest::addColumn<QString>("sigla");
        QTest::addColumn<QString>("mappaCoor");
        QTest::addColumn<QString>("feedNews");
        QTest::addColumn<QString>("motivi");
        QTest::addColumn<QString>("error"); // part of the error box's text; empty: no box
        QTest::addColumn<bool>("open");

        const QString pw = testdb::password();
        const QString news = QStringLiteral("/rss/118News.xml");

        // Built-in alias and parameters: the built-in database db_kpw_4 is not on the test server.
        QTest::newRow("no file") << kNoFile << "tarvena_servizi" << "" << kBuiltIn << false << false << "" << ""
                                 << "" << "" << "db_kpw_4" << false;
        // With a file present, missing keys take defaults: the built-in alias, FeedRss true, the
        // map strings and MOTIVI.TXT. Without a file these options stay false or empty, as the row
        // above expects.
        QTest::newRow("neither alias nor driver")
            << dbSection() + "[OPTIONS]\nSIGLA ASSOCIAZIONE=PA\n" << "tarvena_servizi" << "" << QStringList{"DATABASE NAME=" + kDb}
            << true << false << "PA" << "&sll=" << news << "MOTIVI.TXT" << "" << true;
        // When both are given the alias wins, and the driver name is expected to be empty.
        QTest::newRow("alias and driver: the alias")
            << "[ALIAS]\nALIASNAME=dsn_altro\n[DRIVER]\nDRIVERNAME=MYSQL\n" + dbSection() << "dsn_altro" << ""
            << QStringList{"DATABASE NAME=" + kDb} << true << false << "" << "&sll=" << news << "MOTIVI.TXT" << "" << true;
        // An alias key with nothing after it counts as no alias, so the driver is used and the
        // connection details come from the parameters. The port fills %1 first; the three
        // remaining texts go in with one call, so a percent sign in one of them is not taken for a
        // marker.
        QTest::newRow("driver without alias")
            << QString("[ALIAS]\nALIASNAME=\n[DRIVER]\nDRIVERNAME=MYSQL\n[DATABASE]\nSERVER NAME=127.0.0.1\nPORT=%1\n"
                       "DATABASE NAME=%2\nUSER NAME=%3\nPASSWORD=%4\n")
                   .arg(testdb::port())
                   .arg(kDb, testdb::user(), pw)
            << "" << "MYSQL"
            << QStringList{"SERVER NAME=127.0.0.1", QString("PORT=%1").arg(testdb::port()), "DATABASE NAME=" + kDb,
                           "USER NAME=" + testdb::user(), "PASSWORD=" + pw}
            << true << false << "" << "&sll=" << news << "MOTIVI.TXT" << "" << true;
        // Shared by the next two rows: a protected password and a plain one must end as the same
        // clear text in the parameters.
        const QStringList four = {"ODBC DSN=tarvena_servizi", "DATABASE NAME=" + kDb, "USER NAME=" + testdb::user(),
                                  "PASSWORD=" + pw};
        QTest::newRow("four parameters, protected password")
            << QString("[DATABASE]\nODBC DSN=tarvena_servizi\nDATABASE NAME=%1\nUSER NAME=%2\nPASSWORD=%3\n")
                   .arg(kDb, testdb::user(), protectText(pw))
            << "tarvena_servizi" << "" << four << true << false << "" << "&sll=" << news << "MOTIVI.TXT" << "" << true;
        QTest::newRow("password written by hand")
            << QString("[DATABASE]\nODBC DSN=tarvena_servizi\nDATABASE NAME=%1\nUSER NAME=%2\nPASSWORD=%3\n")
                   .arg(kDb, testdb::user(), pw)
            << "tarvena_servizi" << "" << four << true << false << "" << "&sll=" << news << "MOTIVI.TXT" << "" << true;
        // The protected text is decoded correctly but the server refuses the password. The options
        // are still filled in, so a failed login does not cost the other settings.
        QTest::newRow("wrong protected password")
            << QString("[DATABASE]\nDATABASE NAME=%1\nUSER NAME=%2\nPASSWORD=%3\n").arg(kDb, testdb::user(), protectText("sbagliata"))
            << "tarvena_servizi" << ""
            << QStringList{"DATABASE NAME=" + kDb, "USER NAME=" + testdb::user(), "PASSWORD=sbagliata"} << true << false
            << "" << "&sll=" << news << "MOTIVI.TXT" << "Access denied" << false;
        // The error box must name the alias that could not be found, and the options are loaded
        // all the same.
        QTest::newRow("unknown alias") << "[ALIAS]\nALIASNAME=nessuna_origine\n" + dbSection() << "nessuna_origine" << ""
                                       << QStringList{"DATABASE NAME=" + kDb} << true << false << "" << "&sll=" << news
                                       << "MOTIVI.TXT" << "nessuna_origine" << false;
        // A failed conversion ends the settings there: what follows stays empty, nothing is opened.
        QTest::newRow("FEEDRSS empty") << dbSection() + "[FEED]\nFEEDRSS=\n[OPTIONS]\nSIGLA ASSOCIAZIONE=PA\n"
                                       << "tarvena_servizi" << "" << QStringList{"DATABASE NAME=" + kDb} << false << false
                                       << "" << "" << "" << "" << "booleano" << false;
        QTest::newRow("FEEDRSS 0") << dbSection() + "[FEED]\nFEEDRSS=0\n" << "tarvena_servizi" << ""
                                   << QStringList{"DATABASE NAME=" + kDb} << false << false << "" << "&sll=" << news
                                   << "MOTIVI.TXT" << "" << true;
        // The key is in lower case here, and the word true is accepted as well as a number.
        QTest::newRow("FEEDRSS true") << dbSection() + "[FEED]\nfeedrss=true\n" << "tarvena_servizi" << ""
                                      << QStringList{"DATABASE NAME=" + kDb} << true << false << "" << "&sll=" << news
                                      << "MOTIVI.TXT" << "" << true;
        // A number other than zero means true, so -2 switches the feed on.
        QTest::newRow("FEEDRSS other number") << dbSection() + "[FEED]\nFEEDRSS=-2\n" << "tarvena_servizi" << ""
                                              << QStringList{"DATABASE NAME=" + kDb} << true << false << "" << "&sll="
                                              << news << "MOTIVI.TXT" << "" << true;
        // The order of reading is the program's, not the file's. MOTIVI stands after AUTOCOMPLETE
        // in the text and is still kept, while SIGLA ASSOCIAZIONE and the map settings come later
        // in the program's order and stay empty.
        QTest::newRow("AUTOCOMPLETE unreadable: earlier settings stay")
            << dbSection() + "[FEED]\nFEEDRSS=False\nNEWS=http://notizie.example/n.xml\n[OPTIONS]\nAUTOCOMPLETE=si\nMOTIVI=M.TXT\nSIGLA ASSOCIAZIONE=PA\n"
            << "tarvena_servizi" << "" << QStringList{"DATABASE NAME=" + kDb} << false << false << "" << ""
            << "http://notizie.example/n.xml" << "M.TXT" << "'si'" << false;
        QTest::newRow("AUTOCOMPLETE TRUE") << dbSection() + "[OPTIONS]\nAUTOCOMPLETE=TRUE\n" << "tarvena_servizi" << ""
                                           << QStringList{"DATABASE NAME=" + kDb} << true << true << "" << "&sll=" << news
                                           << "MOTIVI.TXT" << "" << true;
        // The address ends in ?f=q because settingsFile() checks that ending in every row that
        // expects the default coordinates string.
        QTest::newRow("MAPPE without MAPPA_COOR") << dbSection() + "[MAPPE]\nMAPPA_URL=http://mappe.example/?f=q\n"
                                                  << "tarvena_servizi" << "" << QStringList{"DATABASE NAME=" + kDb} << true
                                                  << false << "" << "&sll=" << news << "MOTIVI.TXT" << "" << true;
        // The default replaces a missing key, not an empty one: MappaCoor stays empty here.
        // Section and key are in lower case and are found all the same.
        QTest::newRow("MAPPA_COOR present and empty")
            << dbSection() + "[mappe]\nmappa_coor=\n" << "tarvena_servizi" << "" << QStringList{"DATABASE NAME=" + kDb}
            << true << false << "" << "" << news << "MOTIVI.TXT" << "" << true;
    }

    void settingsFile()
    {
        QFETCH(QString, ini);
        QFETCH(QString, alias);
        QFETCH(QString, driver);
        QFETCH(QStringList, params);
        QFETCH(bool, feedRss);
        QFETCH(bool, autoComplete);
        QFETCH(QString, sigla);
        QFETCH(QString, mappaCoor);
        QFETCH(QString, feedNews);
        QFETCH(QString, motivi);
        QFETCH(QString, error);
        QFETCH(bool, open);

        // Declared before the module, so the folder is removed after the module is gone.
        QTemporaryDir dir;
        if (ini != kNoFile)
            QVERIFY(testdb::writeFile(dir.filePath("servizi.ini"), ini));
        // The folder is passed with its closing slash. Reading the settings, opening the database
        // and reporting an error all happen in this constructor; nothing else is called before the
        // checks.
        frame::TModServ mod(dir.path() + "/");
        QCOMPARE(mod.Versione, QString("4.5"));
        QCOMPARE(mod.IniFile, dir.path() + "/servizi.ini");
        QCOMPARE(mod.Database->name(), QString("SERV"));
        QCOMPARE(mod.Database->aliasName(), alias);
        QCOMPARE(mod.Database->driverName(), driver);
        QCOMPARE(mod.Database->params(), params);
        QCOMPARE(mod.FeedRss, feedRss);
        QCOMPARE(mod.AutoComplete, autoComplete);
        QCOMPARE(mod.SiglaAssociazione, sigla);
        QCOMPARE(mod.MappaCoor, mappaCoor);
        // The empty case needs its own test, since every string ends with an empty one and
        // endsWith() would then accept any address.
        QVERIFY2(feedNews.isEmpty() ? mod.FeedUrlNews.isEmpty() : mod.FeedUrlNews.endsWith(feedNews),
                 qPrintable(mod.FeedUrlNews));
        QCOMPARE(mod.MotiviFile, motivi);
        // The default coordinates string serves as the sign that reading got as far as the map
        // settings. Rows that have a file but expect it empty get no further map checks.
        if (mappaCoor == "&sll=") { // the other map defaults came with it
            QCOMPARE(mod.MappaIndividua, QString("&q="));
            QCOMPARE(mod.MappaPartenza, QString("&saddr="));
            QCOMPARE(mod.MappaDestinazione, QString("&daddr="));
            QVERIFY(mod.MappaUrl.endsWith("?f=q"));
            QVERIFY(!mod.BaseIndirizzo.isEmpty());
        } else if (ini == kNoFile) {
            QVERIFY(mod.MappaUrl.isEmpty());
            QVERIFY(mod.BaseIndirizzo.isEmpty());
            QVERIFY(mod.BaseComune.isEmpty());
        }
        QCOMPARE(mod.Database->isOpen(), open);
        if (error.isEmpty()) {
            QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        } else {
            // The count comes first: a failed QCOMPARE leaves the function, so messages[0] is not
            // read from an empty list.
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages[0].kind, MsgKind::Error);
            QCOMPARE(messages[0].title, QString("Sirpalo"));
            QCOMPARE(messages[0].buttons, int(mbOK));
            QVERIFY2(messages[0].text.contains(error), qPrintable(messages[0].text));
        }
    }

    // CloseDatasets() works through the tables in a fixed order and stops at the staff table while
    // a record is being edited. The warning is followed by SilentAbort, which the caller has to
    // expect.
    void staffCloseWarning()
    {
        QTemporaryDir dir;
        QVERIFY(testdb::writeFile(dir.filePath("servizi.ini"), dbSection()));
        frame::TModServ mod(dir.path() + "/");
        mod.OpenDatasets();
        mod.TblGestVol->append();
        mod.TblGestVol->setValue("cognome", "ROSSI");

        QVERIFY_THROWS_EXCEPTION(SilentAbort, mod.CloseDatasets());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].buttons, int(mbOK));
        QCOMPARE(messages[0].text, QString("Modifiche in corso. Salvare o annullare prima di chiudere"));
        // The refused close must not lose the typed record.
        QVERIFY(mod.TblGestVol->isEditing());
        QVERIFY(!mod.TblServizi->isActive()); // closed before it
        QVERIFY(mod.TblPosizione->isActive()); // after it: still open
        QVERIFY(mod.TblGrado->isActive());

        messages.clear();
        // Cancelling ends the edit without storing it. The second close then has to cope with a
        // half-closed set, as TblServizi was already closed by the first attempt.
        mod.TblGestVol->cancel();
        mod.CloseDatasets();
        QVERIFY(messages.isEmpty());
        for (Dataset *ds : mod.sharedDatasets())
            QVERIFY2(!ds->isActive(), qPrintable(ds->objectName()));
    }

    void programEndsWithAStaffEditPending()
    {
        QTemporaryDir dir;
        QVERIFY(testdb::writeFile(dir.filePath("servizi.ini"), dbSection()));
        frame::TModServ mod(dir.path() + "/");
        // Set before the window is built, because the window opens the datasets of this module;
        // cleared only after the window is gone.
        frame::ModServ = &mod;
        {
            frame::TFrmAuto window; // opens the shared datasets
            QVERIFY(mod.TblGestVol->isActive());
            mod.TblGestVol->append();
            mod.TblGestVol->setValue("cognome", "BIANCHI");
        } // closing the program: the warning once, and the window goes all the same
        frame::ModServ = nullptr;
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Modifiche in corso. Salvare o annullare prima di chiudere"));
        // The window closed, yet the record was neither posted nor cancelled on its behalf.
        QVERIFY(mod.TblGestVol->isEditing());
    }

    void openDatasetsStopsAtTheFirstFailure()
    {
        // A database of its own, tst_modserv_senza, so that dropping a table does not disturb the
        // other tests. The name in servizi.ini prevails over the one in the data source, which
        // points to tst_modserv.
        const QString db = kDb + "_senza";
        testdb::freshDatabase(db);
        testdb::adminSql(db, "DROP TABLE park");
        QTemporaryDir dir;
        QVERIFY(testdb::writeFile(dir.filePath("servizi.ini"), QString("[DATABASE]\nDATABASE NAME=%1\n").arg(db)));
        frame::TModServ mod(dir.path() + "/");
        QVERIFY_THROWS_EXCEPTION(DbError, mod.OpenDatasets());
        // Nothing is rolled back: tables opened before the failure stay open, those after it are
        // never tried.
        QVERIFY(mod.TblOrariDispo->isActive()); // before park
        QVERIFY(!mod.TblPark->isActive());
        QVERIFY(!mod.TblColonnine->isActive()); // after it: not opened
        QVERIFY(!mod.TblGrado->isActive());
    }

    void resetSingleDatasetShowsTheCurrentRows()
    {
        QTemporaryDir dir;
        QVERIFY(testdb::writeFile(dir.filePath("servizi.ini"), dbSection()));
        frame::TModServ mod(dir.path() + "/");
        mod.TblColonnine->open();
        // Compared relative to this count, because the inserted row is not removed and the table
        // may already hold others.
        const int before = mod.TblColonnine->recordCount();
        testdb::adminSql(kDb, "INSERT INTO colonnine (colonnina) VALUES ('NUOVA SOSTA')");
        // The row was added behind the open dataset's back; the reset must fetch it and leave the
        // dataset open.
        mod.ResetSingleDataset(mod.TblColonnine);
        QVERIFY(mod.TblColonnine->isActive());
        QCOMPARE(mod.TblColonnine->recordCount(), before + 1);
    }
};

// The generated main() creates the application object that TFrmAuto needs. The moc output is
// included below it because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TstModServ)
#include "tst_modserv.moc"
