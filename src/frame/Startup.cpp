#include "frame/Startup.h"

#include "frame/UntAbout.h"
#include "frame/UntFind.h"
#include "frame/UntIntro.h"
#include "frame/UntMain.h"
#include "frame/UntPassword.h"
#include "frame/untChangePassword.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Connection.h"
#include "platform/Dialogs.h"
#include "platform/InstantMnemonics.h"
#include "platform/LazyIconStyle.h"
#include "platform/SingleInstance.h"
#include "register/UntElServ.h"
#include "register/UntReport.h"
#include "registries/UntGestionePersonale.h"
#include "registries/UntModelli.h"
#include "registries/untDispoMezzi.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>
#include <QTranslator>

#include <cstdio>
#include <thread>

#include <fontconfig/fontconfig.h>

namespace frame {

namespace {

std::function<void(const QString &)> &recorder()
{
    static std::function<void(const QString &)> r;
    return r;
}

// Start-up timings on standard error, only when SIRPALO_STARTUP_TRACE is set: milliseconds since
// the application object was made, at each step.
QElapsedTimer &traceClock()
{
    static QElapsedTimer t;
    return t;
}

void trace(const QString &event)
{
    static const bool on = qEnvironmentVariableIsSet("SIRPALO_STARTUP_TRACE");
    if (on && traceClock().isValid())
        std::fprintf(stderr, "startup %7.1f ms  %s\n", traceClock().nsecsElapsed() / 1e6, qPrintable(event));
}

void record(const QString &event)
{
    trace(event);
    if (recorder())
        recorder()(event);
}

void progress(unsigned char percent)
{
    if (FrmIntro)
        FrmIntro->SplashUpdate(percent);
    record(QStringLiteral("progress %1").arg(percent));
}

// Stores the new form in its global before its creation handler runs, as the forms expect;
// a failure of the handler is reported and start-up goes on.
template <typename Form>
void createForm(Form *&global, const char *name)
{
    record(QString::fromLatin1(name));
    platform::guard([&] { global = new Form(); });
}

// Runs `then` once, at the next turn of the event loop after the first paint of `window` for
// which `when` holds: by then the painted window has gone to the screen.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *window, std::function<bool()> when, std::function<void()> then)
        : QObject(window), when_(std::move(when)), then_(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (e->type() == QEvent::Paint && (!when_ || when_())) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] {
                then_();
                deleteLater();
            });
        }
        return false;
    }

private:
    std::function<bool()> when_;
    std::function<void()> then_;
};

// For start-up measurements, only when SIRPALO_READY_MARKER is set: one line "SIRPALO READY" on
// standard output once the main window has been painted with its home page filled.
void announceReady()
{
    if (!qEnvironmentVariableIsSet("SIRPALO_READY_MARKER") || !FrmAuto)
        return;
    new AfterFirstPaint(
        FrmAuto, [] { return !FrmMain || FrmMain->isVisible(); },
        [] {
            trace(QStringLiteral("ready"));
            std::fputs("SIRPALO READY\n", stdout);
            std::fflush(stdout);
        });
}

} // namespace

void startupTrace(const char *event) { trace(QString::fromLatin1(event)); }

void setStartupRecorder(std::function<void(const QString &)> r) { recorder() = std::move(r); }

namespace {

// What the main window's first paint needs: the data module, the main window, the splash in front
// of it and the home page.
void createShownPart(const QString &appPath)
{
    record(QStringLiteral("ModServ"));
    ModServ = new TModServ(appPath); // reports its own failure and carries on

    createForm(FrmAuto, "FrmAuto");

    createForm(FrmIntro, "FrmIntro");
    if (FrmIntro) {
        FrmIntro->show();
        trace(QStringLiteral("intro shown"));
        FrmIntro->repaint();
    }
    progress(5);

    createForm(FrmMain, "FrmMain");
}

// The long-lived forms that stay hidden until the operator opens one, in their order, with the
// splash counting up.
void createHiddenForms()
{
    createForm(FrmFind, "FrmFind");
    createForm(reg::FrmReport, "FrmReport");
    progress(15);

    createForm(reg::FrmElServ, "FrmElServ");
    progress(40);

    createForm(FrmPassword, "FrmPassword");
    createForm(registries::FrmInsertVol, "FrmInsertVol");
    progress(60);

    createForm(frmAbout, "frmAbout");
    progress(75);

    createForm(registries::frmDispoMezzi, "frmDispoMezzi");
    createForm(registries::FrmModelli, "FrmModelli");
    progress(85);
    progress(95);

    createForm(FrmChangePassword, "FrmChangePassword");
    progress(100);
}

} // namespace

