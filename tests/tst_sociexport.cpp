// The members export: the file as written (header, quoted values, a comma after each, nothing for
// null), the scopes, the password gate, the default file, and what a failure leaves behind; the
// file read back by Python's csv module with commas, quotes, line breaks and accents in values,
// and values a spreadsheet would run as formulas written as text.
#include "TestDb.h"

#include "frame/dmMod.h"
#include "platform/Dataset.h"
#include "registries/UntSoci.h"
#include "registries/UntSociExport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <sys/stat.h>

using namespace platform;
using registries::TFrmSoci;
using registries::TFrmSociExport;

namespace {
const QString kDb = QStringLiteral("tst_sociexport");
QVariant scalar(const QString &sql) { return testdb::scalar(kDb, sql); }
void admin(const QString &sql) { testdb::adminSql(kDb, sql); }
const int kYear = QDate::currentDate().year();

QString initPassword()
{
    const QByteArray init = qgetenv("SIRPALO_INIT_PASSWORD");
    return init.isEmpty() ? QStringLiteral("sirpalo") : QString::fromUtf8(init);
}

// A member; `values` as SQL for NOMINATIVO, INDIRIZZO, CAP, ZONA. Renewals as years.
int addMember(int card, const QString &values, const QList<int> &years)
{
    admin(QString("INSERT INTO soci (TESSERA, NOMINATIVO, INDIRIZZO, CAP, ZONA, CITTA, PROV, LUOGO_DI_NASCITA, "
                  "DATA_DI_NASCITA, TELEFONO, TRATTAMENTO_DATI) VALUES (%1, %2, 'LORMEZZO', 'LZ', 'VALDORNA', "
                  "'1970-03-02', '0555 1', 1);")
              .arg(card)
              .arg(values));
    const int id = scalar(QString("SELECT ID_SOCIO FROM soci WHERE TESSERA = %1").arg(card)).toInt();
    for (int y : years)
        admin(QString("INSERT INTO soci_rinnovi (ID_SOCIO, ANNO, QUOTA) VALUES (%1, %2, 25);").arg(id).arg(y));
    return id;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
}

// The rows of a file as Python's csv module reads it (UTF-8, no newline translation).
QJsonArray readByPythonCsv(const QString &path)
{
    QProcess py;
    py.start("python3", {"-c", "import csv, json, sys\n"
                               "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                               "    print(json.dumps(list(csv.reader(f))))\n",
                         path});
    if (!py.waitForFinished(30000) || py.exitCode() != 0)
        return {};
    return QJsonDocument::fromJson(py.readAllStandardOutput()).array();
}
} // namespace

