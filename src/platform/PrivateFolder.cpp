#include "platform/PrivateFolder.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

#ifdef Q_OS_UNIX
namespace {

// A real folder of this user's with no access for anyone else.
bool isOwnPrivateFolder(const QByteArray &path)
{
    struct stat st;
    return ::lstat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid()
        && (st.st_mode & 0077) == 0;
}

} // namespace
#endif

QString privateTempFolder()
{
#ifdef Q_OS_UNIX
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString dir;
    if (!runtime.isEmpty() && isOwnPrivateFolder(QFile::encodeName(runtime)))
        dir = QDir(runtime).filePath(QStringLiteral("sirpalo"));
    else
        dir = QDir(QDir::tempPath()).filePath(QStringLiteral("sirpalo-%1").arg(::getuid()));
    const QByteArray path = QFile::encodeName(dir);
    struct stat st;
    // Earlier versions listened on this very name: a socket of the user's own left there goes.
    if (::lstat(path.constData(), &st) == 0 && S_ISSOCK(st.st_mode) && st.st_uid == ::getuid())
        ::unlink(path.constData());
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw Error(QStringLiteral("Impossibile creare la cartella %1").arg(dir));
    // Someone else's folder, or a link planted in a shared folder, is never used.
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw Error(QStringLiteral("La cartella %1 non appartiene all'utente").arg(dir));
    if ((st.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0)
        throw Error(QStringLiteral("Impossibile proteggere la cartella %1").arg(dir));
    return dir;
#else
    const QString dir = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath(QStringLiteral("sirpalo"));
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("Impossibile creare la cartella %1").arg(dir));
    return dir;
#endif
}

} // namespace platform
