#include "platform/Downloader.h"

#include <QFile>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QTimer>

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

} // namespace platform
