/*
 * Drives the maintenance dialog through its own widgets against a real MariaDB server, then checks
 * the memo, the recorded messages, the files written and the rows left in the tables. One module,
 * one dialog and one message recorder are shared by the test methods, so a test that opens another
 * module or dialog must destroy its own, point the global module back and build the shared dialog
 * again. Register tests fill the table first, run the check, then type the password and repair.
 * Export tests rewrite the ini file first, because the dump command is built from it.
 * Demonstration data lives in a database of its own, against which reloaded dumps are compared.
 */
#include "ServiceFormKit.h"

#include "ui_svrFrameGuardiaMed.h"

#include "frame/UntDBDump.h"
#include "register/svrFrameGuardiaMed.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "platform/Protect.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace platform;

namespace {
// The shared module works on this database; the demonstration one is filled once and then serves
// as the reference, and the last two receive dumps. Keeping them apart lets a dump be loaded
// without touching the rows it is compared with.
const QString kDb = QStringLiteral("tst_dbdump");
const QString kDemo = QStringLiteral("tst_dbdump_demo");
const QString kLoad = QStringLiteral("tst_dbdump_load");
const QString kRestore = QStringLiteral("tst_dbdump_restore");
// Plain text of the administrator password. Its MD5 is stored in the ADMIN row of both the working
// and the demonstration database, so the same word opens the repair, the export and the reset.
const QString kAdmin = QStringLiteral("amministra");
const QString kNoProblem = QStringLiteral("Non sono stati rilevati problemi.");
// Compared as a whole memo line, so a change of wording in the dialog must be made here too.
const QString kNotSequential =
    QStringLiteral("I numeri di schede non sono sequenziali, si consiglia di correggere l'errore");

QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }

// Empties the register and stores services with the numbers given, in that order.
void setNumbers(const QList<int> &nums)
{
    // Deleting first means an empty list leaves an empty register. The statements run in list
    // order, and the INSERT gives no id, so the server chooses it: for 7, 1, 3 the row numbered 7
    // is stored first.
    QString sql = "DELETE FROM servizi;";
    for (int n : nums)
        sql += QString("INSERT INTO servizi (num, tipo, centralino, bolla) VALUES (%1, 'TRASPORTO', 'ROSSI', '0');").arg(n);
    testdb::adminSql(kDb, sql);
}

// overrideCursor() is null when no override is set, so the pointer is tested before its shape is
// read.
bool busyCursor() { return QApplication::overrideCursor() && QApplication::overrideCursor()->shape() == Qt::WaitCursor; }

// MIN gives one row even where a number is repeated. For a number that is not stored it gives
// NULL, which toInt() turns into 0.
int idOf(int num) { return scalar(QString("SELECT MIN(id) FROM servizi WHERE num = %1").arg(num)).toInt(); }

// The id is that of a neighbouring row, not of the missing one: if 5 is stored with id 12, the
// line for 3 ends with "Vicino all'id 12".
QString missingLine(int num, int id) { return QString("Manca la scheda numero: %1 (Vicino all'id %2)").arg(num).arg(id); }

// Types into a field with a key release per character, as the operator does.
void typeInto(QLineEdit *e, const QString &text)
{
    // clear() changes the text without a key event, so handlers of key releases first run at the
    // first character typed and see the full text at the last one.
    e->clear();
    QTest::keyClicks(e, text);
}

// Runs the command-line client as the server's administrator with `files` as its input, one
// after the other on one connection.
bool loadFile(const QString &database, const QStringList &files, QString *err)
{
    QProcess p;
    // --no-defaults has to come first among the options. It keeps the option files of the machine
    // from changing the connection or the character set.
    p.start("mariadb", {"--no-defaults", "--default-character-set=utf8mb4", "--socket=" + testdb::socketPath(), "-uroot", database});
    for (const QString &file : files) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        // The data is only queued here; QProcess hands it to the client later, while
        // waitForFinished() runs.
        p.write(f.readAll());
    }
    // Gives the client its end of input once the queued data is written. Without it the client
    // would wait for more statements until the timeout below.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    *err = QString::fromUtf8(p.readAllStandardError());
    // Both parts are needed: a client that crashed has no meaningful exit code, and one that met
    // an SQL error ends normally with a code other than 0.
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}
} // namespace

// The maintenance dialog over a real database: the numbering check and repair, the export
// through the server's dump tool and the reset.
class TstDbDump : public QObject {
    Q_OBJECT
    QList<bool> busyAtMessage; // whether each message showed over the busy cursor
    // Answering OK at once keeps a message from blocking the test. The cursor is sampled at the
    // moment of the message, because afterwards it could no longer be told whether the dialog had
    // given it back in time.
    testdb::MessageRecorder messages{[this](const MsgRequest &) {
        busyAtMessage << busyCursor();
        return mbOK;
    }};
    // Declared before the dialog so that it is destroyed after it.
    testdb::MainModule mod;
    std::unique_ptr<frame::TFrmDBDump> dlg;
    QTemporaryDir out;

    // Skipping empty parts makes a blank memo an empty list, not a list with one empty string, and
    // ignores a final line break.
    QStringList memo() const { return dlg->Memo1->toPlainText().split('\n', Qt::SkipEmptyParts); }
    void newDialog()
    {
        // The new dialog is built before reset() deletes the old one, so both exist for a moment.
        // Where the old one must be gone first, as when another module is opened, the test calls
        // dlg.reset() beforehand.
        dlg.reset(new frame::TFrmDBDump());
        dlg->show();
    }

    // The demonstration database, made once.
    bool makeDemo()
    {
        // Lasts for the whole run, so the costly load is shared by the tests that need it. It is
        // set only at the very end: after a failed load the next call starts again from the server
        // script.
        static bool made = false;
        if (made)
            return true;
        testdb::serverScript({"freshdb", SIRPALO_TEST_DB_DIR, kDemo});
        QString err;
        // Both files go through one connection in this order, so session settings made by the
        // first still hold for the second.
        if (!loadFile(kDemo, {SIRPALO_SOURCE_DIR "/db/demo.sql", SIRPALO_SOURCE_DIR "/db/gen_register.sql"}, &err)) {
            qWarning("%s", qPrintable(err));
            return false;
        }
        // The loaded data brings its own passwords; the one typed by exportDemo() must match.
        testdb::adminSql(kDemo, QString("UPDATE password SET password = MD5('%1') WHERE app = 'ADMIN';").arg(kAdmin));
        return made = true;
    }

