#pragma once

#include <QSqlDatabase>
#include <QString>

#include <functional>
#include <memory>

#include "platform/Connection.h"

class QObject;
class QThread;

namespace platform {

// A database link of its own, made, used and closed on a thread of its own: a database connection
// belongs to the thread that made it, and the caller's thread goes on while the link works. The
// link goes to a target of a connection with that target's account (Connection::linkTarget() for
// the program's own, Connection::searchTarget() for the SQL search's) and stays open between uses.
//
// How it plugs in: the user keeps a LinkThread and hands it work with call() (waiting for it) or
// post() (not waiting). The work, on the link's thread, takes the link with open(), which makes
// it when there is none, and closes it with close() when a failure shows it broken, so that the
// next open() makes a new one. ReadOnlyLink runs the operator's statements on one; AheadCount
// counts on one kept for the whole program.
class LinkThread {
public:
    // Starts the thread; the link is made by the first open().
    explicit LinkThread(QString name);
    // Closes the link on its thread, after the work handed to it before, and ends the thread. Not
    // on the link's own thread.
    ~LinkThread();
    LinkThread(const LinkThread &) = delete;
    LinkThread &operator=(const LinkThread &) = delete;

    // The link's name among the program's database connections.
    const QString &name() const { return name_; }

    // Runs `fn` on the link's thread and waits for it; its exception is thrown here.
    void call(const std::function<void()> &fn) const;
    // Runs `fn` on the link's thread after the work handed to it before, without waiting: `fn`
    // reports its own outcome (an exception leaving it is dropped).
    void post(std::function<void()> fn) const;

    // On the link's thread: the link to `target`, opened first when it is not open or was opened
    // with other settings. DbError with the failure's own message when it cannot be opened; the
    // link is then closed.
    QSqlDatabase open(const Connection::Target &target, int readTimeout);
    // On the link's thread: closes the link; what is held on it stops working.
    void close();

private:
    QString name_;
    std::unique_ptr<QThread> thread_;
    QObject *context_ = nullptr; // lives on thread_
    // What the open link was opened with; used on thread_ only.
    Connection::Target target_;
    int readTimeout_ = 0;
};

} // namespace platform
