#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

// One running instance per user and title: the first instance listens on a local socket named
// after the title (letter case ignored) in the user's private folder; a later one finds it, asks
// it to come to the front and ends. A listener of another user is never taken for an instance.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &title, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket for `title`: the lower-cased title in privateTempFolder(); empty when that
    // folder cannot be had.
    static QString serverName(const QString &title);
    const QString &name() const { return name_; }

    // True when an instance of this user is already listening; it has been asked to come to the
    // front. A listener of another user does not count.
    bool notifyRunning(int timeoutMs = 1000) const;
    // Starts listening so that later starts find this instance. False when another instance
    // answers on the name (it is never taken over) or the socket cannot be created.
    bool listen();
    bool isListening() const;
    // Whether the last listen() found another instance (rather than failing to listen).
    bool foundRunning() const { return foundRunning_; }

signals:
    // A later start asked this instance to bring its window to the front.
    void raiseRequested();

private:
    QString name_;
    QLocalServer *server_ = nullptr;
    bool foundRunning_ = false;
};

} // namespace platform
