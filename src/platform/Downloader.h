#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include "platform/PrivateFolder.h" // where the downloads are written

class QNetworkAccessManager;
class QNetworkReply;

namespace platform {

// Downloads a list of addresses all at once. Each finished download is written to the output
// file (replacing it) and reported by doneFile right after, on the user-interface thread, one at
// a time; a failed one is reported by error. A download larger than the size limit fails, and
// so does one silent for the time-out or not finished within the time limit.
class UrlListDownloader : public QObject {
    Q_OBJECT
public:
    explicit UrlListDownloader(QObject *parent = nullptr);
    ~UrlListDownloader() override;

    void setOutputFile(const QString &path) { output_ = path; }
    const QString &outputFile() const { return output_; }
    void setMaxSize(qint64 bytes) { maxSize_ = bytes; }
    qint64 maxSize() const { return maxSize_; }
    void setTimeout(int ms) { timeoutMs_ = ms; } // longest silence
    static constexpr int kDefaultTimeLimitMs = 60000;
    void setTimeLimit(int ms) { timeLimitMs_ = ms; } // longest download, from its start

    QStringList urls;

    // Starts every address of `urls`; downloads still running are dropped without a report.
    void start();
    // Drops the running downloads without a report.
    void cancel();
    bool isRunning() const { return !running_.isEmpty(); }

signals:
    void doneFile(const QString &fileName, qint64 size, const QString &url);
    void error(const QString &text);

private:
    void finished(QNetworkReply *reply);
    QNetworkAccessManager *nam_;
    QList<QPointer<QNetworkReply>> running_;
    QString output_;
    qint64 maxSize_ = 4 * 1024 * 1024;
    int timeoutMs_ = 30000;
    int timeLimitMs_ = kDefaultTimeLimitMs;
};

} // namespace platform
