/*
 * Checks on a running MariaDB server what the program's database user and the search's user may
 * and may not do, and how the server script makes, keeps and replaces their passwords. Setup
 * prepares two databases and a plain file, then opens one connection that several tests share. Qt
 * Test runs the slots in the order they are declared, and table contents carry over:
 * programsStatementsWork leaves servizi empty, so the export test after it adds its own row.
 * Statements that must fail stand beside others that must succeed, so a server refusing everything
 * would not pass. The last test runs a second server in a folder of its own.
 */
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QString kDb = QStringLiteral("tst_dbaccess");
const QString kOther = QStringLiteral("tst_dbaccess_other"); // a database not made for the program

// A connection of the program's user as another local user would open it: through 127.0.0.1.
QSqlDatabase openTcp(const QString &name, const QString &database, int port, const QString &password)
{
    // The name registers the connection with Qt, so each caller passes a different one; reusing a
    // name still in use would replace the earlier connection.
    QSqlDatabase db = QSqlDatabase::addDatabase("QMYSQL", name);
    // The client library takes "localhost" to mean the Unix socket and would then ignore the port;
    // the numeric address forces TCP.
    db.setHostName("127.0.0.1");
    db.setPort(port);
    db.setDatabaseName(database);
    db.setUserName(testdb::user());
    db.setPassword(password);
    // The result is not checked here: callers look at isOpen() and lastError() on the returned
    // handle, and passwordIsNotTheDocumentedOne expects the opening to fail.
    db.open();
    return db;
}

void closeConnection(QSqlDatabase &db)
{
    // Taken first, because the name can no longer be read once the handle is reset below.
    const QString name = db.connectionName();
    db.close();
    // removeDatabase() warns that the connection is still in use while a QSqlDatabase refers to
    // it, so the caller's own handle is emptied through the reference before the name is removed.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
}

QString readFile(const QString &path)
{
    QFile f(path);
    // A file that can't be opened gives an empty string, the same as an empty file, so the
    // password readers below return an empty password for it and the callers' length checks fail.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The PASSWORD line of a data source file.
QString passwordIn(const QString &ini)
{
    // The first matching line wins, whatever section it is in. startsWith() keeps SEARCH_PASSWORD=
    // lines from matching, which a plain search for the text would not.
    for (const QString &line : readFile(ini).split('\n'))
        if (line.startsWith("PASSWORD="))
            return line.mid(9).trimmed();
    return {};
}

// The password of the search's user in a data source file.
QString searchPasswordIn(const QString &ini)
{
    for (const QString &line : readFile(ini).split('\n'))
        if (line.startsWith("SEARCH_PASSWORD="))
            return line.mid(16).trimmed();
    return {};
}
} // namespace

