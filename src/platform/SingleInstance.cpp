#include "platform/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLockFile>
#include <QLocalSocket>

#include <unistd.h>

namespace platform {

namespace {
const QByteArray kRaise = QByteArrayLiteral("raise\n");
}

SingleInstance::SingleInstance(const QString &title, QObject *parent) : QObject(parent), name_(serverName(title)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &title)
{
    return title.toLower() + u'-' + QString::number(::getuid());
}

bool SingleInstance::notifyRunning(int timeoutMs) const
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(timeoutMs))
        return false;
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
    // Two starts at the same moment: the second waits until the first listens, then finds it.
    QLockFile lock(QDir::temp().filePath(name_ + QStringLiteral(".lock")));
    lock.tryLock(5000);
    foundRunning_ = notifyRunning();
    if (foundRunning_)
        return false;
    // Nobody answers: a socket file left by a crashed instance may still be there.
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
