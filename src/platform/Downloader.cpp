#include "platform/Downloader.h"

#include "platform/Errors.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {

UrlListDownloader::UrlListDownloader(QObject *parent) : QObject(parent), nam_(new QNetworkAccessManager(this)) {}

UrlListDownloader::~UrlListDownloader() { cancel(); }

void UrlListDownloader::cancel()
{
    const auto running = running_;
    running_.clear();
    for (const QPointer<QNetworkReply> &r : running) {
        if (!r)
            continue;
        r->disconnect(this);
        r->abort();
        r->deleteLater();
    }
}

void UrlListDownloader::start()
{
    cancel();
    for (const QString &url : urls) {
        QNetworkRequest req{QUrl(url)};
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        req.setTransferTimeout(timeoutMs_);
        QNetworkReply *reply = nam_->get(req);
        reply->setProperty("sourceUrl", url);
        running_.append(reply);
        // Stop a download as soon as it passes the limit rather than holding it in memory.
        connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64 total) {
            if (maxSize_ > 0 && (received > maxSize_ || total > maxSize_)) {
                reply->setProperty("tooLarge", true);
                reply->abort();
            }
        });
        // The transfer time-out counts only silence: a server sending a byte now and then would
        // keep the download open for ever without a limit on the whole.
        if (timeLimitMs_ > 0) {
            auto *limit = new QTimer(reply);
            limit->setSingleShot(true);
            connect(limit, &QTimer::timeout, reply, [reply] {
                reply->setProperty("timedOut", true);
                reply->abort();
            });
            limit->start(timeLimitMs_);
        }
        connect(reply, &QNetworkReply::finished, this, [this, reply] { finished(reply); });
    }
}

void UrlListDownloader::finished(QNetworkReply *reply)
{
    if (!running_.removeOne(reply))
        return; // dropped by cancel()
    reply->deleteLater();
    const QString url = reply->property("sourceUrl").toString();
    if (reply->property("tooLarge").toBool()) {
        emit error(QStringLiteral("Download troppo grande (oltre %1 byte): %2").arg(maxSize_).arg(url));
        return;
    }
    if (reply->property("timedOut").toBool()) {
        emit error(QStringLiteral("Download non terminato entro %1 secondi: %2")
                       .arg(QLocale(QLocale::Italian).toString(timeLimitMs_ / 1000.0))
                       .arg(url));
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        emit error(reply->errorString());
        return;
    }
    const QByteArray data = reply->readAll();
    if (maxSize_ > 0 && data.size() > maxSize_) {
        emit error(QStringLiteral("Download troppo grande (oltre %1 byte): %2").arg(maxSize_).arg(url));
        return;
    }
    // Written and reported in one step on this thread, so the file read is this download's.
    QSaveFile out(output_);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        emit error(QStringLiteral("Impossibile scrivere %1: %2").arg(output_, out.errorString()));
        return;
    }
    emit doneFile(output_, data.size(), url);
}

QString privateTempFolder()
{
    QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    QString dir;
    if (!base.isEmpty() && QDir(base).exists()) {
        dir = QDir(base).filePath(QStringLiteral("sirpalo"));
    } else {
        base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
#ifdef Q_OS_UNIX
        dir = QDir(base).filePath(QStringLiteral("sirpalo-%1").arg(::getuid()));
#else
        dir = QDir(base).filePath(QStringLiteral("sirpalo"));
#endif
    }
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        throw Error(QStringLiteral("Impossibile creare la cartella %1").arg(dir));
    // Someone else's folder, or a link planted in a shared folder, is never used.
    struct stat st;
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw Error(QStringLiteral("La cartella %1 non appartiene all'utente").arg(dir));
    if ((st.st_mode & 0077) != 0 && ::chmod(path.constData(), 0700) != 0)
        throw Error(QStringLiteral("Impossibile proteggere la cartella %1").arg(dir));
#else
    if (!QDir().mkpath(dir))
        throw Error(QStringLiteral("Impossibile creare la cartella %1").arg(dir));
#endif
    return dir;
}

} // namespace platform
