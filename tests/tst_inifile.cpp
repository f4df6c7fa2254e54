/*
 * Lays byte-exact settings files down in a temporary directory, drives platform::IniFile over
 * them, and compares both the strings it returns and the raw bytes left on disk. The two helpers
 * bypass IniFile, so a changed line end, encoding or spelling of a key can't hide behind its own
 * decoding. Reads after a write go through the same IniFile object, which shows that the object
 * and the file agree. The test methods share the directory, so each keeps to its own file name.
 * The last pair of methods checks platform::strToBool instead.
 */
#include "platform/Errors.h"
#include "platform/IniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using platform::IniFile;

class TstIniFile : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    // The file is opened without QIODevice::Text, so "\r\n" and bytes above 0x7F reach the disk as
    // given. Truncating matters for the data-driven tests, which write the same name once per row.
    // The QFile closes as it goes out of scope, so the bytes are on disk before the caller uses
    // the path.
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
        // The blanks around "=" in "FeedRss = false" belong neither to the key nor to the value.
        QCOMPARE(ini.readString("FEED", "feedrss"), QString("false"));
        QCOMPARE(ini.readString("feed", "news"), QString("http://x/n.xml"));
        QCOMPARE(ini.readString("MAPPE", "base_comune"), QString("LORMEZZO"));
        // A default applies only when the key is absent; a present empty key gives "".
        QCOMPARE(ini.readString("MAPPE", "MAPPA_COOR", "&sll="), QString("&sll="));
        QCOMPARE(ini.readString("MAPPE", "EMPTY", "x"), QString(""));
        QVERIFY(ini.hasSection("MAPPE"));
        QVERIFY(!ini.hasSection("DATABASE"));
        // The lines come back with the key as the file spells it, "Empty" and not "EMPTY", even
        // though lookups ignore case. A key with no value is listed too.
        QCOMPARE(ini.readSectionValues("mappe"), QStringList({"BASE_COMUNE=LORMEZZO", "Empty="}));
    }

    void writesOneKeyInPlace()
    {
        const QString p = write("b.ini", "[OPTIONS]\n; the acronym\nSigla Associazione=AVL\nAUTOCOMPLETE=False\n\n[FEED]\nFEEDRSS=True\n");
        IniFile ini(p);
        // Section and key are given in another case than the file's. The match must still find the
        // line, and the rewrite must keep "Sigla Associazione" as spelled instead of adding a
        // second key.
        QVERIFY(ini.writeString("options", "SIGLA ASSOCIAZIONE", "PA"));
        QCOMPARE(read(p), QByteArray("[OPTIONS]\n; the acronym\nSigla Associazione=PA\nAUTOCOMPLETE=False\n\n[FEED]\nFEEDRSS=True\n"));
        // A new key goes at the end of its section; a new section at the end of the file.
        QVERIFY(ini.writeString("OPTIONS", "MOTIVI", "M.TXT"));
        QVERIFY(ini.writeString("DBEXPORT", "DB HOST", "127.0.0.1"));
        // MOTIVI lands after AUTOCOMPLETE but before the blank line, so the gap in front of [FEED]
        // survives. The new section gets a blank line of its own in front.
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
        // Writing doesn't create a missing file: it reports false, and the next check makes sure
        // that nothing appeared on disk.
        QVERIFY(!ini.writeString("FEED", "FEEDRSS", "False"));
        QVERIFY(!QFile::exists(p));
    }

    // A write keeps who may read the file; a write with a secret leaves it to its owner alone,
    // and later writes keep it so.
    void access_data()
    {
        // The modes are octal. "mode" is set before the first write, "secret" picks
        // Access::OwnerOnly for that write, and "after" must hold after both the first and the
        // second write.
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("secret");
        QTest::addColumn<int>("after");
        QTest::newRow("readable by all, kept") << 0644 << false << 0644;
        QTest::newRow("group, kept") << 0640 << false << 0640;
        QTest::newRow("owner only, kept") << 0600 << false << 0600;
        QTest::newRow("readable by all, secret") << 0644 << true << 0600;
        QTest::newRow("group writable, secret") << 0664 << true << 0600;
    }

    void access()
    {
        QFETCH(int, mode);
        QFETCH(bool, secret);
        QFETCH(int, after);
        const QString p = write("mode.ini", "[DATABASE]\nDATABASE NAME=db\n");
        // The mode is set explicitly because the umask decides what a new file gets, and because
        // the previous row leaves mode.ini behind with its own mode.
        QVERIFY(::chmod(QFile::encodeName(p).constData(), mode_t(mode)) == 0);
        const IniFile ini(p);
        QVERIFY(ini.writeString("DATABASE", "PASSWORD", "x",
                                secret ? IniFile::Access::OwnerOnly : IniFile::Access::Keep));
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(p).constData(), &st) == 0);
        // The mask drops the file type bits from st_mode, so a regular file of mode 0644 compares
        // as plain 0644.
        QCOMPARE(int(st.st_mode & 07777), after);
        // This write names no access, so it shows that a file narrowed by a secret isn't widened
        // again: 0644 becomes 0600 with the password and stays 0600 here.
        QVERIFY(ini.writeString("OPTIONS", "AUTOCOMPLETE", "True"));
        QVERIFY(::stat(QFile::encodeName(p).constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), after);
        QCOMPARE(read(p), QByteArray("[DATABASE]\nDATABASE NAME=db\nPASSWORD=x\n\n[OPTIONS]\nAUTOCOMPLETE=True\n"));
    }

    // The settings file of an old Windows machine is in its Western code page.
    void windowsCodePageReadAndWrittenBack()
    {
        // The byte 0xE0 would open a three-byte sequence in UTF-8, but a blank follows it, so the
        // text can't be UTF-8 and has to be read as Windows-1252.
        const QString p = write("w.ini", "[OPTIONS]\r\nNOME ASSOCIAZIONE=Pubblica Assistenza Citt\xE0 di Forl\xEC\r\n"
                                         "MOTTO=\x93Sempre pronti\x94 \x80 0\r\n\r\n[MAPPE]\r\nBASE_COMUNE=PIAN\xD2\r\n");
        IniFile ini(p);
        QCOMPARE(ini.encoding(), IniFile::Encoding::Windows1252);
        QCOMPARE(ini.readString("OPTIONS", "NOME ASSOCIAZIONE"), QString("Pubblica Assistenza Città di Forlì"));
        QCOMPARE(ini.readString("OPTIONS", "MOTTO"), QString("“Sempre pronti” € 0"));
        QCOMPARE(ini.readString("MAPPE", "BASE_COMUNE"), QString("PIANÒ"));

        // A rewrite keeps the code page and the Windows line ends, and touches only its key.
        QVERIFY(ini.writeString("MAPPE", "BASE_COMUNE", "CITTÀ DI CASTELLO"));
        // "À" exists in the code page, so it is written as the single byte 0xC0 and the file needs
        // no other encoding.
        QCOMPARE(read(p), QByteArray("[OPTIONS]\r\nNOME ASSOCIAZIONE=Pubblica Assistenza Citt\xE0 di Forl\xEC\r\n"
                                     "MOTTO=\x93Sempre pronti\x94 \x80 0\r\n\r\n[MAPPE]\r\nBASE_COMUNE=CITT\xC0 DI CASTELLO\r\n"));
        QCOMPARE(ini.readString("OPTIONS", "NOME ASSOCIAZIONE"), QString("Pubblica Assistenza Città di Forlì"));
    }

    // Every byte of the code page reads as its character and writes back as the same byte.
    void everyCodePageByteRoundTrips()
    {
        // Holds 222 different bytes: 0x21 to 0xFF are 223 values, less the "=". The counter is an
        // int because a char could not count up to 0xFF and stop.
        QByteArray all;
        for (int b = 0x21; b <= 0xFF; ++b) // values are read trimmed: no leading blank
            if (b != '=')
                all += char(b);
        const QString p = write("all.ini", "[A]\nALL=" + all + "\nB=1\n");
        IniFile ini(p);
        const QString text = ini.readString("A", "ALL");
        // Equal sizes mean one UTF-16 unit for each byte, so a position in "all" is also the
        // position of its character in "text". The sample checks below depend on this.
        QCOMPARE(text.size(), all.size());
        // 0x80 to 0x9F is where Windows-1252 departs from Latin-1. 0x81 and 0x9D have no character
        // there and must come through as the control characters of the same number, or they could
        // not be written back.
        const QList<std::pair<uchar, char16_t>> samples = {
            {0x80, u'€'}, {0x8A, u'Š'}, {0x92, u'’'}, {0x96, u'–'}, {0x9F, u'Ÿ'},
            {0x81, 0x81}, {0x9D, 0x9D}, {0xA0, 0xA0}, {0xE8, u'è'}, {0xFF, u'ÿ'}};
        for (const auto &[byte, ch] : samples)
            QCOMPARE(text.at(all.indexOf(char(byte))).unicode(), ch);
        // Changing B rewrites the file, so the untouched line of ALL has to be encoded again from
        // what was read.
        QVERIFY(ini.writeString("A", "B", "2"));
        QCOMPARE(read(p), "[A]\nALL=" + all + "\nB=2\n");
    }

    // A value the code page cannot hold: the file becomes UTF-8 rather than lose it.
    void valueOutsideTheCodePageTurnsTheFileToUtf8()
    {
        const QString p = write("x.ini", "[OPTIONS]\nNOME ASSOCIAZIONE=Citt\xE0\n");
        IniFile ini(p);
        QVERIFY(ini.writeString("OPTIONS", "SIGLA ASSOCIAZIONE", "ŁÓDŹ"));
        // The old "à" is converted along with the new value: 0xE0 becomes C3 A0. The literal is
        // split before "D" because D is a hex digit and would otherwise be taken into the escape
        // \x93.
        QCOMPARE(read(p), QByteArray("[OPTIONS]\nNOME ASSOCIAZIONE=Citt\xC3\xA0\nSIGLA ASSOCIAZIONE=\xC5\x81\xC3\x93" "D\xC5\xB9\n"));
        QCOMPARE(ini.encoding(), IniFile::Encoding::Utf8);
        QCOMPARE(ini.readString("OPTIONS", "NOME ASSOCIAZIONE"), QString("Città"));
        QCOMPARE(ini.readString("OPTIONS", "SIGLA ASSOCIAZIONE"), QString("ŁÓDŹ"));
    }

    // UTF-8 files stay UTF-8, with their byte-order mark when they had one.
    void utf8StaysUtf8_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("plain") << QByteArray("[MAPPE]\nBASE_COMUNE=CITT\xC3\x80\n")
                               << QByteArray("[MAPPE]\nBASE_COMUNE=FORL\xC3\x8C\n");
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF[MAPPE]\r\nBASE_COMUNE=CITT\xC3\x80\r\n")
                                         << QByteArray("\xEF\xBB\xBF[MAPPE]\r\nBASE_COMUNE=FORL\xC3\x8C\r\n");
        // Plain ASCII bytes are the same in both encodings. Such a file counts as UTF-8, so the
        // first accented letter written to it takes two bytes.
        QTest::newRow("ascii only") << QByteArray("[MAPPE]\nBASE_COMUNE=X\n")
                                    << QByteArray("[MAPPE]\nBASE_COMUNE=FORL\xC3\x8C\n");
    }
    void utf8StaysUtf8()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString p = write("u.ini", before);
        IniFile ini(p);
        QCOMPARE(ini.encoding(), IniFile::Encoding::Utf8);
        // The ASCII row holds "X" as its value, so the check for "CITTÀ" applies just to the other
        // two.
        if (before.contains("CITT"))
            QCOMPARE(ini.readString("mappe", "base_comune"), QString("CITTÀ"));
        QVERIFY(ini.writeString("MAPPE", "BASE_COMUNE", "FORLÌ"));
        QCOMPARE(read(p), after);
    }

    void booleans_data()
    {
        // The expected result is an int so that a third outcome, the exception, fits beside false
        // and true. A number counts as true unless it is zero, so "-3" gives 1, while an empty
        // text is an error and not false.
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

// Runs on QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"
