#include "platform/Connection.h"

#include "platform/Dataset.h"
#include "platform/Errors.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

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
    QString dsn = alias_;
    if (dsn.isEmpty())
        dsn = param(QStringLiteral("ODBC DSN"));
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

void Connection::open()
{
    if (isOpen())
        return;
    if (alias_.isEmpty() && driver_.isEmpty())
        throw DbError(QStringLiteral("Alias o driver per il database non impostati."));
    const Target t = resolve();
    if (QSqlDatabase::contains(name_))
        QSqlDatabase::removeDatabase(name_);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
    if (!db.isValid())
        throw DbError(QStringLiteral("Driver QMYSQL non disponibile"));
    db.setHostName(t.host);
    if (t.port > 0)
        db.setPort(t.port);
    db.setDatabaseName(t.database);
    db.setUserName(t.user);
    db.setPassword(t.password);
    // Found rows (not changed rows) so that an update writing equal values still counts as done;
    // timeouts so that an unreachable server is reported within seconds.
    QString opts = QStringLiteral("CLIENT_FOUND_ROWS=1;MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=60;"
                                  "MYSQL_OPT_WRITE_TIMEOUT=60");
    if (!t.socket.isEmpty())
        opts += QStringLiteral(";UNIX_SOCKET=") + t.socket;
    db.setConnectOptions(opts);
    if (!db.open()) {
        const QString msg = sqlErrorText(db.lastError());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw DbError(msg);
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET NAMES utf8mb4"));
    inTransaction_ = false;
}

void Connection::close()
{
    if (!QSqlDatabase::contains(name_))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
    inTransaction_ = false;
}

bool Connection::isOpen() const
{
    return QSqlDatabase::contains(name_) && QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase Connection::db() const
{
    if (!isOpen())
        const_cast<Connection *>(this)->open();
    return QSqlDatabase::database(name_, false);
}

void Connection::startTransaction()
{
    QSqlDatabase d = db();
    if (inTransaction_)
        throw DbError(QStringLiteral("Una transazione è già attiva"));
    if (!d.transaction())
        throw DbError(sqlErrorText(d.lastError()));
    inTransaction_ = true;
}

void Connection::commit()
{
    QSqlDatabase d = db();
    if (!d.commit()) {
        const QString msg = sqlErrorText(d.lastError());
        throw DbError(msg);
    }
    inTransaction_ = false;
}

void Connection::rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    if (isOpen())
        QSqlDatabase::database(name_, false).rollback();
}

void Connection::applyUpdates(const QList<Dataset *> &datasets)
{
    startTransaction();
    try {
        for (Dataset *ds : datasets)
            ds->applyUpdates();
        commit();
    } catch (...) {
        rollback();
        for (Dataset *ds : datasets)
            ds->undoApply();
        throw;
    }
    for (Dataset *ds : datasets)
        ds->commitUpdates();
}

int Connection::execute(const QString &sql, const QVariantList &values)
{
    QSqlQuery q(db());
    if (values.isEmpty()) {
        if (!q.exec(sql))
            throw DbError(sqlErrorText(q.lastError()));
    } else {
        if (!q.prepare(sql))
            throw DbError(sqlErrorText(q.lastError()));
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values[i]);
        if (!q.exec())
            throw DbError(sqlErrorText(q.lastError()));
    }
    return q.numRowsAffected();
}

} // namespace platform
