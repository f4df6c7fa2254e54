#include "platform/Connection.h"

#include "platform/Dataset.h"
#include "platform/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QLibraryInfo>
#include <QSqlDriver>

#include <algorithm>
#include <thread>

#include <dlfcn.h>

#include <odbcinst.h>

namespace platform {

namespace {

QString sqlErrorText(const QSqlError &e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

} // namespace

QString odbcDataSourceValue(const QString &dsn, const QString &key)
{
    char buf[1024] = {};
    const QByteArray section = dsn.toUtf8();
    const QByteArray k = key.toUtf8();
    const int n = SQLGetPrivateProfileString(section.constData(), k.constData(), "", buf, sizeof buf, "odbc.ini");
    return n > 0 ? QString::fromUtf8(buf, n).trimmed() : QString();
}

bool odbcDataSourceExists(const QString &dsn)
{
    // With a null key the call lists the keys of the section: nothing means no such data source.
    char buf[4096] = {};
    const QByteArray section = dsn.toUtf8();
    const int n = SQLGetPrivateProfileString(section.constData(), nullptr, "", buf, sizeof buf, "odbc.ini");
    return n > 0;
}

Connection::Connection(QString name) : name_(std::move(name)) {}

Connection::~Connection()
{
    close();
}

void Connection::setAliasName(const QString &alias)
{
    alias_ = alias;
    if (!alias.isEmpty())
        driver_.clear();
}

void Connection::setDriverName(const QString &driver)
{
    driver_ = driver;
    if (!driver.isEmpty())
        alias_.clear();
}

void Connection::setParams(const QStringList &keyValueLines) { params_ = keyValueLines; }

QString Connection::param(const QString &key) const
{
    for (const QString &kv : params_) {
        const int eq = kv.indexOf(u'=');
        if (eq >= 0 && kv.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return kv.mid(eq + 1).trimmed();
    }
    return {};
}

Connection::Target Connection::resolve() const
{
    Target t;
    const QString dsn = dataSourceName();
    if (!alias_.isEmpty() && !odbcDataSourceExists(alias_))
        throw DbError(QStringLiteral("Origine dati ODBC '%1' non trovata").arg(alias_));
    if (!dsn.isEmpty()) {
        auto v = [&](const char *a, const char *b = nullptr) {
            QString s = odbcDataSourceValue(dsn, QLatin1String(a));
            if (s.isEmpty() && b)
                s = odbcDataSourceValue(dsn, QLatin1String(b));
            return s;
        };
        t.host = v("SERVER", "Server");
        t.port = v("PORT").toInt();
        t.socket = v("SOCKET");
        t.database = v("DATABASE", "DB");
        t.user = v("USER", "UID");
        t.password = v("PASSWORD", "PWD");
    }
    // Parameters override the data source; an empty parameter leaves its value alone.
    auto over = [&](QString &field, const char *key) {
        const QString p = param(QLatin1String(key));
        if (!p.isEmpty())
            field = p;
    };
    over(t.host, "SERVER NAME");
    over(t.socket, "SOCKET");
    over(t.database, "DATABASE NAME");
    over(t.user, "USER NAME");
    over(t.password, "PASSWORD");
    if (const QString p = param(QStringLiteral("PORT")); !p.isEmpty())
        t.port = p.toInt();
    // Bare "localhost" would mean the system's socket, not the server the settings name.
    if (t.host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0 && t.socket.isEmpty())
        t.host = QStringLiteral("127.0.0.1");
    if (t.host.isEmpty() && t.socket.isEmpty())
        t.host = QStringLiteral("127.0.0.1");
    return t;
}

QString Connection::dataSourceName() const
{
    return alias_.isEmpty() ? param(QStringLiteral("ODBC DSN")) : alias_;
}

Connection::Target Connection::searchTarget() const
{
    Target t = resolve();
    const QString dsn = dataSourceName();
    t.user = dsn.isEmpty() ? QString() : odbcDataSourceValue(dsn, QStringLiteral("SEARCH_USER"));
    t.password = t.user.isEmpty() ? QString() : odbcDataSourceValue(dsn, QStringLiteral("SEARCH_PASSWORD"));
    return t;
}

namespace {

QHash<const QSqlDriver *, Connection *> &driverOwners()
{
    static QHash<const QSqlDriver *, Connection *> owners;
    return owners;
}

// Links are also closed on other threads (a search's result is given back in the background).
QMutex &driverOwnersLock()
{
    static QMutex lock;
    return lock;
}

const QString kLinkLost = QStringLiteral(
    "Il collegamento con il server del database si è interrotto: l'operazione non è stata completata. "
    "Quanto inserito non è andato perso: riprovare quando il server risponde di nuovo.");
const QString kNoServer = QStringLiteral(
    "Il server del database non risponde: il collegamento non è stato ristabilito. "
    "Quanto inserito non è andato perso: riprovare più tardi.");
const QString kCommitUnknown = QStringLiteral(
    "Il collegamento con il server del database si è interrotto mentre il server confermava la registrazione: "
    "non è noto se i dati sono stati registrati.");

QString withDetails(const QString &plain, const QString &serverText)
{
    return serverText.isEmpty() ? plain : plain + QStringLiteral("\n\n(") + serverText + u')';
}

} // namespace

bool Connection::isLinkError(const QSqlError &e)
{
    if (e.type() == QSqlError::NoError)
        return false;
    bool ok = false;
    const int code = e.nativeErrorCode().toInt(&ok);
    if (!ok)
        return false;
    switch (code) {
    case 1053: // server shutdown in progress
    case 1927: // connection killed
    case 2002: // cannot connect through the socket
    case 2003: // cannot connect to the server
    case 2006: // server has gone away
    case 2013: // lost connection during query (also: no answer within the read timeout)
    case 2055: // lost connection, with the system error
        return true;
    default:
        return false;
    }
}

Connection *Connection::ofDriver(const QSqlDriver *driver)
{
    const QMutexLocker locked(&driverOwnersLock());
    return driverOwners().value(driver);
}

bool Connection::noteFailure(const QSqlError &e)
{
    if (!isLinkError(e))
        return false;
    // The server rolls back what the link's transaction did; inTransaction_ stays set until the
    // caller's rollback, so nothing of the transaction runs on a new link by mistake.
    lost_ = true;
    return true;
}

void Connection::throwFailure(const QSqlError &e)
{
    if (noteFailure(e))
        throw ConnectionLostError(withDetails(kLinkLost, sqlErrorText(e)));
    throw DbError(sqlErrorText(e));
}

namespace {
std::thread &driverLoader()
{
    static std::thread t;
    return t;
}

// The database driver's library, kept loaded: the driver opens the same one. Symbols looked up in
// it are found in its client library too.
void *driverLibrary()
{
    static void *lib = [] {
        const QByteArray file = QFile::encodeName(QLibraryInfo::path(QLibraryInfo::PluginsPath)
                                                  + QStringLiteral("/sqldrivers/libqsqlmysql.so"));
        return dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
    }();
    return lib;
}
} // namespace

void *Connection::clientFunction(const char *name)
{
    void *lib = driverLibrary();
    return lib ? dlsym(lib, name) : nullptr;
}

void Connection::preloadDriver()
{
    if (driverLoader().joinable())
        return;
    driverLoader() = std::thread([] {
        // The client library is set up here (the driver's own call then finds it done), never
        // while a connection is made.
        if (auto init = reinterpret_cast<int (*)(int, char **, char **)>(clientFunction("mysql_server_init")))
            init(0, nullptr, nullptr);
    });
}

void Connection::waitForDriver()
{
    if (driverLoader().joinable())
        driverLoader().join();
}

QSqlDatabase Connection::openLink(const QString &linkName, int readTimeout, bool owned, const Target *target)
{
    waitForDriver();
    if (alias_.isEmpty() && driver_.isEmpty())
        throw DbError(QStringLiteral("Alias o driver per il database non impostati."));
    const Target t = target ? *target : resolve();
    QSqlDatabase db = openLinkTo(linkName, t, readTimeout, owned ? this : nullptr);
    if (linkName == name_)
        linkTarget_ = t;
    return db;
}

QSqlDatabase Connection::openLinkTo(const QString &linkName, const Target &t, int readTimeout, Connection *owner)
{
    waitForDriver();
    QSqlDatabase db;
    if (QSqlDatabase::contains(linkName)) {
        db = QSqlDatabase::database(linkName, false);
        db.close(); // statements still held on the old link simply stop working
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), linkName);
        if (!db.isValid()) {
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(linkName);
            throw DbError(QStringLiteral("Driver QMYSQL non disponibile"));
        }
        if (owner) {
            const QMutexLocker locked(&driverOwnersLock());
            driverOwners().insert(db.driver(), owner);
        }
    }
    db.setHostName(t.host);
    db.setPort(t.port > 0 ? t.port : -1);
    db.setDatabaseName(t.database);
    db.setUserName(t.user);
    db.setPassword(t.password);
    // Found rows (not changed rows) so that an update writing equal values still counts as done;
    // timeouts so that an unreachable or frozen server is reported within seconds.
    const int write = std::max(readTimeout, 10);
    QString opts = QStringLiteral("CLIENT_FOUND_ROWS=1;MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=%1;"
                                  "MYSQL_OPT_WRITE_TIMEOUT=%2")
                       .arg(readTimeout)
                       .arg(write);
    if (!t.socket.isEmpty())
        opts += QStringLiteral(";UNIX_SOCKET=") + t.socket;
    db.setConnectOptions(opts);
    if (!db.open())
        throw DbError(sqlErrorText(db.lastError()));
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET NAMES utf8mb4"));
    return db;
}

ConnectionLostError Connection::noServer(const DbError &e)
{
    return ConnectionLostError(withDetails(kNoServer, e.message()));
}

void Connection::closeLink(const QString &linkName)
{
    if (!QSqlDatabase::contains(linkName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(linkName, false);
        {
            const QMutexLocker locked(&driverOwnersLock());
            driverOwners().remove(db.driver());
        }
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(linkName);
}

void Connection::open()
{
    if (isOpen() && !lost_)
        return;
    try {
        openLink(name_, readTimeout_);
    } catch (...) {
        closeLink(name_);
        throw;
    }
    closeLink(longName()); // opened again by the next long statement
    lost_ = false;
    inTransaction_ = false;
    ++generation_;
}

void Connection::close()
{
    closeLink(longName());
    closeLink(name_);
    inTransaction_ = false;
    lost_ = false;
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

void Connection::reconnect() const
{
    auto *self = const_cast<Connection *>(this);
    if (inTransaction_) // the transaction died with the link: its caller must roll back first
        throw ConnectionLostError(kLinkLost);
    const bool wasLost = lost_ || generation_ > 0;
    try {
        self->open();
    } catch (const DbError &e) {
        if (wasLost) {
            self->lost_ = true;
            throw ConnectionLostError(withDetails(kNoServer, e.message()));
        }
        throw;
    }
}

QSqlDatabase Connection::db() const
{
    if (lost_ || !isOpen())
        reconnect();
    if (longDepth_ > 0 && !inTransaction_) {
        auto *self = const_cast<Connection *>(this);
        if (QSqlDatabase::contains(longName())) {
            QSqlDatabase l = QSqlDatabase::database(longName(), false);
            if (l.isOpen())
                return l;
        }
        try {
            return self->openLink(longName(), longReadTimeout_);
        } catch (const DbError &e) {
            self->closeLink(longName());
            self->lost_ = true;
            throw noServer(e);
        }
    }
    return QSqlDatabase::database(name_, false);
}

LongStatement::LongStatement(Connection *c) : c_(c)
{
    if (c_)
        ++c_->longDepth_;
}

LongStatement::~LongStatement()
{
    if (c_ && --c_->longDepth_ == 0)
        c_->closeLink(c_->longName());
}

void Connection::startTransaction()
{
    if (inTransaction_)
        throw DbError(QStringLiteral("Una transazione è già attiva"));
    // A link that died while the program waited (the server restarted) fails at once: starting
    // the transaction again on a new link is safe, nothing has been done in it yet.
    for (int attempt = 0;; ++attempt) {
        if (lost_ || !isOpen())
            reconnect();
        QSqlDatabase d = QSqlDatabase::database(name_, false); // never the long-statement link
        QElapsedTimer started;
        started.start();
        if (d.transaction())
            break;
        const QSqlError e = d.lastError();
        if (attempt == 0 && started.elapsed() < 1000 && noteFailure(e))
            continue;
        throwFailure(e);
    }
    inTransaction_ = true;
}

void Connection::commit()
{
    if (lost_)
        throw ConnectionLostError(kLinkLost);
    QSqlDatabase d = QSqlDatabase::database(name_, false);
    if (!d.commit()) {
        const QSqlError e = d.lastError();
        if (noteFailure(e))
            throw CommitUnknownError(withDetails(kCommitUnknown, sqlErrorText(e)));
        throw DbError(sqlErrorText(e));
    }
    inTransaction_ = false;
}

void Connection::rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    if (isOpen() && !lost_) {
        QSqlDatabase d = QSqlDatabase::database(name_, false);
        if (!d.rollback())
            noteFailure(d.lastError());
    }
}

int Connection::execute(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db());
    if (values.isEmpty()) {
        if (!q.exec(sql))
            throwFailure(q.lastError());
    } else {
        if (!q.prepare(sql))
            throwFailure(q.lastError());
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            throwFailure(q.lastError());
    }
    return q.numRowsAffected();
}

} // namespace platform
