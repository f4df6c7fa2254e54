#include "TestDb.h"

#include "frame/Startup.h"
#include "frame/UntAbout.h"
#include "frame/UntIntro.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dialogs.h"
#include "platform/PrivateFolder.h"
#include "platform/SingleInstance.h"

#include <QDir>
#include <memory>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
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

#include <algorithm>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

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

// The environment of the built program started by a test: no display, a database it cannot
// reach (it shows its failure and waits), its runtime and temporary folders in `home`.
QProcessEnvironment programEnvironment(const QTemporaryDir &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("ODBCINI", home.filePath("nessuno.ini"));
    env.insert("TMPDIR", home.path());
    QDir(home.path()).mkdir("run");
    QFile::setPermissions(home.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
    return env;
}

// A process of another user (nobody) listening on the local socket `path`, as long as it lives.
class ForeignListener {
public:
    explicit ForeignListener(const QString &path)
    {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        const QByteArray p = QFile::encodeName(path);
        ::unlink(p.constData());
        pid_ = ::fork();
        if (pid_ == 0) {
            // The child makes system calls only: bound as the administrator, then listening as
            // nobody, the credentials its peers see.
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path, p.constData(), std::min<size_t>(p.size(), sizeof addr.sun_path - 1));
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 || ::setgid(65534) != 0
                || ::setuid(65534) != 0 || ::listen(fd, 8) != 0)
                ::_exit(1);
            (void)!::write(ready[1], "x", 1);
            for (;;) {
                const int c = ::accept(fd, nullptr, nullptr);
                if (c >= 0)
                    ::close(c);
            }
        }
        ::close(ready[1]);
        char c = 0;
        listening_ = pid_ > 0 && ::read(ready[0], &c, 1) == 1;
        ::close(ready[0]);
    }
    ~ForeignListener()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool isListening() const { return listening_; }

private:
    pid_t pid_ = -1;
    bool listening_ = false;
};

// Program start-up: single instance, the order of creation with the splash, splash and about box.
class TstStartup : public QObject {
    Q_OBJECT
    QTemporaryDir runtime;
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
        // The sockets and notices of the in-process starts go to a runtime folder of the test's.
        QVERIFY(runtime.isValid());
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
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

    void nameIsPrivateAndCaseBlind()
    {
        const QString name = SingleInstance::serverName("SIRPALO");
        QCOMPARE(name, SingleInstance::serverName("Sirpalo"));
        QCOMPARE(QFileInfo(name).absolutePath(), QDir(runtime.path()).filePath("sirpalo"));
        QVERIFY(name != platform::privateTempFolder());
    }

