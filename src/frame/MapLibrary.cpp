// Loads the map library on first use: only the map window needs the web engine, and linking the
// engine into the program would cost its start-up time and memory on every start.
#include "frame/UntStrade.h"

#include "platform/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibrary>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace frame {

TFrmStrade *FrmStrade = nullptr;

namespace {

QString &libraryFile()
{
    static QString file;
    return file;
}

// The web engine ends the whole process when it runs as root with its sandbox on (as CI and the
// run command on a bare machine do): as root it runs without the sandbox. Read once, when the
// engine starts, so set before the first window.
void allowEngineAsRoot()
{
#ifdef Q_OS_UNIX
    if (::geteuid() != 0)
        return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains("--no-sandbox"))
        return;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (flags + " --no-sandbox").trimmed());
#endif
}

// The engine is loaded after the application object exists on purpose, and the library prepares
// what the engine needs before its first page (its OpenGL context sharing). The advice that the
// engine and Qt give on stderr for that case, to prepare it before the application object, is
// expected then and left out; every other message passes.
class QuietEngineStart {
public:
    QuietEngineStart() { previous() = qInstallMessageHandler(&handle); }
    ~QuietEngineStart() { qInstallMessageHandler(previous()); }

private:
    static QtMessageHandler &previous()
    {
        static QtMessageHandler h = nullptr;
        return h;
    }
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg
            && (message.startsWith(QLatin1String("Qt WebEngine seems to be initialized from a plugin"))
                || message.startsWith(QLatin1String("Attribute Qt::AA_ShareOpenGLContexts must be set before"))))
            return;
        if (previous())
            previous()(type, context, message);
    }
};

using CreateWindow = TFrmStrade *(*)();

} // namespace

void setMapLibraryFile(const QString &file) { libraryFile() = file; }

TFrmStrade *CreateFrmStrade()
{
    static CreateWindow create = nullptr;
    static bool started = false; // the engine has made its first window
    if (started)
        return create();
    allowEngineAsRoot();
    QuietEngineStart quiet;
    if (!create) {
        QLibrary lib(libraryFile().isEmpty()
                         ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("sirpalo_map"))
                         : libraryFile());
        // Every symbol now: a missing one is a load failure to report, not a crash at its first call.
        lib.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        create = reinterpret_cast<CreateWindow>(lib.resolve("sirpaloCreateMapWindow"));
        if (!create)
            throw platform::Error(QStringLiteral("Impossibile aprire la mappa stradale: ") + lib.errorString());
        // The library stays loaded until the program ends.
    }
    TFrmStrade *window = create(); // the engine prepares itself with the first window
    started = true;
    return window;
}

} // namespace frame
