/*
 * Gives the tests their database server, the settings that lead the program to it, and an
 * operator's hands at its modal windows. External programs go through run(), shared by server.sh
 * and the mariadb client, which throws when they fail. The program's own link goes by TCP through
 * the data source, while adminSql() and scalar() use the server's Unix socket, so they see what is
 * stored independently of it. ODBCINI has to be set before an ODBC connection opens; connect() and
 * writeSettings() see to that by writing the data source first.
 */
#include "TestDb.h"

#include "frame/UntException.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <stdexcept>

namespace testdb {

QString socketPath() { return QStringLiteral(SIRPALO_TEST_DB_DIR) + QStringLiteral("/mysqld.sock"); }
int port() { return SIRPALO_TEST_DB_PORT; }
QString user() { return QStringLiteral("sirpalo"); }
// The error to throw, said as a warning too: the test framework reports an exception leaving a
// test without its text.
static std::runtime_error failed(const QString &what)
{
    qWarning("%s", qPrintable(what));
    return std::runtime_error(what.toStdString());
}

// The default for `input` stands here only: the definition below may not repeat it.
static QString run(const QString &program, const QStringList &args, const QByteArray &input = {});

// The script runs on the first call and the static keeps its answer. If it throws, the static
// stays unset and the next call tries again.
QString password()
{
    // The server keeps it (SIRPALO_DB_PASSWORD, or the random one it made at its first start).
    static const QString p = serverScript({QStringLiteral("password"), QStringLiteral(SIRPALO_TEST_DB_DIR)}).trimmed();
    return p;
}

QString searchUser() { return QStringLiteral("sirpalo_ricerca"); }

QString searchPassword()
{
    // Kept by the server in its data source file, beside the program's user.
    static const QString p = [] {
        QFile f(QStringLiteral(SIRPALO_TEST_DB_DIR "/odbc.ini"));
        // The prefix is 16 characters long, so "SEARCH_PASSWORD=abc" yields "abc". The first
        // matching line wins.
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray &line : f.readAll().split('\n'))
                if (line.trimmed().startsWith("SEARCH_PASSWORD="))
                    return QString::fromUtf8(line.trimmed().mid(16));
        // Reached when the file cannot be opened as well as when no line matches.
        throw std::runtime_error("no SEARCH_PASSWORD in the test server's odbc.ini");
    }();
    return p;
}

static QString run(const QString &program, const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(program, args);
    if (!input.isEmpty())
        p.write(input);
    // Ends the child's input. A client reading statements until end of file would otherwise wait
    // until the timeout below.
    p.closeWriteChannel();
    // Waits up to five minutes. A program that cannot be started fails here too, as
    // waitForFinished() then returns false.
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        throw failed(program + u' ' + args.join(u' ') + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError()));
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString serverScript(const QStringList &args) { return run(QStringLiteral(SIRPALO_SOURCE_DIR "/db/server.sh"), args); }

void freshDatabase(const QString &database)
{
    serverScript({QStringLiteral("freshdb"), QStringLiteral(SIRPALO_TEST_DB_DIR), database});
}

void writeDataSource(const QString &dsn, const QString &database, bool searchAccount)
{
    // One folder for the whole process, so every call adds to the same odbc.ini; it is removed at
    // exit.
    static QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/odbc.ini");
    QFile f(path);
    // Several data sources may be written by one test program: keep the earlier ones.
    QString text;
    if (f.open(QIODevice::ReadOnly)) {
        text = QString::fromUtf8(f.readAll());
        f.close();
    }
    // The last three values go in by a single arg() call, so a "%1" inside one of them is not
    // taken for a placeholder.
    text += QStringLiteral("\n[%1]\nDriver=MariaDB Unicode\nSERVER=127.0.0.1\nPORT=%2\nDATABASE=%3\nUSER=%4\nPASSWORD=%5\n")
                .arg(dsn)
                .arg(port())
                .arg(database, user(), password());
    // Appended straight after PASSWORD, so these keys belong to the section just written.
    if (searchAccount)
        text += QStringLiteral("SEARCH_USER=%1\nSEARCH_PASSWORD=%2\n").arg(searchUser(), searchPassword());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write odbc.ini");
    f.write(text.toUtf8());
    f.close();
    qputenv("ODBCINI", path.toUtf8());
}

std::unique_ptr<platform::Connection> connect(const QString &database, const QString &name)
{
    const QString dsn = QStringLiteral("dsn_") + database;
    writeDataSource(dsn, database);
    auto c = std::make_unique<platform::Connection>(name);
    c->setAliasName(dsn);
    c->open();
    return c;
}

QString adminSql(const QString &database, const QString &statements)
{
    // --no-defaults has to come first to be accepted. -N and -B leave out column names and table
    // borders, so callers get bare values. The statements arrive on standard input, which lets one
    // call carry several.
    return run(QStringLiteral("mariadb"),
               {QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socketPath(), QStringLiteral("-uroot"),
                // Without it the client takes its character set from the locale: latin1 for an
                // account with no LANG, which garbles every accented letter.
                QStringLiteral("--default-character-set=utf8mb4"), QStringLiteral("-N"), QStringLiteral("-B"), database},
               statements.toUtf8());
}

