#include "platform/SingleInstance.h"

#include "platform/Errors.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QLocalServer>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QLocalSocket>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#ifdef Q_OS_LINUX
#include <sys/socket.h>
#endif

namespace platform {

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");
}

SingleInstance::SingleInstance(const QString &title, QObject *parent) : QObject(parent), name_(serverName(title)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &title)
{
    try {
        return QDir(privateTempFolder()).filePath(title.toLower() + QStringLiteral(".sock"));
    } catch (const Error &) {
        return {};
    }
}

namespace {
// Held while a start looks for a running instance and begins to listen; the system releases it
// when the process ends, however it ends.
class StartLock {
public:
    StartLock(const QString &path, int timeoutMs)
    {
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ < 0)
            return; // no lock: two starts at the same moment may both listen, nothing worse
        QElapsedTimer waited;
        waited.start();
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0 && waited.elapsed() < timeoutMs)
            QThread::msleep(5);
    }
    ~StartLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    StartLock(const StartLock &) = delete;
    StartLock &operator=(const StartLock &) = delete;

private:
    int fd_ = -1;
};

// Whether the process at the other end of `socket` runs as this user.
bool peerIsThisUser(const QLocalSocket &socket)
{
#ifdef Q_OS_LINUX
    struct ucred cred {};
    socklen_t len = sizeof cred;
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0
        && len == sizeof cred && cred.uid == ::getuid();
#else
    Q_UNUSED(socket);
    return true; // the socket lies in a folder only this user can enter
#endif
}
} // namespace

bool SingleInstance::notifyRunning(int timeoutMs) const
{
    if (name_.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!peerIsThisUser(socket)) {
        socket.abort();
        return false;
    }
    socket.write(kRaise);
    socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen()
{
    if (server_ && server_->isListening())
        return true;
    foundRunning_ = false;
    if (name_.isEmpty())
        return false;
    // Two starts at the same moment: the second waits until the first listens, then finds it.
    const StartLock lock(name_ + QStringLiteral(".start"), 5000);
    foundRunning_ = notifyRunning();
    if (foundRunning_)
        return false;
    // No instance of this user answers: a socket file left by a crashed instance, or one that
    // someone else listens on, is replaced.
    QLocalServer::removeServer(name_);
    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, [this] {
            while (QLocalSocket *s = server_->nextPendingConnection()) {
                connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                auto read = [this, s] {
                    if (s->readAll().contains("raise"))
                        emit raiseRequested();
                };
                connect(s, &QLocalSocket::readyRead, this, read);
                if (s->bytesAvailable() > 0)
                    read();
            }
        });
    }
    return server_->listen(name_);
}

bool SingleInstance::isListening() const { return server_ && server_->isListening(); }

} // namespace platform
