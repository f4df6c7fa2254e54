#pragma once

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

// One running instance per user and title: the first instance listens on a local socket named
// after the title (letter case ignored) and the user; a later one finds it, asks it to come to
// the front and ends.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &title, QObject *parent = nullptr);
    ~SingleInstance() override;

    // The socket name for `title`: lower-cased title and the user's id.
    static QString serverName(const QString &title);
    const QString &name() const { return name_; }

    // True when an instance is already listening; it has been asked to come to the front.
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
