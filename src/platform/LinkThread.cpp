/*
 * Carries work from other threads into one thread's event loop, through an object that lives
 * there. call() and post() queue on that same object, so work runs in the order it was handed over
 * and the link's settings need no lock. The destructor queues its close behind the pending work
 * and only then stops the thread.
 */
#include "platform/LinkThread.h"

#include "platform/Errors.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <exception>

namespace platform {

LinkThread::LinkThread(QString name) : name_(std::move(name)), thread_(std::make_unique<QThread>())
{
    // Made without a parent, because Qt does not move an object that has one to another thread.
    context_ = new QObject;
    context_->moveToThread(thread_.get());
    QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
    thread_->start();
}

LinkThread::~LinkThread()
{
    try {
        call([this] { close(); });
    } catch (...) {
        // Closing a link reports nothing.
    }
    thread_->quit();
    thread_->wait();
}

void LinkThread::call(const std::function<void()> &fn) const
{
    // Captured by reference, which holds because this thread is blocked until the lambda ends. On
    // the link's own thread that wait would never end.
    std::exception_ptr failure;
    QMetaObject::invokeMethod(
        context_,
        [&] {
            try {
                fn();
            } catch (...) {
                failure = std::current_exception();
            }
        },
        Qt::BlockingQueuedConnection);
    if (failure)
        std::rethrow_exception(failure);
}

void LinkThread::post(std::function<void()> fn) const
{
    QMetaObject::invokeMethod(
        context_,
        [fn = std::move(fn)] {
            try {
                fn();
            } catch (...) {
                // No exception crosses the thread's event loop.
            }
        },
        Qt::QueuedConnection);
}

QSqlDatabase LinkThread::open(const Connection::Target &target, int readTimeout)
{
    if (QSqlDatabase::contains(name_)) {
        // The false keeps database() from reopening a closed link here, so that isOpen() tells its
        // real state.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen() && target == target_ && readTimeout == readTimeout_)
            return db;
    }
    try {
        QSqlDatabase db = Connection::openLinkTo(name_, target, readTimeout);
        target_ = target;
        readTimeout_ = readTimeout;
        return db;
    } catch (...) {
        close();
        throw;
    }
}

void LinkThread::close()
{
    Connection::closeLink(name_);
    target_ = {};
}

} // namespace platform