class TstSociExport : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    testdb::MainModule mod;
    std::unique_ptr<TFrmSoci> form;
    TFrmSociExport *page = nullptr;
    QTemporaryDir dir;

    QString file(const QString &name = "soci.csv") const { return dir.filePath(name); }
    // Exports to `path` with the boxes as they are; gives the messages shown.
    QStringList exportTo(const QString &path)
    {
        messages.clear();
        page->JvFilenameEdit1->setText(path);
        page->btnExport->click();
        QStringList texts;
        for (const MsgRequest &r : messages)
            texts << r.text;
        return texts;
    }
    void scopeYear(const QString &year)
    {
        page->elanno->click();
        page->anno->setText(year);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        testdb::freshDatabase(kDb);
        QVERIFY(mod.open(kDb, "[FEED]\nFEEDRSS=False\n"));
        mod->OpenDatasets();
        addMember(1, "'ROSSI MARIO', 'VIA ROMA 1', 40100, NULL", {kYear - 1, kYear});
        addMember(2, "'BIANCHI ANNA', 'VIA PO 2', NULL, 3", {kYear});
        addMember(3, "'VERDI LUCA', 'VIA PO 3', 40100, 1", {kYear - 1});
        addMember(4, "'NERI PIA', 'VIA PO 4', 40100, 1", {kYear - 2, kYear - 2}); // two renewals in one year
    }
    void init()
    {
        form = std::make_unique<TFrmSoci>();
        form->show();
        page = form->exportPage;
        form->PAGESOCI->setCurrentWidget(page);
        page->password->setText(initPassword());
        QVERIFY(page->btnExport->isEnabled());
        messages.clear();
    }
    void cleanup() { form.reset(); }
    void cleanupTestCase()
    {
        mod->CloseDatasets();
        mod.reset();
    }

    // Default: the current year's members, the default columns, the exact bytes of the file.
    void defaultColumns()
    {
        QVERIFY(page->elinregola->isChecked());
        QCOMPARE(exportTo(file()), QStringList{"Esportazione completata"});
        QCOMPARE(messages[0].kind, MsgKind::Plain);
        QCOMPARE(page->ProgressBar1->value(), 0);
        QByteArray expected = "Nominativo,Tessera,Indirizzo,Citta,CAP,Prov,data_di_nascita,Telefono,Zona\r\n"
                              "\"ROSSI MARIO\",\"1\",\"VIA ROMA 1\",\"LORMEZZO\",\"40100\",\"LZ\",\"02/03/1970\",\"0555 1\",,\r\n"
                              "\"BIANCHI ANNA\",\"2\",\"VIA PO 2\",\"LORMEZZO\",,\"LZ\",\"02/03/1970\",\"0555 1\",\"3\",\r\n";
        QCOMPARE(readAll(file()), expected);
    }

    // The file holds personal data: only its owner may read it, whatever the umask, also when it
    // replaces a file that everyone could read.
    void readableByOwnerOnly_data()
    {
        QTest::addColumn<bool>("existed");
        QTest::newRow("new file, umask 022") << false;
        QTest::newRow("replaces a file of mode 0644") << true;
    }
    void readableByOwnerOnly()
    {
        QFETCH(bool, existed);
        const QString path = file("privato.csv");
        QFile::remove(path);
        if (existed) {
            QVERIFY(testdb::writeFile(path, "vecchio"));
            QVERIFY(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                    | QFileDevice::ReadOther));
        }
        const mode_t before = ::umask(022);
        const QStringList said = exportTo(path);
        ::umask(before);
        QCOMPARE(said, QStringList{"Esportazione completata"});
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), 0600);
        QVERIFY(readAll(path).startsWith("Nominativo,"));
    }

    // Scopes: a year typed is ignored by the current year's scope; two renewals of one year give
    // two lines; a year nobody paid gives the header alone; all members; no year typed warns.
    void scopes()
    {
        page->anno->setText("1999");
        page->elinregola->click();
        QVERIFY(page->anno->text().isEmpty() && !page->anno->isEnabled());
        exportTo(file());
        QCOMPARE(readAll(file()).count("\r\n"), 3);

        for (QCheckBox *b : page->findChildren<QCheckBox *>())
            b->setChecked(false);
        page->findChild<QCheckBox *>("chknominativo")->setChecked(true);
        scopeYear(QString::number(kYear - 2));
        exportTo(file());
        QCOMPARE(readAll(file()), QByteArray("Nominativo\r\n\"NERI PIA\",\r\n\"NERI PIA\",\r\n"));

        scopeYear("1999");
        QCOMPARE(exportTo(file()), QStringList{"Esportazione completata"});
        QCOMPARE(readAll(file()), QByteArray("Nominativo\r\n"));

        page->elCompleto->click();
        exportTo(file());
        QCOMPARE(readAll(file()),
                 QByteArray("Nominativo\r\n\"ROSSI MARIO\",\r\n\"BIANCHI ANNA\",\r\n\"VERDI LUCA\",\r\n\"NERI PIA\",\r\n"));

        QFile::remove(file());
        scopeYear("");
        QCOMPARE(exportTo(file()), QStringList{"Devi specificare l'anno di ricerca"});
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QVERIFY(!QFile::exists(file()));
    }

    // Every column in the file's order, and values a spreadsheet must read back whole.
    void readBackByPythonCsv()
    {
        const int id = addMember(50, "'DE \"TONI\", GIÀ ROSSI', 'VIA A,B\nSCALA C', 40100, NULL", {1990});
        admin(QString("UPDATE soci SET PROFESSIONE = 'SALDATORE \"\"', CF = NULL, DATA_TESSERAMENTO = '2001-12-31' "
                      "WHERE ID_SOCIO = %1;").arg(id));
        for (QCheckBox *b : page->findChildren<QCheckBox *>())
            b->setChecked(true);
        scopeYear("1990");
        QCOMPARE(exportTo(file("tutti.csv")), QStringList{"Esportazione completata"});
        const QByteArray bytes = readAll(file("tutti.csv"));
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF")); // no byte-order mark
        const QJsonArray rows = readByPythonCsv(file("tutti.csv"));
        QCOMPARE(rows.size(), 2);
        const QStringList header{"Nominativo", "Tessera", "Indirizzo", "Citta", "CAP", "Prov", "luogo_di_nascita",
                                 "data_di_nascita", "cf", "data_tesseramento", "Telefono", "Professione",
                                 "Trattamento_dati", "Zona"};
        QCOMPARE(rows[0].toVariant().toStringList(), header);
        const QStringList values{"DE \"TONI\", GIÀ ROSSI", "50", "VIA A,B\nSCALA C", "LORMEZZO", "40100", "LZ", "VALDORNA",
                                 "02/03/1970", "", "31/12/2001", "0555 1", "SALDATORE \"\"", "1", "", ""};
        QCOMPARE(rows[1].toVariant().toStringList(), values); // the trailing comma leaves an empty last field
    }

    // A value a spreadsheet would run as a formula (a leading =, +, -, @, tab or carriage return)
    // is written as text, with a leading apostrophe; a plain number or telephone number, and a
    // sign anywhere but at the start, stay as written.
    void formulasWrittenAsText()
    {
        struct Case {
            QString name, phone; // as stored: SQL expressions
            QStringList written; // Nominativo and Telefono as read back
        };
        const QList<Case> cases{
            {"'=1+2'", "'=2*3'", {"'=1+2", "'=2*3"}},
            {"'+SUM(A1:A9)'", "'+39 055 123456'", {"'+SUM(A1:A9)", "+39 055 123456"}},
            {"'-2+3+cmd|'' /C calc''!A0'", "'-1'", {"'-2+3+cmd|' /C calc'!A0", "-1"}},
            {"'@SUM(1+1)'", "'(055) 12.34/56'", {"'@SUM(1+1)", "(055) 12.34/56"}},
            {"CONCAT(CHAR(9), '=1+2')", "CONCAT(CHAR(13), '=2')", {"'\t=1+2", "'\r=2"}},
            {"'ROSSI = BIANCHI'", "'+39 333 ABC'", {"ROSSI = BIANCHI", "'+39 333 ABC"}},
            {"'''GIÀ TESTO'", "'=1'", {"'GIÀ TESTO", "'=1"}},
        };
        int card = 60;
        for (const Case &c : cases) {
            const int id = addMember(card++, c.name + ", 'VIA PO', NULL, 1", {1985});
            admin(QString("UPDATE soci SET TELEFONO = %1 WHERE ID_SOCIO = %2;").arg(c.phone).arg(id));
        }
        admin("UPDATE soci SET ZONA = -4 WHERE TESSERA = 60;"); // a negative number stays a number
        for (QCheckBox *b : page->findChildren<QCheckBox *>())
            b->setChecked(false);
        for (const char *box : {"chknominativo", "chktelefono", "chkZona"})
            page->findChild<QCheckBox *>(box)->setChecked(true);
        scopeYear("1985");
        QCOMPARE(exportTo(file("formule.csv")), QStringList{"Esportazione completata"});
        const QJsonArray rows = readByPythonCsv(file("formule.csv"));
        QCOMPARE(rows.size(), cases.size() + 1);
        QCOMPARE(rows[0].toVariant().toStringList(), (QStringList{"Nominativo", "Telefono", "Zona"}));
        for (int i = 0; i < cases.size(); ++i)
            QCOMPARE(rows[i + 1].toVariant().toStringList(), (cases[i].written + QStringList{i == 0 ? "-4" : "1", ""}));
    }

    // A folder that does not exist: the file system's message, no success, nothing written.
    void missingFolder()
    {
        const QString path = dir.filePath("manca/soci.csv");
        const QStringList shown = exportTo(path);
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown[0].contains("manca"), qPrintable(shown[0]));
        QCOMPARE(messages[0].kind, MsgKind::Error);
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QDir(dir.filePath("manca")).exists());
    }

    // A failure while reading leaves a former file as it was and no half file beside it; an
    // existing file is otherwise replaced.
    void failureLeavesNoHalfFile()
    {
        const QString path = file("vecchio.csv");
        QVERIFY(testdb::writeFile(path, "VECCHIO"));
        admin("RENAME TABLE soci_rinnovi TO soci_rinnovi_via;");
        const QStringList shown = exportTo(path);
        admin("RENAME TABLE soci_rinnovi_via TO soci_rinnovi;");
        QCOMPARE(shown.size(), 1);
        QVERIFY(!shown.contains("Esportazione completata"));
        QCOMPARE(readAll(path), QByteArray("VECCHIO"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files).filter("vecchio"), QStringList{"vecchio.csv"});
        QCOMPARE(exportTo(path), QStringList{"Esportazione completata"});
        QVERIFY(readAll(path).startsWith("Nominativo,"));
    }

    // The password of the export's own section, checked at each key: only the whole of it enables.
    void passwordGate()
    {
        admin("UPDATE password SET password = md5('altra') WHERE app = 'ADMIN';");
        page->password->clear();
        QVERIFY(!page->btnExport->isEnabled());
        const QString pw = initPassword();
        for (int i = 0; i < pw.size(); ++i) {
            QTest::keyClick(page->password, pw[i].toLatin1());
            QCOMPARE(page->btnExport->isEnabled(), i == pw.size() - 1);
        }
        QTest::keyClick(page->password, 'x');
        QVERIFY(!page->btnExport->isEnabled());
        page->password->setText("altra"); // the ADMIN password does not open it
        QVERIFY(!page->btnExport->isEnabled());
        QVERIFY(messages.isEmpty());
    }

    // The file goes to the desktop folder, or to the home folder when there is none.
    void defaultFile()
    {
        QTemporaryDir home;
        const QByteArray oldHome = qgetenv("HOME"), oldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        auto shownFile = [] {
            TFrmSoci f;
            f.show();
            return f.exportPage->JvFilenameEdit1->text();
        };
        const QString withoutDesktop = shownFile();
        QDir(home.path()).mkdir("Desktop");
        const QString withDesktop = shownFile();
        qputenv("HOME", oldHome);
        if (oldConfig.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", oldConfig);
        QCOMPARE(withoutDesktop, home.filePath("soci.csv"));
        QCOMPARE(withDesktop, home.filePath("Desktop/soci.csv"));
    }
};

QTEST_MAIN(TstSociExport)
#include "tst_sociexport.moc"
