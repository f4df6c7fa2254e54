#include "platform/SingleInstance.h"

#include "platform/Errors.h"
#include "platform/PrivateFolder.h"

#include <QDir>
#include <QLocalServer>
#include <QLockFile>
#include <QLocalSocket>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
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
    QLockFile lock(name_ + QStringLiteral(".lock"));
    lock.tryLock(5000);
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