// With no row the result is an invalid QVariant, which reads as 0 or an empty string.
QVariant scalar(const QString &database, const QString &sql)
{
    const QString name = QUuid::createUuid().toString();
    QVariant out;
    {
        // db and q live in this block because removeDatabase() needs every object using the
        // connection gone first.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
        db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + socketPath());
        db.setDatabaseName(database);
        db.setUserName(user());
        db.setPassword(password());
        if (!db.open())
            throw failed(db.lastError().text());
        QSqlQuery q(db);
        if (!q.exec(sql))
            throw failed(sql + QStringLiteral(": ") + q.lastError().text());
        if (q.next())
            out = q.value(0);
    }
    QSqlDatabase::removeDatabase(name);
    return out;
}

bool writeFile(const QString &path, const QString &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // Sizes are compared in UTF-8 bytes, not characters: "è" is one character but two bytes.
    const QByteArray bytes = text.toUtf8();
    return f.write(bytes) == bytes.size();
}

// `extraIni` follows the DATABASE NAME line directly, so keys before any section header of their
// own, such as "PORT=3307", fall under [DATABASE].
bool writeSettings(const QString &folder, const QString &database, const QString &extraIni)
{
    writeDataSource(QStringLiteral("tarvena_servizi"), database);
    return writeFile(folder + QStringLiteral("/servizi.ini"),
                     QStringLiteral("[DATABASE]\nDATABASE NAME=%1\n").arg(database) + extraIni);
}

bool MainModule::open(const QString &database, const QString &extraIni)
{
    if (!writeSettings(dir_.path(), database, extraIni))
        return false;
    mod_ = std::make_unique<frame::TModServ>(dir_.path() + QStringLiteral("/"));
    frame::ModServ = mod_.get();
    return true;
}

bool MainModule::openFresh(const QString &database, const QString &extraIni)
{
    freshDatabase(database);
    return open(database, extraIni);
}

void MainModule::reset()
{
    // Cleared before the module is deleted, so the global never dangles, and only if it still
    // points at this module. A second reset() does nothing.
    if (mod_ && frame::ModServ == mod_.get())
        frame::ModServ = nullptr;
    mod_.reset();
}

MessageRecorder::MessageRecorder(platform::MsgButton answer)
    : answer(answer)
{
    listen();
}

void MessageRecorder::listen()
{
    // The lambda holds `this`, which is why the destructor takes the responder away. It reads
    // rule_ and answer at each message, so a test may change `answer` midway.
    platform::setMessageResponder([this](const platform::MsgRequest &r) {
        append(r);
        return rule_ ? rule_(r) : this->answer;
    });
}

MessageRecorder::MessageRecorder(Rule rule)
    : MessageRecorder(platform::mbOK)
{
    // Set after the delegated constructor has installed the responder, which works because the
    // rule is looked up per message. An empty rule falls back to mbOK.
    rule_ = std::move(rule);
}

MessageRecorder::~MessageRecorder() { platform::setMessageResponder({}); }

platform::MsgButton cancelIfOffered(const platform::MsgRequest &r)
{
    return (r.buttons & platform::mbCancel) ? platform::mbCancel : platform::mbOK;
}

// Returns at once; the flag can only turn true while the event loop runs. It is shared because the
// polling may outlast the caller's copy.
std::shared_ptr<bool> watchErrorDialog(int timeoutMs)
{
    auto shown = std::make_shared<bool>(false);
    whenModal<frame::TFrmException>(
        [shown](frame::TFrmException *dlg) {
            *shown = true;
            dlg->close();
        },
        timeoutMs);
    return shown;
}

void choose(QComboBox *cb, const QString &text)
{
    const int i = cb->findText(text);
    QVERIFY2(i >= 0, qPrintable(text));
    cb->setCurrentIndex(i);
    // setCurrentIndex() does not emit activated(), which Qt keeps for the user's own choice, so it
    // is sent by hand.
    emit cb->activated(i);
}

namespace detail {
// Each call arms the next only after `tryAct` returned false, so polls do not overlap. The timers
// also fire inside a modal window's own event loop, so arm this before opening the window.
// whenModal()'s defaults give 3000 / 10 = 300 retries: one call at once and up to 300 more, about
// three seconds.
void pollModal(std::function<bool(QWidget *)> tryAct, int retries, int intervalMs, int delayMs)
{
    QTimer::singleShot(delayMs, [tryAct, retries, intervalMs] {
        if (!tryAct(QApplication::activeModalWidget()) && retries > 0)
            pollModal(tryAct, retries - 1, intervalMs, intervalMs);
    });
}
} // namespace detail

} // namespace testdb