    // Exports the demonstration database to `file` through a dialog of its own, with the boxes as
    // `tick` leaves them; the text of the file. The dialog's messages are left in `messages`.
    QString exportDemo(const QString &file, const std::function<void(frame::TFrmDBDump &)> &tick)
    {
        testdb::MainModule demoMod;
        // The shared dialog goes before another module is opened, so that it does not outlive the
        // switch of database.
        dlg.reset();
        if (!demoMod.open(kDemo))
            return {};
        {
            // The inner block ends the dialog's life before its module is reset below.
            frame::TFrmDBDump d;
            d.show();
            d.filesql->setText(file);
            // Runs after construction, so the callback changes the boxes as they stand at opening
            // and needs to name only those that differ.
            tick(d);
            typeInto(d.passwordexport, kAdmin);
            // If the password was not accepted nothing is clicked, and the caller notices from the
            // missing message.
            if (d.esporta->isEnabled())
                d.esporta->click();
        }
        demoMod.reset();
        // The global pointer must name the shared module again before newDialog(), so that the new
        // dialog works on the first database.
        frame::ModServ = mod.get();
        newDialog();
        QFile f(file);
        // A file that cannot be opened gives an empty text. Callers look at the message first,
        // which tells a failed export from a wrong content.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // Whether `tables` of `database` hold the same rows as in the demonstration database.
    static bool sameRows(const QString &database, const QStringList &tables)
    {
        for (const QString &t : tables) {
            // The checksum compares the contents of a whole table in one statement, without
            // fetching its rows.
            const QString sum = QString("CHECKSUM TABLE %1;").arg(t);
            const QString count = QString("SELECT COUNT(*) FROM %1").arg(t);
            // Two empty tables would compare equal and prove nothing, so the reference must hold
            // rows. oraridispo is excused from this and may be empty.
            const bool filled = testdb::scalar(kDemo, count).toInt() > 0 || t == "oraridispo";
            // The result line starts with the qualified table name, which differs between the two
            // databases. section('\t', 1) drops it and keeps what follows the first tab, the
            // checksum.
            if (!filled || testdb::scalar(database, count) != testdb::scalar(kDemo, count)
                || testdb::adminSql(database, sum).section('\t', 1) != testdb::adminSql(kDemo, sum).section('\t', 1)) {
                qWarning("%s: not the rows of the demonstration", qPrintable(t));
                return false;
            }
        }
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(out.isValid());
        // The folder is given with a final slash on purpose: defaultFile() checks that joining the
        // file name does not double it.
        QVERIFY(mod.openFresh(kDb, "[DBEXPORT]\nDEFAULT PATH=" + out.path() + "/\n"));
        testdb::adminSql(kDb, QString("UPDATE password SET password = MD5('%1') WHERE app = 'ADMIN';").arg(kAdmin));
        // The module's tables must be open before the reset test, which looks at TblServizi
        // afterwards.
        mod->OpenDatasets();
        newDialog();
    }

    void cleanupTestCase()
    {
        // The dialog goes first, while the module it works with still exists.
        dlg.reset();
        mod.reset();
    }

    void init()
    {
        // Qt Test calls init() before each data row as well, so a later check for exactly one
        // message counts just that row's own.
        messages.clear();
        busyAtMessage.clear();
    }

    // The default file: the default folder joined once, the previous year's name.
    void defaultFile()
    {
        // filePath() puts in one slash between folder and name. In a run during 2030 the name
        // would be db_2029.sql.
        const QString expected = QDir(out.path()).filePath(QString("db_%1.sql").arg(QDate::currentDate().year() - 1));
        QCOMPARE(dlg->filesql->text(), expected);
        QVERIFY(!dlg->filesql->text().contains("//"));
        // This is the state at opening, so the test must stay ahead of those that tick boxes or
        // type passwords in the shared dialog. Qt Test runs the slots in the order of their
        // declaration.
        QVERIFY(!dlg->correcterror->isEnabled() && !dlg->esporta->isEnabled() && !dlg->svuota->isEnabled());
        QVERIFY(!dlg->passwordreinit->isEnabled());
        QVERIFY(dlg->chkServizi->isChecked() && dlg->chkTraportati->isChecked() && dlg->chkorari->isChecked());
        QVERIFY(!dlg->chkVolontari->isChecked() && !dlg->chkSoci->isChecked());
    }

    void sequenceCheck_data()
    {
        QTest::addColumn<QList<int>>("nums");
        QTest::addColumn<QList<int>>("missing");   // the numbers reported
        QTest::addColumn<QList<int>>("nearNum");   // the number whose row id each report names
        QTest::newRow("no gap") << QList<int>{1, 2, 3, 4, 5} << QList<int>{} << QList<int>{};
        // An empty register has no highest number to count up to, so it counts as having no
        // problem.
        QTest::newRow("empty") << QList<int>{} << QList<int>{} << QList<int>{};
        // Each report names the row of the next number present: 3 and 4 are both missing before 5,
        // so both give the id of row 5.
        QTest::newRow("1 2 5") << QList<int>{1, 2, 5} << QList<int>{3, 4} << QList<int>{5, 5};
        // Numbering is expected to start at 1, so 1 and 2 are reported although nothing is stored
        // below 3.
        QTest::newRow("lowest above 1") << QList<int>{3, 4, 6} << QList<int>{1, 2, 5} << QList<int>{3, 3, 6};
        // The check must follow the numbers and not the ids. Row 7 was stored first, yet 4, 5 and
        // 6 are reported next to it and 2 next to row 3.
        QTest::newRow("stored out of order") << QList<int>{7, 1, 3} << QList<int>{2, 4, 5, 6} << QList<int>{3, 7, 7, 7};
    }

    void sequenceCheck()
    {
        QFETCH(QList<int>, nums);
        QFETCH(QList<int>, missing);
        QFETCH(QList<int>, nearNum);
        setNumbers(nums);
        QStringList expected;
        // The ids can be looked up only now, after setNumbers() has stored the rows.
        for (int i = 0; i < missing.size(); ++i)
            expected << missingLine(missing[i], idOf(nearNum[i]));
        expected << (missing.isEmpty() ? kNoProblem : kNotSequential);
        for (int run = 0; run < 2; ++run) { // twice: the same lines once each
            dlg->checkconsistenza->click();
            QCOMPARE(memo(), expected);
            // The list kept for the repair must hold the same numbers as the memo, and must be
            // replaced, not added to, by the second run.
            QCOMPARE(QList<int>(dlg->schedeMancanti().begin(), dlg->schedeMancanti().end()), missing);
        }
        QVERIFY(messages.isEmpty());
        // Finding gaps does not enable the repair by itself; that takes a key release in the
        // password field, as repairPassword() shows.
        QVERIFY(!dlg->correcterror->isEnabled());
    }

    // A repeated number (possible only without the unique key) reports nothing; also where it
    // repeats across the rows read at a time.
    void repeatedNumbers()
    {
        // The unique key would refuse the second 2, so a plain index takes its place until the end
        // of the test.
        testdb::adminSql(kDb, "ALTER TABLE servizi DROP INDEX num, ADD KEY num (num);");
        setNumbers({1, 2, 2, 3});
        dlg->checkconsistenza->click();
        QCOMPARE(memo(), QStringList{kNoProblem});
        // seq_1_to_45000 is a table that MariaDB's sequence engine makes up from its name. The
        // numbers 19990 to 20030 are all stored as 19990, so 41 rows in a row share one number,
        // and the next number present is 20031.
        testdb::adminSql(kDb, "DELETE FROM servizi; INSERT INTO servizi (num, tipo, centralino, bolla) "
                              "SELECT IF(seq BETWEEN 19990 AND 20030, 19990, seq), 'T', 'R', '0' FROM seq_1_to_45000 "
                              "WHERE seq NOT IN (30000, 44999);");
        dlg->checkconsistenza->click();
        // After 19990 the numbers 19991 to 20030 are missing, 40 lines that all name row 20031:
        // two are written out here and 38 come from the loop.
        QCOMPARE(memo(), (QStringList{missingLine(19991, idOf(20031)), missingLine(19992, idOf(20031))}
                          + [] {
                                QStringList l;
                                for (int n = 19993; n <= 20030; ++n)
                                    l << missingLine(n, idOf(20031));
                                return l;
                            }()
                          + QStringList{missingLine(30000, idOf(30001)), missingLine(44999, idOf(45000)), kNotSequential}));
        // The repeated rows have to go before the unique key can be made again. The repair tests
        // further on count on that key to refuse a number stored twice.
        testdb::adminSql(kDb, "DELETE FROM servizi; ALTER TABLE servizi DROP INDEX num, ADD UNIQUE KEY num (num);");
    }

    // A register larger than one read, with gaps on either side of the reads' edges.
    void largeRegister()
    {
        // Leaves 64995 rows. The gaps sit at the very start, as a pair at 20000 and 20001, singly
        // at 40001 and just before the last number.
        testdb::adminSql(kDb, "DELETE FROM servizi; INSERT INTO servizi (num, tipo, centralino, bolla) "
                              "SELECT seq, 'T', 'R', '0' FROM seq_1_to_65000 WHERE seq NOT IN (1, 20000, 20001, 40001, 64999);");
        dlg->checkconsistenza->click();
        // The pair shares one neighbour: 20000 and 20001 both name the row of 20002.
        QCOMPARE(memo(), (QStringList{missingLine(1, idOf(2)), missingLine(20000, idOf(20002)),
                                      missingLine(20001, idOf(20002)), missingLine(40001, idOf(40002)),
                                      missingLine(64999, idOf(65000)), kNotSequential}));
    }

    // The check shows the busy cursor while it reads the register, and gives it back after, also
    // when it fails.
    void checkBusy()
    {
        setNumbers({1, 2, 5});
        QList<bool> busyWhileWriting;
        // textChanged is emitted while the memo is being written, so the lambda sees the cursor as
        // it is during the check and not after it.
        auto seen = connect(dlg->Memo1, &QPlainTextEdit::textChanged, this, [&] { busyWhileWriting << busyCursor(); });
        dlg->checkconsistenza->click();
        // The lambda holds a reference to a local list, so the connection must not outlive this
        // method.
        disconnect(seen);
        // An empty list contains no false either, so without this line the next one could pass
        // with nothing seen.
        QVERIFY(!busyWhileWriting.isEmpty());
        QVERIFY(!busyWhileWriting.contains(false));
        // Two missing numbers, 3 and 4, and the closing line.
        QCOMPARE(memo().size(), 3);
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(messages.isEmpty());

        // With its table renamed the check cannot read. The name is put back before the first
        // comparison, since a failing one returns from the test and would leave the later tests
        // without the table.
        testdb::adminSql(kDb, "RENAME TABLE servizi TO servizi_altrove;");
        dlg->checkconsistenza->click();
        testdb::adminSql(kDb, "RENAME TABLE servizi_altrove TO servizi;");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Error);
        // One message, shown when the busy cursor had already been given back.
        QCOMPARE(busyAtMessage, QList<bool>{false});
        QVERIFY(!QApplication::overrideCursor());
    }

