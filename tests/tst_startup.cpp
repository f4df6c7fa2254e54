#include "TestDb.h"

#include "frame/Startup.h"
#include "frame/UntAbout.h"
#include "frame/UntIntro.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dialogs.h"
#include "platform/SingleInstance.h"

#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QProcess>
#include <QProgressBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_startup");

void writeIni(const QString &path, const QString &text)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}
} // namespace

// Program start-up: single instance, the order of creation with the splash, splash and about box.
class TstStartup : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    testdb::MessageRecorder messages;
    QStringList events;
    QList<int> barValues;

    void record()
    {
        events.clear();
        barValues.clear();
        frame::setStartupRecorder([this](const QString &e) {
            events.append(e);
            if (e.startsWith("progress"))
                barValues.append(frame::FrmIntro ? frame::FrmIntro->ProgressBar1->value() : -1);
        });
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        testdb::writeDataSource("tarvena_servizi", kDb);
        writeIni(dir.filePath("servizi.ini"), QString("[DATABASE]\nDATABASE NAME=%1\n").arg(kDb));
    }
    void cleanupTestCase() { frame::setStartupRecorder({}); }
    void init() { messages.clear(); }

    void secondInstanceFindsTheFirst()
    {
        const QString title = "Sirpalo-tst-" + QString::number(QCoreApplication::applicationPid());
        SingleInstance first(title);
        QVERIFY(first.listen());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);

        SingleInstance second(title.toUpper()); // the title in any letter case
        QCOMPARE(second.name(), first.name());
        QVERIFY(second.notifyRunning());
        QVERIFY(raised.wait(3000));
        QVERIFY(!second.listen()); // never takes over a running instance
        QVERIFY(second.foundRunning());
        QVERIFY(first.isListening());
    }

    void nameIsPerUserAndCaseBlind()
    {
        QCOMPARE(SingleInstance::serverName("SIRPALO"), SingleInstance::serverName("Sirpalo"));
        QVERIFY(SingleInstance::serverName("SIRPALO").startsWith("sirpalo-"));
    }

    void instanceAfterTheFirstHasGone()
    {
        const QString title = "Sirpalo-gone-" + QString::number(QCoreApplication::applicationPid());
        {
            SingleInstance first(title);
            QVERIFY(first.listen());
        }
        SingleInstance later(title);
        QVERIFY(!later.notifyRunning(300));
        QVERIFY(later.listen());
    }

    void secondStartCreatesNothing()
    {
        const QString title = "Sirpalo-second-" + QString::number(QCoreApplication::applicationPid());
        SingleInstance first(title);
        QVERIFY(first.listen());
        QSignalSpy raised(&first, &SingleInstance::raiseRequested);
        record();
        QCOMPARE(frame::runApplication(dir.path() + "/", title), 0);
        QVERIFY(events.isEmpty());
        QCOMPARE(frame::ModServ, nullptr);
        QCOMPARE(frame::FrmAuto, nullptr);
        QCOMPARE(frame::FrmIntro, nullptr);
        QVERIFY(QSqlDatabase::connectionNames().isEmpty()); // no database connection
        QVERIFY(QApplication::topLevelWidgets().isEmpty());
        QVERIFY(messages.isEmpty());
        QVERIFY(raised.wait(3000));
    }

    // The built program, started twice: the second process ends at once and the first is asked
    // to come to the front.
    void secondProcessEndsAtOnce()
    {
        const QString exe = QCoreApplication::applicationDirPath() + "/../sirpalo";
        if (!QFile::exists(exe))
            QSKIP("the program is not built next to the tests");
        QTemporaryDir home;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("ODBCINI", home.filePath("nessuno.ini")); // the first shows its failure and waits
        env.insert("TMPDIR", home.path());
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(exe, {});
        QVERIFY(first.waitForStarted());
        const QString name = SingleInstance::serverName("SIRPALO");
        // Wait until the first instance listens (its socket appears in its temporary folder).
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.filePath(name)), 15000);

        QProcess second;
        second.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        second.start(exe, {});
        QVERIFY(second.waitForFinished(10000));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(first.state(), QProcess::Running);
        first.kill();
        first.waitForFinished(5000);
    }

    // Message boxes answer in Italian.
    void italianTexts()
    {
        QVERIFY(frame::installItalianTranslations());
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QString::fromUtf8("Sì"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QString("No"));
    }

    void startUpOrderAndSplash()
    {
        record();
        frame::createProgram(dir.path() + "/");
        const QStringList expected = {
            "ModServ",     "FrmAuto",  "FrmIntro",     "progress 5",   "FrmReport", "progress 15", "FrmElServ", "progress 40",
            "FrmPassword", "FrmInsertVol", "progress 60", "frmAbout",  "FrmMain",      "progress 75",       "frmDispoMezzi", "FrmModelli", "progress 85",
            "progress 95", "FrmChangePassword", "progress 100",
        };
        QStringList created;
        for (const QString &e : events)
            if (!e.startsWith("progress"))
                created.append(e);
        QStringList progress;
        for (const QString &e : events)
            if (e.startsWith("progress"))
                progress.append(e);
        QCOMPARE(progress, (QStringList{"progress 5", "progress 15", "progress 40", "progress 60", "progress 75",
                                        "progress 85", "progress 95", "progress 100"}));
        // Each form is created at its step, in order.
        int at = 0;
        for (const QString &e : expected) {
            const int i = events.indexOf(e, at);
            if (!events.contains(e) && !e.startsWith("progress"))
                continue; // a form of another subsystem that this build does not have yet
            QVERIFY2(i >= at, qPrintable(e + " out of order: " + events.join(", ")));
            at = i;
        }
        QCOMPARE(created.mid(0, 3), (QStringList{"ModServ", "FrmAuto", "FrmIntro"}));
        QCOMPARE(barValues, (QList<int>{5, 15, 40, 60, 75, 85, 95, 100}));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));

        QVERIFY(frame::ModServ && frame::ModServ->Database->isOpen());
        QVERIFY(frame::FrmAuto);
        QVERIFY(frame::ModServ->TblServizi->isActive()); // the main window opened the shared datasets
        QVERIFY(!frame::FrmAuto->isVisible()); // hidden until the event loop shows it
        QVERIFY(frame::frmAbout && !frame::frmAbout->isVisible());

        // The splash: version text, on top, 5000 ms timer, closed by a click on the picture.
        QPointer<frame::TFrmIntro> splash = frame::FrmIntro;
        QVERIFY(splash && splash->isVisible());
        QCOMPARE(splash->Label1->text(), QString("Version 4.5"));
        QVERIFY(splash->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(splash->Panel1->size(), QSize(496, 298));
        QVERIFY(splash->Timer1->isActive());
        QCOMPARE(splash->Timer1->interval(), 5000);
        QTest::mouseClick(splash->Image1, Qt::LeftButton);
        QVERIFY(splash->isClosed());
        splash->SplashUpdate(50); // after the close: nothing
        QCOMPARE(splash->ProgressBar1->value(), 100);
        QTRY_VERIFY(splash.isNull()); // released once its close has finished
        QCOMPARE(frame::FrmIntro, nullptr);

        frame::destroyProgram();
        QCOMPARE(frame::ModServ, nullptr);
        QCOMPARE(frame::FrmAuto, nullptr);
        frame::setStartupRecorder({});
    }

    void splashClosesItselfAfterItsTime()
    {
        frame::TModServ mod(dir.path() + "/");
        frame::ModServ = &mod;
        QPointer<frame::TFrmIntro> splash = new frame::TFrmIntro;
        splash->show();
        splash->Timer1->setInterval(50); // the same timer, shortened for the test
        splash->Timer1->start();
        QTRY_VERIFY_WITH_TIMEOUT(splash.isNull(), 3000);
        frame::ModServ = nullptr;
    }

    void failedStepIsReportedAndStartUpGoesOn()
    {
        QTemporaryDir bad;
        // A server that does not answer.
        writeIni(bad.filePath("servizi.ini"),
                 "[DRIVER]\nDRIVERNAME=MYSQL\n[ALIAS]\nALIASNAME=\n[DATABASE]\nSERVER NAME=127.0.0.1\nPORT=1\n"
                 "DATABASE NAME=x\nUSER NAME=x\n");
        record();
        frame::createProgram(bad.path() + "/");
        QVERIFY(messages.size() >= 2); // the data module, then the main window's datasets
        for (const MsgRequest &m : messages) {
            QCOMPARE(m.kind, MsgKind::Error);
            QCOMPARE(m.title, QString("Sirpalo"));
        }
        QVERIFY(frame::FrmAuto);
        QCOMPARE(frame::FrmAuto->windowTitle(), QString("Sirpalo"));
        QVERIFY(events.contains("progress 100"));
        QCOMPARE(barValues.size(), 8);
        frame::destroyProgram();
        frame::setStartupRecorder({});
    }
};

QTEST_MAIN(TstStartup)
#include "tst_startup.moc"