    // With no runtime folder, the socket and the notices' folder used to be one path: either the
    // notices were never read or single instance was off.
    void noRuntimeFolderKeepsSocketAndNoticesApart_data()
    {
        QTest::addColumn<bool>("noticesFirst");
        QTest::newRow("instance first") << false;
        QTest::newRow("notices first") << true;
    }
    void noRuntimeFolderKeepsSocketAndNoticesApart()
    {
        QFETCH(bool, noticesFirst);
        QTemporaryDir tmp;
        const QByteArray savedTmp = qgetenv("TMPDIR");
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        auto restore = qScopeGuard([&] {
            qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
            if (savedTmp.isEmpty())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", savedTmp);
        });
        const QString title = "SIRPALO"; // the program's own name, alone in this temporary folder
        QString notices;
        if (noticesFirst)
            notices = platform::privateTempFolder();
        SingleInstance first(title);
        QVERIFY(first.name().startsWith(tmp.path() + "/"));
        QVERIFY(first.listen());
        if (!noticesFirst)
            notices = platform::privateTempFolder();
        QVERIFY(QFileInfo(notices).isDir());
        QVERIFY(notices != first.name());
        QVERIFY(testdb::writeFile(QDir(notices).filePath("output.xml"), "<rss/>"));
        QVERIFY(QFileInfo(notices).permissions() & QFile::ExeOwner);
        QCOMPARE(QFileInfo(notices).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ExeOther
                                                     | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup),
                 QFile::Permissions());
        SingleInstance second(title);
        QVERIFY(!second.listen());
        QVERIFY(second.foundRunning());
    }

    // Another user listening first on the name: not taken for an instance, so the start goes on
    // and takes the name over.
    void listenerOfAnotherUserIsIgnored()
    {
        if (::getuid() != 0)
            QSKIP("only the administrator can listen as another user here");
        const QString title = "Sirpalo-foreign-" + QString::number(QCoreApplication::applicationPid());
        const QString name = SingleInstance::serverName(title);
        ForeignListener foreign(name);
        QVERIFY(foreign.isListening());

        SingleInstance instance(title);
        QVERIFY(!instance.notifyRunning());
        QVERIFY(instance.listen());
        QVERIFY(!instance.foundRunning());
        QSignalSpy raised(&instance, &SingleInstance::raiseRequested);
        SingleInstance later(title);
        QVERIFY(later.notifyRunning());
        QVERIFY(raised.wait(3000));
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
    // to come to the front. Also with no runtime folder.
    void secondProcessEndsAtOnce_data()
    {
        QTest::addColumn<bool>("withRuntime");
        QTest::newRow("runtime folder") << true;
        QTest::newRow("no runtime folder") << false;
    }
    void secondProcessEndsAtOnce()
    {
        QFETCH(bool, withRuntime);
        const QString exe = QCoreApplication::applicationDirPath() + "/../sirpalo";
        if (!QFile::exists(exe))
            QSKIP("the program is not built next to the tests");
        QTemporaryDir home;
        QProcessEnvironment env = programEnvironment(home);
        QString name = home.filePath("run/sirpalo/sirpalo.sock");
        if (!withRuntime) {
            env.remove("XDG_RUNTIME_DIR");
            name = home.filePath(QString("sirpalo-%1/sirpalo.sock").arg(::getuid()));
        }
        QProcess first;
        first.setProcessEnvironment(env);
        first.start(exe, {});
        QVERIFY(first.waitForStarted());
        // Wait until the first instance listens (its socket appears in its private folder).
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(name).exists(), 15000);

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

    // Three starts at the same moment: one instance runs, the other two end (the start lock
    // lets one start at a time look for a running instance), also when an instance that was
    // killed left its lock file behind.
    void simultaneousStartsGiveOneInstance()
    {
        const QString exe = QCoreApplication::applicationDirPath() + "/../sirpalo";
        if (!QFile::exists(exe))
            QSKIP("the program is not built next to the tests");
        QTemporaryDir home;
        const QProcessEnvironment env = programEnvironment(home);
        const QString lock = home.filePath("run/sirpalo/sirpalo.sock.start");
        QVERIFY(QDir().mkpath(QFileInfo(lock).path()));
        QFile::setPermissions(QFileInfo(lock).path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile stale(lock);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("12345\n");
        stale.close();

        std::vector<std::unique_ptr<QProcess>> starts;
        for (int i = 0; i < 3; ++i) {
            starts.push_back(std::make_unique<QProcess>());
            starts.back()->setProcessEnvironment(env);
            starts.back()->start(exe, {});
        }
        int ended = 0;
        QElapsedTimer t;
        t.start();
        while (ended < 2 && t.elapsed() < 20000) {
            ended = 0;
            for (auto &p : starts)
                ended += p->state() == QProcess::NotRunning ? 1 : 0;
            QTest::qWait(50);
        }
        QCOMPARE(ended, 2);
        QTest::qWait(500);
        int running = 0;
        for (auto &p : starts) {
            if (p->state() == QProcess::Running)
                ++running;
            else
                QCOMPARE(p->exitCode(), 0);
        }
        QCOMPARE(running, 1);
        for (auto &p : starts) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    // A listener of another user on the program's name no longer ends every start silently.
    void programStartsDespiteAnotherUsersListener()
    {
        if (::getuid() != 0)
            QSKIP("only the administrator can listen as another user here");
        const QString exe = QCoreApplication::applicationDirPath() + "/../sirpalo";
        if (!QFile::exists(exe))
            QSKIP("the program is not built next to the tests");
        QTemporaryDir home;
        const QProcessEnvironment env = programEnvironment(home);
        QVERIFY(QDir().mkpath(home.filePath("run/sirpalo")));
        QFile::setPermissions(home.filePath("run/sirpalo"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        ForeignListener foreign(home.filePath("run/sirpalo/sirpalo.sock"));
        QVERIFY(foreign.isListening());
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(exe, {});
        QVERIFY(program.waitForStarted());
        QVERIFY2(!program.waitForFinished(4000), "the program ended at once");
        program.kill();
        program.waitForFinished(5000);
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
            "ModServ",     "FrmAuto",  "FrmIntro",     "progress 5",   "FrmMain", "FrmFind", "FrmReport", "progress 15", "FrmElServ", "progress 40",
            "FrmPassword", "FrmInsertVol", "progress 60", "frmAbout",      "progress 75",       "frmDispoMezzi", "FrmModelli", "progress 85",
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
        // As drawn: a black frame two pixels wide round the picture, the picture whole (not cut
        // or stretched) above the bar, the version in white over it.
        const QImage shot = splash->grab().toImage();
        QVERIFY(shot.save(QCoreApplication::applicationDirPath() + "/tst_startup-splash.png"));
        for (const QPoint p : {QPoint(0, 0), QPoint(1, 150), QPoint(499, 301), QPoint(250, 300)})
            QCOMPARE(shot.pixelColor(p), QColor(Qt::black));
        QCOMPARE(shot.pixelColor(2, 2), frame::startupPicture(splash->Image1->size()).toImage().pixelColor(0, 0));
        QVERIFY(shot.pixelColor(250, 5).blue() > 100 && shot.pixelColor(250, 5).red() < 60); // the sky
        const QRect version = splash->Label1->geometry().translated(splash->Panel1->pos());
        bool white = false;
        for (int y = version.top(); y <= version.bottom() && !white; ++y)
            for (int x = version.left(); x <= version.right() && !white; ++x)
                white = shot.pixelColor(x, y).lightness() > 240;
        QVERIFY(white);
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

    // The main window is painted, with its home page, before the forms that stay hidden until the
    // operator opens them are made; those follow in their order, the splash counting up to 100.
    void mainWindowPaintedBeforeTheHiddenForms()
    {
        record();
        QTimer end;
        QObject::connect(&end, &QTimer::timeout, [this] {
            if (frame::FrmAuto && events.contains("progress 100"))
                frame::FrmAuto->close();
        });
        end.start(10);
        QTimer::singleShot(30000, [] {
            if (frame::FrmAuto)
                frame::FrmAuto->close(); // the test fails below, but ends
        });
        QCOMPARE(frame::runApplication(dir.path() + "/", "Sirpalo-tst-paint-" + QString::number(QCoreApplication::applicationPid())),
                 0);
        QCOMPARE(events, (QStringList{"ModServ", "FrmAuto", "FrmIntro", "progress 5", "FrmMain", "FrmAuto painted",
                                      "FrmFind", "FrmReport", "progress 15", "FrmElServ", "progress 40", "FrmPassword",
                                      "FrmInsertVol", "progress 60", "frmAbout", "progress 75", "frmDispoMezzi",
                                      "FrmModelli", "progress 85", "progress 95", "FrmChangePassword", "progress 100"}));
        QCOMPARE(barValues, (QList<int>{5, 15, 40, 60, 75, 85, 95, 100}));
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QCOMPARE(frame::FrmAuto, nullptr); // all freed when the main window closed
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