    // A repair of thousands of numbers counts them on a bar that repaints as they are written,
    // under the busy cursor, in one transaction (nothing is seen elsewhere before its end); the
    // dialog takes no input meanwhile. The result is the same as ever.
    void repairProgress()
    {
        constexpr int kMissing = 3000;
        // With 1 and 3002 stored, the numbers 2 to 3001 are missing, exactly 3000.
        setNumbers({1, kMissing + 2});
        dlg->checkconsistenza->click();
        QCOMPARE(dlg->schedeMancanti().size(), kMissing);
        // Kept to show at the end that the memo was not written again.
        const QStringList checked = memo();
        typeInto(dlg->correctpassword, kAdmin);
        auto *bar = dlg->findChild<QProgressBar *>("progress");
        QVERIFY(bar);
        QVERIFY(!bar->isVisible());

        struct Painted : QObject {
            QList<int> values;
            bool eventFilter(QObject *o, QEvent *e) override
            {
                // Paint events arrive when the bar is really drawn, so the list holds what the
                // operator could see and not what setValue() was given.
                if (e->type() == QEvent::Paint)
                    values << static_cast<QProgressBar *>(o)->value();
                // Returning false lets the bar go on and paint itself.
                return false;
            }
        } painted;
        bar->installEventFilter(&painted);
        // Seen from the event loop while the repair runs.
        QList<bool> busyMeanwhile;
        // Starts at -1 so that a timer that never got its chance fails the comparison with 0
        // below.
        int seenElsewhere = -1;
        QTimer meanwhile;
        connect(&meanwhile, &QTimer::timeout, this, [&] {
            // Acts while some numbers are written and more than half are still to come, which is
            // from 1 to 1499. Outside that range it returns and tries again at the next turn of
            // the event loop.
            if (bar->value() <= 0 || bar->value() >= kMissing / 2)
                return;
            // Stopped before the probes so that they run once, even if something below lets events
            // through.
            meanwhile.stop();
            busyMeanwhile << busyCursor();
            if (const QString dir = qEnvironmentVariable("SIRPALO_PNG_DIR"); !dir.isEmpty())
                dlg->grab().save(dir + "/dbdump_repair.png");
            // Counts the placeholders from outside the repair. Rows of a transaction that is still
            // open are not visible there, so the count must be 0 although the bar has moved.
            seenElsewhere = scalar(QString("SELECT COUNT(*) FROM servizi WHERE num BETWEEN 2 AND %1").arg(kMissing + 1)).toInt();
            // Three attempts to disturb the repair: closing by key, closing by button and starting
            // another check. Their lack of effect is verified after the repair.
            QTest::keyClick(dlg.get(), Qt::Key_Escape);
            QTest::mouseClick(dlg->Button1, Qt::LeftButton);
            QTest::mouseClick(dlg->checkconsistenza, Qt::LeftButton);
            busyMeanwhile << busyCursor();
        });
        // An interval of 0 fires whenever events are processed, so it runs only if the repair
        // itself lets the event loop turn.
        meanwhile.start(0);
        // click() returns when the repair has ended; the timer above does its work inside this
        // call.
        dlg->correcterror->click();
        meanwhile.stop();
        bar->removeEventFilter(&painted);

        // Two samples, before and after the attempted input: neither attempt took the busy cursor
        // away.
        QCOMPARE(busyMeanwhile, (QList<bool>{true, true}));
        QCOMPARE(seenElsewhere, 0);
        int between = 0;
        // The comparison counts as 1 or 0, so this adds up the repaints with a value from 1 to
        // 2999.
        for (int v : painted.values)
            between += v > 0 && v < kMissing;
        QVERIFY2(between >= 3, qPrintable(QString::number(between)));
        // The bar may be painted twice with the same value but must not go back.
        QVERIFY(std::is_sorted(painted.values.begin(), painted.values.end()));
        QVERIFY(dlg->isVisible()); // Esc and "Esci" meanwhile did nothing
        QVERIFY(!bar->isVisible());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Errori corretti."));
        QCOMPARE(busyAtMessage, QList<bool>{false});
        QVERIFY(!QApplication::overrideCursor());
        // The two rows stored at the start and 3000 placeholders make 3002 distinct numbers.
        QCOMPARE(scalar("SELECT COUNT(DISTINCT num) FROM servizi").toInt(), kMissing + 2);
        // The placeholders carry deleted = 1: they fill the numbering without standing for a real
        // service.
        QCOMPARE(scalar(QString("SELECT COUNT(*) FROM servizi WHERE num BETWEEN 2 AND %1 AND centralino = 'SYSTEM'"
                                " AND tipo = 'RIALLINEAMENTO' AND deleted = 1")
                            .arg(kMissing + 1))
                     .toInt(),
                 kMissing);
        QCOMPARE(memo(), checked); // the check clicked meanwhile did not run again
    }