void createProgram(const QString &appPath)
{
    createShownPart(appPath);
    createHiddenForms();
}

void destroyProgram()
{
    delete FrmIntro;
    delete FrmChangePassword;
    delete registries::FrmModelli; // clears its global
    delete registries::frmDispoMezzi;
    registries::frmDispoMezzi = nullptr;
    delete FrmMain;
    delete frmAbout;
    delete FrmFind;
    delete FrmPassword;
    delete registries::FrmInsertVol;
    delete reg::FrmElServ;
    delete reg::FrmReport;
    delete FrmAuto; // closes the shared datasets
    delete ModServ;
}

int runApplication(const QString &appPath, const QString &instanceTitle)
{
    QApplication::setApplicationName(QStringLiteral("Sirpalo"));
    platform::SingleInstance instance(instanceTitle);
    // A socket that cannot be made only means later starts will not find this one.
    if (!instance.listen() && instance.foundRunning()) {
        // The running instance was asked to come to the front; whoever started this one from a
        // terminal learns why no window opens.
        std::fputs("Sirpalo is already open: its window was brought to the front.\n", stderr);
        return 0;
    }

    platform::setApplicationTitle(QStringLiteral("Sirpalo"));
    QApplication::setApplicationDisplayName(QString());
    createShownPart(appPath);
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested, qApp, [] {
        if (FrmAuto) {
            if (FrmAuto->isMinimized())
                FrmAuto->showMaximized();
            FrmAuto->raise();
            FrmAuto->activateWindow();
        }
    });
    int rc = 0;
    if (FrmAuto) {
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            FrmAuto->setGeometry(screen->availableGeometry()); // also where no window manager maximises
        // The main window is on the screen before the hidden forms are made; the splash stays in
        // front of it, counting up. (Made first, this filter sees the paint after the ready line's.)
        new AfterFirstPaint(FrmAuto, {}, [] {
            record(QStringLiteral("FrmAuto painted"));
            createHiddenForms();
        });
        announceReady();
        FrmAuto->showMaximized();
        if (FrmIntro)
            FrmIntro->raise(); // stays in front until its timer or a click closes it
        trace(QStringLiteral("shown"));
        rc = QApplication::exec();
    } else {
        createHiddenForms();
    }
    destroyProgram();
    return rc;
}

bool installItalianTranslations()
{
    // Qt's own texts in Italian: "Sì"/"No" in the message boxes.
    static QTranslator *qtItalian = nullptr;
    if (qtItalian)
        return true;
    auto *t = new QTranslator(qApp);
    if (!t->load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QApplication::installTranslator(t);
    qtItalian = t;
    return true;
}

void installProgramStyle()
{
    // Standard pictures read when first drawn, not when each form is made.
    QApplication::setStyle(new platform::LazyIconStyle(QStyleFactory::create(QApplication::style()->name())));
}

int runProgram(int argc, char *argv[])
{
    traceClock().start();
    // The font configuration, which the first text needs, is read while the application is set up.
    std::thread fonts([] { FcInit(); });
    QApplication app(argc, argv);
    installProgramStyle();
    platform::InstantMnemonics::install();
    trace(QStringLiteral("application"));
    // Not beside the application's own plugins: one library loads at a time.
    platform::Connection::preloadDriver();
    installItalianTranslations();
    trace(QStringLiteral("translations"));
    const int rc = runApplication();
    fonts.join();
    platform::Connection::waitForDriver();
    return rc;
}

} // namespace frame
