#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using platform::IniFile;

class TstIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    QString write(const QString &name, const QByteArray &text)
    {
        const QString p = dir.filePath(name);
        QFile f(p);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        return p;
    }
    QByteArray read(const QString &p)
    {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

private slots:
    void readsWithoutRegardToCase()
    {
        IniFile ini(write("a.ini", "; comment\n[Feed]\nFeedRss = false\nNEWS=http://x/n.xml\n[mappe]\nBASE_COMUNE=LORMEZZO\n"
                                   "Empty=\n"));
        QCOMPARE(ini.readString("FEED", "feedrss"), QString("false"));
        QCOMPARE(ini.readString("feed", "news"), QString("http://x/n.xml"));
        QCOMPARE(ini.readString("MAPPE", "base_comune"), QString("LORMEZZO"));
        // A default applies only when the key is absent; a present empty key gives "".
        QCOMPARE(ini.readString("MAPPE", "MAPPA_COOR", "&sll="), QString("&sll="));
        QCOMPARE(ini.readString("MAPPE", "EMPTY", "x"), QString(""));
        QVERIFY(ini.hasSection("MAPPE"));
        QVERIFY(!ini.hasSection("DATABASE"));
        QCOMPARE(ini.readSectionValues("mappe"), QStringList({"BASE_COMUNE=LORMEZZO", "Empty="}));
    }

    void writesOneKeyInPlace()
    {
        const QString p = write("b.ini", "[OPTIONS]\n; the acronym\nSigla Associazione=AVL\nAUTOCOMPLETE=False\n\n[FEED]\nFEEDRSS=True\n");
        IniFile ini(p);
        QVERIFY(ini.writeString("options", "SIGLA ASSOCIAZIONE", "PA"));
        QCOMPARE(read(p), QByteArray("[OPTIONS]\n; the acronym\nSigla Associazione=PA\nAUTOCOMPLETE=False\n\n[FEED]\nFEEDRSS=True\n"));
        // A new key goes at the end of its section; a new section at the end of the file.
        QVERIFY(ini.writeString("OPTIONS", "MOTIVI", "M.TXT"));
        QVERIFY(ini.writeString("DBEXPORT", "DB HOST", "127.0.0.1"));
        QCOMPARE(read(p), QByteArray("[OPTIONS]\n; the acronym\nSigla Associazione=PA\nAUTOCOMPLETE=False\nMOTIVI=M.TXT\n\n"
                                     "[FEED]\nFEEDRSS=True\n\n[DBEXPORT]\nDB HOST=127.0.0.1\n"));
        QCOMPARE(ini.readString("dbexport", "db host"), QString("127.0.0.1"));
    }

    void noFileMeansNothingWritten()
    {
        const QString p = dir.filePath("missing.ini");
        IniFile ini(p);
        QVERIFY(!ini.exists());
        QCOMPARE(ini.readString("FEED", "FEEDRSS", "True"), QString("True"));
        QVERIFY(!ini.writeString("FEED", "FEEDRSS", "False"));
        QVERIFY(!QFile::exists(p));
    }

    void booleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected"); // -1: conversion failure
        QTest::newRow("True") << "True" << 1;
        QTest::newRow("lower true") << "true" << 1;
        QTest::newRow("FALSE") << "FALSE" << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("number") << "-3" << 1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("yes") << "yes" << -1;
    }
    void booleans()
    {
        QFETCH(QString, text);
        QFETCH(int, expected);
        if (expected < 0)
            QVERIFY_THROWS_EXCEPTION(platform::Error, platform::strToBool(text));
        else
            QCOMPARE(platform::strToBool(text), expected == 1);
    }
};

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