    // "Correggi errori" needs a key released in its field after a check found missing numbers.
    void repairPassword()
    {
        setNumbers({1, 2, 5});
        dlg->Memo1->clear();
        dlg->checkconsistenza->click();
        dlg.reset(); // a fresh dialog: nothing found yet
        newDialog();
        // The password is right, but this dialog has not found gaps yet, so the release of its
        // keys enables nothing.
        typeInto(dlg->correctpassword, kAdmin);
        QVERIFY(!dlg->correcterror->isEnabled());
        dlg->checkconsistenza->click();
        QVERIFY(!dlg->correcterror->isEnabled()); // typed before the check
        // The End key leaves the text as it is; its release alone makes the dialog look at the
        // password again, now with missing numbers known.
        QTest::keyClick(dlg->correctpassword, Qt::Key_End);
        QVERIFY(dlg->correcterror->isEnabled());
        // Each release decides afresh, so a wrong text takes the button away again.
        typeInto(dlg->correctpassword, "sbagliata");
        QVERIFY(!dlg->correcterror->isEnabled());
        typeInto(dlg->correctpassword, kAdmin);
        QVERIFY(dlg->correcterror->isEnabled());
    }

    void repairThenCheck()
    {
        setNumbers({1, 2, 5});
        dlg->checkconsistenza->click();
        typeInto(dlg->correctpassword, kAdmin);
        dlg->correcterror->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Errori corretti."));
        // The list is emptied by the repair, so the same numbers cannot be inserted twice.
        QVERIFY(dlg->schedeMancanti().isEmpty());
        QCOMPARE(scalar("SELECT GROUP_CONCAT(num ORDER BY num) FROM servizi").toString(), QString("1,2,3,4,5"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM servizi WHERE num IN (3,4) AND centralino = 'SYSTEM' AND note = "
                        "'RIALLINEAMENTO NUMERO SERVIZI' AND tipo = 'RIALLINEAMENTO' AND bolla = '0' AND deleted = 1 "
                        "AND DAE = 'False'")
                     .toInt(),
                 2);
        dlg->checkconsistenza->click();
        QCOMPARE(memo(), QStringList{kNoProblem});
        // A second repair inserts nothing and says the same.
        messages.clear();
        // click() does nothing on a disabled button, so the message expected next also shows that
        // the button was still enabled.
        dlg->correcterror->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Errori corretti."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM servizi").toInt(), 5);
    }

    // A placeholder that cannot be written stops the repair with the reason; those written stay,
    // and a new check shows exactly what is still missing.
    void repairFailureInTheMiddle()
    {
        setNumbers({1, 2, 6});
        dlg->checkconsistenza->click();
        typeInto(dlg->correctpassword, kAdmin);
        // The number 4 is stored after the check, so the dialog still lists 3, 4 and 5 as missing.
        // The repair writes 3, meets the unique key at 4 and stops before 5.
        testdb::adminSql(kDb, "INSERT INTO servizi (num, tipo, centralino, bolla) VALUES (4, 'T', 'ALTRA', '0');");
        dlg->correcterror->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Error);
        // The message must give both the number it stopped at and the server's own reason.
        QVERIFY2(messages[0].text.contains("4") && messages[0].text.contains("Duplicate"), qPrintable(messages[0].text));
        QCOMPARE(busyAtMessage, QList<bool>{false});
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!dlg->findChild<QProgressBar *>("progress")->isVisible());
        // The old list no longer matches the register, so it is dropped and a new check is needed.
        QVERIFY(dlg->schedeMancanti().isEmpty());
        // 3 was kept although the repair failed after it, 4 is the row stored from outside, and 5
        // was not reached.
        QCOMPARE(scalar("SELECT GROUP_CONCAT(num ORDER BY num) FROM servizi").toString(), QString("1,2,3,4,6"));
        dlg->checkconsistenza->click();
        QCOMPARE(memo(), (QStringList{missingLine(5, idOf(6)), kNotSequential}));
    }

    void exportPassword()
    {
        typeInto(dlg->passwordexport, "sbagliata");
        QVERIFY(!dlg->esporta->isEnabled());
        typeInto(dlg->passwordexport, kAdmin);
        QVERIFY(dlg->esporta->isEnabled());
        // Removing the last letter is enough: the release compares the shortened text.
        QTest::keyClick(dlg->passwordexport, Qt::Key_Backspace);
        QVERIFY(!dlg->esporta->isEnabled());
    }

    // The tool's arguments: no password, no shell; the tables in their order after the database.
    void exportArguments()
    {
        // The ini file holds the password in the form protectText() gives it. The quote and the
        // blank in it would show any careless joining of the command. The command is only built
        // here and not run, so the account need not exist yet.
        testdb::writeFile(mod.iniPath(), "[DATABASE]\nDATABASE NAME=" + kDb + "\n[DBEXPORT]\nUSERNAME=esporta\nPASSWORD="
                                             + protectText("s3gr\"et o") + "\nDB HOST=127.0.0.1\n");
        dlg->filesql->setText(out.path() + "/a b.sql");
        frame::TFrmDBDump::DumpCommand c = dlg->dumpCommand();
        QVERIFY(c.program.endsWith("mariadb-dump") || c.program.endsWith("mysqldump"));
        QVERIFY(QFileInfo(c.program).isAbsolute());
        // The path with its blank stays one element of the list, with no quotes added.
        QCOMPARE(c.args.mid(0, 3), (QStringList{"--result-file=" + out.path() + "/a b.sql", "--user=esporta",
                                                "--host=127.0.0.1"}));
        // Starts one element before the "--", which marks the end of the options, so what follows
        // is read as names: first the database, then the tables ticked.
        QCOMPARE(c.args.mid(c.args.indexOf("--") - 1),
                 (QStringList{"--skip-triggers", "--", kDb, "servizi", "trasport", "oraridispo"}));
        QVERIFY(!c.args.join(' ').contains("s3gr"));
        // The password travels in the tool's environment, because arguments show up in the list of
        // processes.
        QCOMPARE(c.env.value("MYSQL_PWD"), QString("s3gr\"et o"));
        for (QCheckBox *b : {dlg->chkServizi, dlg->chkTraportati, dlg->chkorari})
            b->setChecked(false);
        dlg->chkSoci->setChecked(true);
        // The position found in the first command still fits, since only the tables after "--"
        // have changed.
        QCOMPARE(dlg->dumpCommand().args.mid(c.args.indexOf("--")), (QStringList{"--", kDb, "soci"}));
        dlg->chkSoci->setChecked(false);
        // With no box ticked the database name comes last, and the dump tool then takes the whole
        // database.
        QCOMPARE(dlg->dumpCommand().args.last(), kDb);
        // Puts back the boxes ticked at opening, which the later tests start from.
        for (QCheckBox *b : {dlg->chkServizi, dlg->chkTraportati, dlg->chkorari})
            b->setChecked(true);
    }

    // Exports as a user with only what a dump needs; the message follows the tool's outcome.
    void exportRuns_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("allTables");
        QTest::addColumn<bool>("ok");
        QTest::newRow("three tables") << "db.sql" << "giusta" << true << true;
        QTest::newRow("no table") << "tutto.sql" << "giusta" << false << true;
        // The name must reach the tool as one argument. If a shell read the command, the part in
        // brackets would run and leave a file named pwned.
        QTest::newRow("blanks and quotes") << "my \"dump\" 'x' $(touch pwned) ;.sql" << "giusta" << true << true;
        // The account's real password is "giusta", so here the server refuses the tool itself,
        // after the dialog has accepted the administrator.
        QTest::newRow("wrong password") << "mai.sql" << "sbagliata" << true << false;
    }

    void exportRuns()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, password);
        QFETCH(bool, allTables);
        QFETCH(bool, ok);
        testdb::adminSql(kDb, QString("CREATE USER IF NOT EXISTS 'esporta'@'127.0.0.1' IDENTIFIED BY 'giusta';"
                                      "GRANT SELECT, LOCK TABLES, SHOW VIEW ON `%1`.* TO 'esporta'@'127.0.0.1';")
                                  .arg(kDb));
        testdb::writeFile(mod.iniPath(), "[DATABASE]\nDATABASE NAME=" + kDb + "\n[DBEXPORT]\nUSERNAME=esporta\nPASSWORD="
                                             + protectText(password) + "\nDB HOST=127.0.0.1\n");
        setNumbers({1, 2, 3});
        QTemporaryDir work;
        const QString file = work.filePath(fileName);
        dlg->filesql->setText(file);
        for (QCheckBox *b : {dlg->chkServizi, dlg->chkTraportati, dlg->chkorari})
            b->setChecked(allTables);
        typeInto(dlg->passwordexport, kAdmin);
        dlg->esporta->click();
        QCOMPARE(messages.size(), 1);
        if (ok) {
            QCOMPARE(messages[0].text, QString("Tabelle esportate."));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(f.readAll());
            QVERIFY(text.contains("CREATE TABLE `servizi`"));
            // gestvol is not among the boxes ticked in these rows, so finding it means the tool
            // dumped the whole database.
            QCOMPARE(text.contains("CREATE TABLE `gestvol`"), !allTables); // no table: the whole database
            QVERIFY(text.contains("CREATE TABLE `oraridispo`"));
        } else {
            QVERIFY2(messages[0].text.startsWith("Errore nell'esportazione, verificare i parametri"),
                     qPrintable(messages[0].text));
            QVERIFY2(messages[0].text.contains("Access denied"), qPrintable(messages[0].text));
            // A failed export must not leave an empty or partial file that could pass for a dump.
            QVERIFY(!QFile::exists(file));
        }
        // Looks both in the export folder and in the test's current folder, where a command run by
        // a shell could have left it.
        QVERIFY(!QFile::exists(work.filePath("pwned")) && !QFile::exists("pwned"));
        for (QCheckBox *b : {dlg->chkServizi, dlg->chkTraportati, dlg->chkorari})
            b->setChecked(true);
    }

    void exportToolMissing()
    {
        // Names a program in a folder that does not exist, so the process cannot even start; the
        // operator gets the same opening words as for a tool that fails.
        testdb::writeFile(mod.iniPath(), "[DATABASE]\nDATABASE NAME=" + kDb + "\n[DBEXPORT]\nMYSQLDUMP=" + out.path()
                                             + "/nessuno/mysqldump\n");
        typeInto(dlg->passwordexport, kAdmin);
        dlg->esporta->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].text.startsWith("Errore nell'esportazione, verificare i parametri"));
        // Written again without the tool's path, so that the following exports do not use it.
        testdb::writeFile(mod.iniPath(), "[DATABASE]\nDATABASE NAME=" + kDb + "\n");
    }

    // The dump holds every personal record and the password digests: only its owner may read it,
    // whatever the account's umask, also when it replaces a file that everyone could read.
    void exportReadableByOwnerOnly_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("new file, umask 022") << false;
        QTest::newRow("file there before, mode 0644") << true;
    }
    void exportReadableByOwnerOnly()
    {
        QFETCH(bool, existed);
        testdb::writeFile(mod.iniPath(), "[DATABASE]\nDATABASE NAME=" + kDb + "\n");
        setNumbers({1, 2});
        QTemporaryDir work;
        const QString file = work.filePath("db.sql");
        if (existed) {
            QVERIFY(testdb::writeFile(file, "vecchio contenuto\n"));
            // The mode is set outright, so the file is readable by everyone whatever the umask was
            // when it was written.
            QVERIFY(::chmod(QFile::encodeName(file).constData(), 0644) == 0);
        }
        // The umask belongs to the process and is inherited by the tool. With 022 a new file would
        // normally get 0644, so the 0600 expected below cannot come from the umask. It is put back
        // right after the export, before a failing check can leave the method.
        const mode_t before = ::umask(022);
        dlg->filesql->setText(file);
        // Adds the staff table to the export, one with personal data.
        dlg->chkVolontari->setChecked(true);
        typeInto(dlg->passwordexport, kAdmin);
        dlg->esporta->click();
        ::umask(before);
        dlg->chkVolontari->setChecked(false);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Tabelle esportate."));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
        // The mask drops the file type and keeps the permission bits, including set-user-id,
        // set-group-id and sticky.
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY(text.contains("CREATE TABLE `gestvol`"));
        // The former content must be replaced, not added to.
        QVERIFY(!text.contains("vecchio contenuto"));
    }

    // Without a folder in the settings the export proposes the desktop folder, and the home
    // folder on an account that has no desktop folder (a new one); the file proposed can be
    // written at once.
    void proposedFolderExists()
    {
        QTemporaryDir home;
        // Read before they are changed. An unset variable reads as empty, which is why the guard
        // below unsets XDG_CONFIG_HOME in that case.
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        // The desktop folder can be named in a file in the configuration folder, so that is moved
        // too; otherwise the account running the tests would decide the result.
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        // The guard runs on every way out, including a failed comparison. The dialog is built
        // last, with the environment already restored, so the later tests do not get a path in the
        // temporary home.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (oldConfig.isEmpty())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", oldConfig);
            newDialog();
        });
        const QString name = QString("db_%1.sql").arg(QDate::currentDate().year() - 1);
        // A folder in the settings that is not there counts as none.
        testdb::writeFile(mod.iniPath(), "[DATABASE]\nDATABASE NAME=" + kDb + "\n[DBEXPORT]\nDEFAULT PATH="
                                             + home.filePath("altrove") + "\n");
        newDialog();
        // Neither the folder in the settings nor a desktop folder exists yet, so the home folder
        // is what remains.
        QCOMPARE(dlg->filesql->text(), home.filePath(name));
        typeInto(dlg->passwordexport, kAdmin);
        dlg->esporta->click();
        QCOMPARE(messages.value(0).text, QString("Tabelle esportate."));
        QVERIFY(QFile::exists(home.filePath(name)));

        // Same settings as before, but now there is a desktop folder, which comes ahead of the
        // home folder.
        QVERIFY(QDir(home.path()).mkdir("Desktop"));
        newDialog();
        QCOMPARE(dlg->filesql->text(), home.filePath("Desktop/" + name));
        testdb::writeFile(mod.iniPath(), "[DATABASE]\nDATABASE NAME=" + kDb + "\n");
    }

    // A failure is told in a warning with the tool's own words, free of the control characters
    // it writes (a bell first), and with what to do; a folder that is not there is named as such.
    void exportFailureToldPlainly_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("cause");
        // The message expected has no bell character in front, though the script below prints one.
        QTest::newRow("the tool's message") << "db.sql"
                                            << "mariadb-dump: Can't create/write to file 'db.sql' (Errcode: 28 "
                                               "\"No space left on device\")";
        QTest::newRow("no such folder") << "manca/db.sql" << "la cartella non esiste";
    }
    void exportFailureToldPlainly()
    {
        QFETCH(QString, file);
        QFETCH(QString, cause);
        QTemporaryDir work;
        // A tool that fails as the real one does when the disk is full.
        const QString tool = work.filePath("finto-dump");
        // printf turns \007 into a bell, and the text goes to standard error with exit code 2.
        QVERIFY(testdb::writeFile(tool, "#!/bin/sh\nprintf '\\007mariadb-dump: Can'\\''t create/write to file "
                                        "'\\''db.sql'\\'' (Errcode: 28 \"No space left on device\")\\n' >&2\nexit 2\n"));
        // The script must be executable to be started, and readable for the shell that runs it.
        QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        testdb::writeFile(mod.iniPath(), "[DATABASE]\nDATABASE NAME=" + kDb + "\n[DBEXPORT]\nMYSQLDUMP=" + tool + "\n");
        dlg->filesql->setText(work.filePath(file));
        typeInto(dlg->passwordexport, kAdmin);
        dlg->esporta->click();
        // Done before the checks, so a failing one does not leave the script set as the tool for
        // the tests that follow.
        testdb::writeFile(mod.iniPath(), "[DATABASE]\nDATABASE NAME=" + kDb + "\n");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        const QString text = messages[0].text;
        QVERIFY2(text.startsWith("Errore nell'esportazione, verificare i parametri\n\n"), qPrintable(text));
        QVERIFY2(text.contains(cause), qPrintable(text));
        // Line breaks are wanted in the message; other control characters fail the test.
        for (const QChar c : text)
            QVERIFY2(c == '\n' || c.category() != QChar::Other_Control, qPrintable(text));
        QVERIFY2(text.endsWith("poi premere di nuovo \"Esporta il database\"."), qPrintable(text));
        QVERIFY(!QFile::exists(work.filePath(file)));
    }

    // The export of the demonstration data loads back into a database made by the server script
    // with the same rows, and without the triggers of the register.
    void exportLoadsBack()
    {
        QVERIFY(makeDemo());
        // The database the dump loads into is made by the server script, which gives the program's
        // user its rights there; the dump replaces the tables it holds.
        testdb::serverScript({"freshdb", SIRPALO_TEST_DB_DIR, kLoad});
        QTemporaryDir work;
        // Ticks two more boxes on top of the three ticked at opening, which gives the five tables
        // compared at the end.
        const QString text = exportDemo(work.filePath("demo.sql"), [](frame::TFrmDBDump &d) {
            for (QCheckBox *b : {d.chkVolontari, d.chkSoci})
                b->setChecked(true);
        });
        QCOMPARE(messages.value(0).text, QString("Tabelle esportate."));
        QVERIFY(text.contains("CREATE TABLE `soci`"));
        QVERIFY(!text.contains("TRIGGER", Qt::CaseInsensitive));
        QString err;
        // Loaded as the server's administrator, so a failure here points to the dump and not to
        // missing rights.
        QVERIFY2(loadFile(kLoad, {work.filePath("demo.sql")}, &err), qPrintable(err));
        QVERIFY(sameRows(kLoad, {"servizi", "trasport", "oraridispo", "gestvol", "soci"}));
    }

    // The operator's dump (the tables ticked at opening, or the whole database) loads into an
    // empty database with the command-line client; the server script then adds what the dump
    // does not hold and keeps the data; the program saves a new service there and lists it.
    void restoredDumpWorks_data()
    {
        QTest::addColumn<bool>("wholeDatabase");
        QTest::newRow("tables ticked at opening") << false;
        QTest::newRow("whole database") << true;
    }

    void restoredDumpWorks()
    {
        QFETCH(bool, wholeDatabase);
        QVERIFY(makeDemo());
        QTemporaryDir work;
        const QString text = exportDemo(work.filePath("copia.sql"), [wholeDatabase](frame::TFrmDBDump &d) {
            // For the whole database the three boxes are cleared, since a dump with no table named
            // takes everything; otherwise they stay as at opening.
            for (QCheckBox *b : {d.chkServizi, d.chkTraportati, d.chkorari})
                b->setChecked(!wholeDatabase);
        });
        QCOMPARE(messages.value(0).text, QString("Tabelle esportate."));
        // The password table has no part in the ticked dump, so it tells the two kinds apart.
        QCOMPARE(text.contains("CREATE TABLE `password`"), wholeDatabase);
        QVERIFY(!text.contains("TRIGGER", Qt::CaseInsensitive));

        // Sent through the working database, because the one to restore may not exist yet. It is
        // left without tables, so what the dump brings can be told from what the script adds.
        testdb::adminSql(kDb, QString("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1;").arg(kRestore));
        QString err;
        QVERIFY2(loadFile(kRestore, {work.filePath("copia.sql")}, &err), qPrintable(err));
        // Rights of an earlier version, which the script takes back.
        for (const char *host : {"localhost", "127.0.0.1"})
            testdb::adminSql(kDb, QString("GRANT SELECT, TRIGGER ON %1.* TO '%2'@'%3';").arg(kRestore, testdb::user(), host));
        // Run after the load: it has to complete a database that already holds data without losing
        // the rows.
        testdb::serverScript({"createdb", SIRPALO_TEST_DB_DIR, kRestore});

        // Only tables that came with the dump are compared by content; the others are the script's
        // work.
        const QStringList dumped = wholeDatabase ? QStringList{"servizi", "trasport", "oraridispo", "gestvol", "soci",
                                                               "cliente", "park", "password", "tipo_serv"}
                                                 : QStringList{"servizi", "trasport", "oraridispo"};
        QVERIFY(sameRows(kRestore, dumped));
        const QString tables = "SELECT GROUP_CONCAT(TABLE_NAME ORDER BY TABLE_NAME) FROM information_schema.TABLES "
                               "WHERE TABLE_SCHEMA = '%1'";
        // Compares the names alone: whatever the dump did not hold, the script must have made.
        QCOMPARE(testdb::scalar(kRestore, tables.arg(kRestore)), testdb::scalar(kDemo, tables.arg(kDemo)));
        // In the row for the ticked tables the dump has no password table, so these four rows come
        // from the script.
        QCOMPARE(testdb::scalar(kRestore, "SELECT COUNT(*) FROM password").toInt(), 4);
        // The triggers of a database made afresh: the counts per block, the staff and member changes.
        const QString triggers = "SELECT GROUP_CONCAT(TRIGGER_NAME ORDER BY TRIGGER_NAME) FROM "
                                 "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '%1';";
        QCOMPARE(testdb::adminSql(kRestore, triggers.arg(kRestore)).trimmed(),
                 QString("gestvol_versione_del,gestvol_versione_ins,gestvol_versione_upd,servizi_blocchi_del,"
                         "servizi_blocchi_ins,servizi_blocchi_upd,soci_versione_del,soci_versione_ins,"
                         "soci_versione_upd"));
        QCOMPARE(testdb::adminSql(kDemo, triggers.arg(kDemo)).trimmed(), testdb::adminSql(kRestore, triggers.arg(kRestore)).trimmed());
        // With only the ticked tables, the services were loaded before the counting table and its
        // triggers existed, so the script must have counted the rows already there.
        QCOMPARE(testdb::scalar(kRestore, "SELECT SUM(righe) FROM servizi_blocchi"),
                 testdb::scalar(kRestore, "SELECT COUNT(*) FROM servizi"));
        for (const char *host : {"localhost", "127.0.0.1"}) {
            // SHOW GRANTS gives one line per grant. The filter keeps those on this database, and
            // one line must remain for each host.
            const QStringList grants = testdb::adminSql(kDb, QString("SHOW GRANTS FOR '%1'@'%2';").arg(testdb::user(), host))
                                           .split('\n')
                                           .filter("`" + kRestore + "`.*");
            QCOMPARE(grants.size(), 1);
            // The TRIGGER right granted before the script ran must be gone.
            QVERIFY2(grants[0].contains("SELECT, INSERT, UPDATE, DELETE") && !grants[0].contains("TRIGGER"),
                     qPrintable(grants[0]));
        }

        // The program on the restored database, as the operator uses it.
        if (!wholeDatabase) // the staff was not in the dump
            testdb::adminSql(kRestore, "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('ROSSI', 0, 0), "
                                       "('BIANCHI', 0, 0), ('FERRARI', 0, 0);");
        // Taken before the new service, since the demonstration register already has rows.
        const int services = testdb::scalar(kRestore, "SELECT COUNT(*) FROM servizi").toInt();
        dlg.reset();
        testdb::MainModule restored;
        QVERIFY(restored.open(kRestore, "[FEED]\nFEEDRSS=False\n"));
        restored->OpenDatasets();
        // Made after the module and its tables are open, and deleted below before they are closed.
        frame::FrmMain = new frame::TFrmMain;
        testdb::OpenWindows<reg::TfrmServizi> forms;
        auto [f, ui] = kit::openWithFrame<reg::TFrameGuardiaMedica>(forms, "GUARDIA MEDICA");
        QVERIFY(ui);
        kit::pick(ui->MEZZO, "AMB2");
        // The crew names are among those inserted above when the dump came without staff; a name
        // missing from the list could not be picked.
        kit::pick(ui->CENTRALINO, "ROSSI");
        kit::pick(ui->AUTISTA, "BIANCHI");
        kit::pick(ui->MILITE2, "FERRARI");
        kit::pick(ui->CLIENTE, "ASL LORMEZZO");
        ui->sbpartenza->click();
        // Typed in small letters; the street is expected back in capitals, both in the table and
        // in the list.
        kit::typeInto(ui->luogo_citta, "lormezzo (lz)");
        kit::typeInto(ui->INDIRIZZO, "via ripristino");
        kit::leave(ui->INDIRIZZO);
        kit::typeInto(ui->MOTIVO, "dopo il ripristino");
        ui->sbposto->click();
        kit::typeInto(ui->BOLLA, "77");
        kit::typeInto(ui->KM, "18");
        ui->sbfine->click();
        ui->sblibero->click();
        // Read while the form still shows this service, since the row is looked up by number
        // later.
        const int num = f->getNumeroScheda().toInt();
        QVERIFY(num > 0);
        messages.clear();
        kit::registerService(f, messages);
        // The list is read while the program still runs on the restored database, before its
        // windows close.
        const std::map<QString, QString> listed = kit::listedService(num);
        // Taken down in the reverse order of building: windows, main form, tables, module. Only
        // then do the global pointer and the dialog go back to the shared module.
        forms.closeAll();
        delete frame::FrmMain;
        frame::FrmMain = nullptr;
        restored->CloseDatasets();
        restored.reset();
        frame::ModServ = mod.get();
        newDialog();
        QCOMPARE(testdb::scalar(kRestore, "SELECT COUNT(*) FROM servizi").toInt(), services + 1);
        QCOMPARE(testdb::scalar(kRestore, QString("SELECT luogo FROM servizi WHERE num = %1").arg(num)).toString(),
                 QString("VIA RIPRISTINO"));
        // at() throws on a key that is not there, so count() is asked first; a missing column then
        // fails the comparison with an empty text.
        QCOMPARE(listed.count("Genere") ? listed.at("Genere") : QString(), QString("GUARDIA MEDICA"));
        QCOMPARE(listed.count("Luogo") ? listed.at("Luogo") : QString(), QString("VIA RIPRISTINO"));
        // Shows that the restored triggers work: the new row raised the total by one.
        QCOMPARE(testdb::scalar(kRestore, "SELECT SUM(righe) FROM servizi_blocchi").toInt(), services + 1);
    }

    // Both boxes, then the password with a key release, enable the reset.
    void resetGuard()
    {
        // One box is not enough: the password field stays closed until the second is ticked.
        dlg->chk1->click();
        QVERIFY(!dlg->passwordreinit->isEnabled());
        dlg->chk2->click();
        QVERIFY(dlg->passwordreinit->isEnabled());
        typeInto(dlg->passwordreinit, kAdmin);
        QVERIFY(dlg->svuota->isEnabled());
        // Clearing one box takes back both the field and the button, although the password is
        // still in the field.
        dlg->chk1->click();
        QVERIFY(!dlg->passwordreinit->isEnabled() && !dlg->svuota->isEnabled());
        dlg->chk1->click();
        QVERIFY(dlg->passwordreinit->isEnabled());
        QVERIFY(!dlg->svuota->isEnabled()); // until the next key release
        QTest::keyClick(dlg->passwordreinit, Qt::Key_End);
        QVERIFY(dlg->svuota->isEnabled());
    }

    // After the reset the register is empty and numbering starts again at 1, also for several
    // workstations asking at once.
    void resetAndNextNumber()
    {
        setNumbers({1, 2, 3, 4});
        // A transported person and a counter at 4 give the reset something to clear besides the
        // register.
        testdb::adminSql(kDb, "INSERT INTO trasport (num, nominativo) VALUES (1, 'ROSSI MARIO');"
                              "UPDATE sequence SET id = 4;");
        // The vehicles are not part of the register, so their number must be the same after the
        // reset.
        const int parks = scalar("SELECT COUNT(*) FROM park").toInt();
        // Enabled directly, because resetGuard() already covers the boxes and the password.
        dlg->svuota->setEnabled(true);
        dlg->svuota->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Database reinizializzato."));
        QCOMPARE(scalar("SELECT COUNT(*) FROM servizi").toInt(), 0);
        QCOMPARE(scalar("SELECT COUNT(*) FROM trasport").toInt(), 0);
        // GROUP_CONCAT shows the rows as well as the value: two rows would give "0,0", none an
        // empty text.
        QCOMPARE(scalar("SELECT GROUP_CONCAT(id) FROM sequence").toString(), QString("0"));
        QCOMPARE(scalar("SELECT COUNT(*) FROM park").toInt(), parks);
        // The program's own table must be open again and show the emptied register without a
        // restart.
        QVERIFY(mod->TblServizi->isActive() && mod->TblServizi->isEmpty());

        QList<QProcess *> stations;
        // The six clients are started without waiting in between, so that their calls overlap.
        for (int i = 0; i < 6; ++i) {
            auto *p = new QProcess(this);
            p->start("mariadb", {"--no-defaults", "--default-character-set=utf8mb4", "--socket=" + testdb::socketPath(), "-uroot", "-N", "-B", kDb, "-e",
                                 "CALL generate_sequence_number(@n); SELECT @n;"});
            stations << p;
        }
        QStringList got;
        for (QProcess *p : stations) {
            QVERIFY(p->waitForFinished(30000));
            got << QString::fromUtf8(p->readAllStandardOutput()).trimmed();
            delete p;
        }
        // The clients finish in no fixed order. Sorting as text is enough for numbers of one
        // digit, and a number given twice or left out would still show.
        got.sort();
        QCOMPARE(got, (QStringList{"1", "2", "3", "4", "5", "6"}));
    }

    // The reset works for a login with only what the program needs on its own database.
    void resetWithLeastPrivileges()
    {
        setNumbers({1, 2});
        // TRUNCATE TABLE asks for the DROP right, which this login gets on two tables alone and
        // not on the whole database.
        testdb::adminSql(kDb, QString("CREATE USER IF NOT EXISTS 'operatore'@'127.0.0.1' IDENTIFIED BY 'op';"
                                      "GRANT SELECT, INSERT, UPDATE, DELETE, LOCK TABLES, EXECUTE ON `%1`.* TO "
                                      "'operatore'@'127.0.0.1';"
                                      "GRANT DROP ON `%1`.servizi TO 'operatore'@'127.0.0.1';"
                                      "GRANT DROP ON `%1`.trasport TO 'operatore'@'127.0.0.1';")
                                  .arg(kDb));
        dlg.reset();
        {
            testdb::MainModule limited;
            QVERIFY(limited.open(kDb, "USER NAME=operatore\nPASSWORD=op\n"));
            QVERIFY(limited->Database->isOpen());
            // Makes sure the limited login is really in use; with the usual one the test would
            // pass without proving anything.
            QCOMPARE(limited->Database->resolve().user, QString("operatore"));
            limited->OpenDatasets();
            // Declared after the module in the same block, so it is destroyed before it.
            frame::TFrmDBDump d;
            d.svuota->setEnabled(true);
            d.svuota->click();
            QCOMPARE(messages.value(0).text, QString("Database reinizializzato."));
        }
        frame::ModServ = mod.get();
        newDialog();
        QCOMPARE(scalar("SELECT COUNT(*) FROM servizi").toInt(), 0);
        QCOMPARE(scalar("SELECT GROUP_CONCAT(id) FROM sequence").toString(), QString("0"));
    }

    void look()
    {
        // Makes pictures for a person to look at and checks nothing; without the variable it does
        // nothing.
        const QString dir = qEnvironmentVariable("SIRPALO_PNG_DIR");
        if (dir.isEmpty())
            return;
        // Leaves 3, 4, 6, 7 and 8 missing, so the memo has several lines to show in the picture.
        setNumbers({1, 2, 5, 9});
        dlg->checkconsistenza->click();
        dlg->resize(1024, 768);
        for (int i = 0; i < 3; ++i) {
            dlg->pagemantdb->setCurrentIndex(i);
            dlg->grab().save(QString("%1/dbdump%2.png").arg(dir).arg(i));
        }
        // The smallest size the layout asks for, where cut or overlapping texts would show first.
        dlg->resize(dlg->minimumSizeHint());
        dlg->pagemantdb->setCurrentIndex(1);
        dlg->grab().save(dir + "/dbdump_small.png");
    }
};

// With the widgets module in use this macro creates a QApplication, which the dialogs need. The
// include after it is required because a class with Q_OBJECT is declared in a source file and not
// in a header.
QTEST_MAIN(TstDbDump)
#include "tst_dbdump.moc"