// The private server and the rights of the program's database user: the user reaches its own
// database only and the server reads or writes no file outside its private folder, while
// everything the program and its maintenance run still works.
class TstDbAccess : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString outside; // a file of the test's own, readable by anyone
    // Opened in initTestCase and closed in cleanupTestCase. The tests in between share its
    // session, so its default database and user variables last from one statement to the next.
    QSqlDatabase db;

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        // The second database holds a real table with a row, so a refused SELECT on it comes from
        // missing rights and not from a missing table.
        testdb::adminSql(kDb, QString("DROP DATABASE IF EXISTS %1; CREATE DATABASE %1; "
                                     "CREATE TABLE %1.segreto (t VARCHAR(20)); INSERT INTO %1.segreto VALUES ('riservato');")
                                 .arg(kOther));
        outside = tmp.filePath("fuori.txt");
        QVERIFY(testdb::writeFile(outside, "VERDE\nGIALLO\n"));
        QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        db = openTcp("tcp", kDb, testdb::port(), testdb::password());
        QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
    }
    void cleanupTestCase()
    {
        closeConnection(db);
        testdb::adminSql(kDb, QString("DROP DATABASE IF EXISTS %1;").arg(kOther));
    }

    void refusedToTheProgramsUser_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("read a file") << "LOAD DATA INFILE '%1' INTO TABLE modpart (modo)";
        QTest::newRow("write a file") << "SELECT modo FROM modpart INTO OUTFILE '%2'";
        QTest::newRow("dump a file") << "SELECT 'x' INTO DUMPFILE '%2'";
        QTest::newRow("another database") << "SELECT t FROM tst_dbaccess_other.segreto";
        QTest::newRow("switch database") << "USE tst_dbaccess_other";
        QTest::newRow("server's users") << "SELECT user FROM mysql.user";
        QTest::newRow("new database") << "CREATE DATABASE tst_dbaccess_nuovo";
        QTest::newRow("drop its database") << "DROP DATABASE tst_dbaccess";
        QTest::newRow("new table") << "CREATE TABLE prova (a INT)";
        QTest::newRow("drop a registry") << "DROP TABLE gestvol";
        QTest::newRow("change a table") << "ALTER TABLE servizi ADD COLUMN x INT";
        // MariaDB asks for the DROP right to truncate a table. The user must have it on servizi,
        // trasport and sequence, which programsStatementsWork truncates, but not on gestvol.
        QTest::newRow("empty a registry") << "TRUNCATE gestvol";
        QTest::newRow("replace the procedure") << "DROP PROCEDURE generate_sequence_number";
        QTest::newRow("new user") << "CREATE USER 'altro'@'%' IDENTIFIED BY 'x'";
        QTest::newRow("give rights") << "GRANT SELECT ON tst_dbaccess.* TO 'sirpalo'@'%'";
        QTest::newRow("server settings") << "SET GLOBAL max_connections = 1";
        QTest::newRow("shut down") << "SHUTDOWN";
    }
    void refusedToTheProgramsUser()
    {
        QFETCH(QString, sql);
        const QString out = tmp.filePath("scritto.txt");
        QSqlQuery q(db);
        QVERIFY2(!q.exec(sql.arg(outside, out)), qPrintable(sql));
        QVERIFY(!QFile::exists(out));
        // Shows that the refused statement had no effect on the session: the server still answers
        // after SHUTDOWN, and the default database is still kDb after USE or DROP DATABASE. Later
        // rows use the same connection and rely on this.
        QVERIFY(q.exec("SELECT DATABASE()") && q.next());
        QCOMPARE(q.value(0).toString(), kDb);
    }

    void noFileReadByAFunction()
    {
        QSqlQuery q(db);
        // LOAD_FILE() reports a file it may not read by returning NULL, not by an error, so the
        // query itself must succeed and the value is what gets tested.
        QVERIFY(q.exec(QString("SELECT LOAD_FILE('%1')").arg(outside)) && q.next());
        QVERIFY(q.value(0).isNull());
    }

    void otherDatabasesAreNotListed()
    {
        QSqlQuery q(db);
        QVERIFY(q.exec("SHOW DATABASES"));
        QStringList names;
        while (q.next())
            names << q.value(0).toString();
        // Without the SHOW DATABASES right, a user sees just the databases it has some right on.
        // The list may also hold information_schema, hence the tests for single names instead of a
        // comparison of the whole list.
        QVERIFY(names.contains(kDb));
        QVERIFY2(!names.contains(kOther) && !names.contains("mysql"), qPrintable(names.join(',')));
    }

    // Even the administrator's server reads and writes no file outside its private folder.
    void serverTouchesNoFileOutsideItsFolder()
    {
        const QString out = tmp.filePath("admin.txt");
        // adminSql reports a failed statement by throwing. Since the administrator is not short of
        // rights, a failure here points to the server's own limit on file paths.
        QVERIFY_THROWS_EXCEPTION(
            std::exception, testdb::adminSql(kDb, QString("LOAD DATA INFILE '%1' INTO TABLE modpart (modo);").arg(outside)));
        QVERIFY_THROWS_EXCEPTION(std::exception,
                                 testdb::adminSql(kDb, QString("SELECT 1 INTO OUTFILE '%1';").arg(out)));
        QVERIFY(!QFile::exists(out));
    }

    // What the program runs, the maintenance included, still works with these rights.
    void programsStatementsWork()
    {
        QSqlQuery q(db);
        // The order matters: row 7 is inserted before it is changed or deleted, and sequence is
        // emptied and set back to 0 before the last call, which makes the final number
        // predictable.
        const QStringList statements = {
            "select id,num from servizi order by num asc",
            "insert into servizi (num, centralino, note, tipo,bolla,deleted) "
            "value (7,'SYSTEM','RIALLINEAMENTO NUMERO SERVIZI', 'RIALLINEAMENTO',0,1)",
            "update servizi set note = 'x' where num = 7",
            "insert into trasport (num, nominativo, indirizzo, paese, socio) values (7, 'A', 'B', 'C', 0)",
            "delete from trasport where num = 7",
            "update password set password = md5('nuova') where app = 'ADMIN'",
            "call generate_sequence_number(@num)",
            "select @num",
            "TRUNCATE servizi",
            "TRUNCATE trasport",
            "TRUNCATE sequence",
            "INSERT INTO sequence (id) VALUES (\"0\")",
            "UPDATE sequence SET id=\"0\"",
            "call generate_sequence_number(@num)",
        };
        for (const QString &sql : statements)
            QVERIFY2(q.exec(sql), qPrintable(sql + ": " + q.lastError().text()));
        // @num belongs to the session, so it must be read on the connection that made the call.
        // The sequence was reset to 0 just before, so the last call must give 1; the first call's
        // number is not checked, as it depends on the earlier content.
        QVERIFY(q.exec("select @num") && q.next());
        QCOMPARE(q.value(0).toInt(), 1);
    }

    // The maintenance export: the server's dump tool as the program's user, as the dialog runs it
    // (without the triggers, for which the user has no right).
    void dumpToolExportsTheTables()
    {
        // This row shows that the export carries data and not just table definitions; its text is
        // looked for in the dump below.
        testdb::adminSql(kDb, "INSERT INTO servizi (num, centralino, tipo, bolla) VALUES (41, 'X', 'ESPORTATO', '0');");
        const QString file = tmp.filePath("db_export.sql");
        QProcess p;
        // --no-defaults has to be the first option, and keeps option files on the machine from
        // changing the run. The password must be joined to -p, or the tool would ask for it. Of
        // the plain arguments, the first is the database and the rest are its tables.
        p.start("mariadb-dump", {"--no-defaults", "-r", file, "-u" + testdb::user(), "-p" + testdb::password(),
                                 "-h", "127.0.0.1", "-P", QString::number(testdb::port()), "--skip-triggers", kDb,
                                 "servizi", "trasport", "oraridispo", "gestvol", "soci"});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        const QString dump = readFile(file);
        for (const char *table : {"servizi", "trasport", "oraridispo", "gestvol", "soci"})
            QVERIFY2(dump.contains(QString("CREATE TABLE `%1`").arg(table)), table);
        QVERIFY(dump.contains("ESPORTATO"));
    }

    // The search's user reads every table of the database but the section passwords, also a table
    // the database gets later (createdb gives the rights again), and may change nothing.
    void searchUserReadsAllButPasswords()
    {
        const QString extra = "nuova_tabella";
        testdb::adminSql(kDb, "CREATE TABLE IF NOT EXISTS " + extra + " (a INT); INSERT INTO " + extra + " VALUES (1);");
        // Run on a database that already exists, after the extra table was made, so that the
        // rights given include that table.
        testdb::serverScript({"createdb", SIRPALO_TEST_DB_DIR, kDb});
        const QStringList tables =
            testdb::adminSql(kDb, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE();")
                .split('\n', Qt::SkipEmptyParts);
        // Guards the loop below: with an empty list, or one without password, it would pass
        // without testing anything.
        QVERIFY(tables.contains("password") && tables.contains("servizi") && tables.contains(extra));
        QSqlDatabase search = QSqlDatabase::addDatabase("QMYSQL", "search");
        search.setConnectOptions("UNIX_SOCKET=" + testdb::socketPath());
        search.setDatabaseName(kDb);
        search.setUserName(testdb::searchUser());
        search.setPassword(testdb::searchPassword());
        // A failing QVERIFY returns from the method at once, and the guard still closes the
        // connection. The query is declared after it and so is destroyed first, before the
        // connection is removed.
        const auto close = qScopeGuard([&] { closeConnection(search); });
        QVERIFY2(search.open(), qPrintable(search.lastError().text()));
        QSqlQuery q(search);
        for (const QString &t : tables)
            QVERIFY2(q.exec("SELECT COUNT(*) FROM `" + t + "`") == (t != "password"), qPrintable(t));
        for (const char *sql : {"SHOW GRANTS FOR 'sirpalo'@'localhost'", "SELECT user FROM mysql.user",
                                "UPDATE servizi SET note = 'x'", "CALL generate_sequence_number(@n)",
                                "SELECT t FROM tst_dbaccess_other.segreto"})
            QVERIFY2(!q.exec(QString::fromUtf8(sql)), sql);
        testdb::adminSql(kDb, "DROP TABLE " + extra + ";");
    }

    // With no password given, the server's is random, kept only in its 0600 data source file.
    void passwordIsNotTheDocumentedOne()
    {
        if (!qEnvironmentVariableIsEmpty("SIRPALO_DB_PASSWORD"))
            QSKIP("a password was given");
        QVERIFY(testdb::password() != "sirpalo");
        QVERIFY(testdb::password().size() >= 20);
        const QFileInfo ini(QStringLiteral(SIRPALO_TEST_DB_DIR "/odbc.ini"));
        // Owner and User bits are both masked out because Qt reports the current user's access
        // separately from the owner's. Whatever remains, such as group, other or execute bits,
        // must be none.
        QCOMPARE(ini.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
                 QFile::Permissions());
        QSqlDatabase guess = openTcp("guess", kDb, testdb::port(), "sirpalo");
        QVERIFY(!guess.isOpen());
        closeConnection(guess);
    }

    // A server's first start makes the password; later starts keep it; an earlier version's
    // fixed password and all-powerful user are replaced.
    void firstStartMakesThePasswordAndLaterStartsKeepIt()
    {
        if (!qEnvironmentVariableIsEmpty("SIRPALO_DB_PASSWORD"))
            QSKIP("a password was given");
        // Keeps the path short: the server's socket file lies in this folder, and the system
        // limits a Unix socket path to about a hundred characters.
        QTemporaryDir dir(QDir::tempPath() + "/spa-XXXXXX");
        QVERIFY(dir.isValid());
        int port = 0;
        {
            // Listening on port 0 makes the system choose a free port. The inner block closes the
            // probe, so that the server can then take that port itself.
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        // Stops the second server however the test ends, also when a QVERIFY returns early. It is
        // declared after dir and so destroyed before it, which means the server is stopped before
        // its folder is deleted.
        struct Stop {
            QString dir;
            ~Stop() { QProcess::execute(QStringLiteral(SIRPALO_SOURCE_DIR "/db/server.sh"), {"stop", dir}); }
        } stop{dir.path()};
        testdb::serverScript({"start", dir.path(), QString::number(port)});
        testdb::serverScript({"createdb", dir.path(), "db_prima"});
        const QString ini = dir.filePath("odbc.ini");
        const QString first = passwordIn(ini);
        QVERIFY(first.size() >= 20 && first != "sirpalo");
        // The script's password command and the data source file must agree, as callers may take
        // the password from either.
        QCOMPARE(testdb::serverScript({"password", dir.path()}).trimmed(), first);
        QCOMPARE(QFileInfo(ini).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        {
            QSqlDatabase c = openTcp("first", "db_prima", port, first);
            QVERIFY2(c.isOpen(), qPrintable(c.lastError().text()));
            closeConnection(c);
        }

        const QString search = searchPasswordIn(ini);
        QVERIFY(search.size() >= 20 && search != first);

        testdb::serverScript({"stop", dir.path()});
        testdb::serverScript({"start", dir.path(), QString::number(port)});
        // Both passwords are compared with the values read before the restart; the connection that
        // follows shows that the server accepts the old one too, not just that the file is
        // unchanged.
        QCOMPARE(passwordIn(ini), first);
        QCOMPARE(searchPasswordIn(ini), search);
        {
            QSqlDatabase c = openTcp("again", "db_prima", port, first);
            QVERIFY2(c.isOpen(), qPrintable(c.lastError().text()));
            closeConnection(c);
        }

        // As an earlier version left it: the documented password and every right on everything.
        const auto rootSql = [&](const QString &sql) {
            QProcess p;
            p.start("mariadb", {"--no-defaults", "--default-character-set=utf8mb4", "--socket=" + dir.filePath("mysqld.sock"), "-uroot", "-N", "-B"});
            p.write(sql.toUtf8());
            // The client reads until the end of its input; without this it would keep waiting for
            // more until the 30 second limit.
            p.closeWriteChannel();
            p.waitForFinished(30000);
            return p.exitCode() == 0;
        };
        QVERIFY(rootSql("ALTER USER 'sirpalo'@'127.0.0.1' IDENTIFIED BY 'sirpalo';"
                        "GRANT ALL PRIVILEGES ON *.* TO 'sirpalo'@'127.0.0.1';"));
        // The file is rewritten to match the account just changed, and has no SEARCH_PASSWORD line
        // either.
        QVERIFY(testdb::writeFile(ini, "[tarvena_servizi]\nDriver=MariaDB Unicode\nUSER=sirpalo\nPASSWORD=sirpalo\n"));
        // No stop comes before this start, so the replacement is tested on a server that was
        // already started.
        testdb::serverScript({"start", dir.path(), QString::number(port)});
        const QString replaced = passwordIn(ini);
        QVERIFY(replaced != "sirpalo" && replaced.size() >= 20);
        QVERIFY(readFile(ini).startsWith("[tarvena_servizi]"));
        QSqlDatabase c = openTcp("upgraded", "db_prima", port, replaced);
        QVERIFY2(c.isOpen(), qPrintable(c.lastError().text()));
        QSqlQuery q(c);
        // Refused only if the global rights granted above were taken back; the next query shows
        // that the user can still read its own database.
        QVERIFY(!q.exec("SELECT user FROM mysql.user"));
        QVERIFY(q.exec("SELECT COUNT(*) FROM servizi"));
        closeConnection(c);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TstDbAccess)
#include "tst_dbaccess.moc"
