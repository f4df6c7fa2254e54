/*
 * Checks the compiled-in table definitions and the data modules against a live test database that
 * is set up once for both tests. One test looks up each listed column in information_schema. The
 * other connects through the settings file written during setup, opens the datasets and compares
 * row counts with the data a fresh database contains.
 */
#include "TestDb.h"

#include "frame/Schema.h"
#include "frame/dmMod.h"
#include "register/dmServizi.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_schema");
}

// The program's column list of every table against the server's definition, and every dataset of
// the main and per-service data modules opened on the schema.
class TstSchema : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    // Qt Test runs this before the other slots and skips them if it fails.
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        QVERIFY(testdb::writeSettings(dir.path(), kDb));
    }

    void catalogMatchesTheServer()
    {
        for (const QString &name : schema::tableNames()) {
            const TableDef &def = schema::table(name);
            for (const FieldDef &f : def.fields) {
                // Columns without a character length, such as integers, have NULL there; -1 keeps
                // them apart from a column that is not found.
                const QVariant width = testdb::scalar(
                    kDb, QString("SELECT IFNULL(CHARACTER_MAXIMUM_LENGTH, -1) FROM information_schema.COLUMNS WHERE "
                                 "TABLE_SCHEMA='%1' AND TABLE_NAME='%2' AND COLUMN_NAME='%3'")
                             .arg(kDb, def.name, f.name));
                QVERIFY2(width.isValid(), qPrintable(def.name + "." + f.name + " missing on the server"));
                // Widths must match exactly: 30 in the program against 35 on the server fails.
                if (f.type == FieldType::String || f.type == FieldType::FixedChar)
                    QVERIFY2(width.toInt() == f.size, qPrintable(def.name + "." + f.name));
            }
        }
    }

    void everyDatasetOpens()
    {
        frame::TModServ mod(dir.path() + "/");
        QVERIFY(mod.Database->isOpen());
        mod.OpenDatasets();
        for (Dataset *ds : mod.sharedDatasets())
            QVERIFY2(ds->isActive(), qPrintable(ds->objectName()));
        for (Dataset *q : std::initializer_list<Dataset *>{mod.qryVolunteerList, mod.qryOrariDispo, mod.qryMezziActive, mod.qryLast10Service})
            q->open();
        mod.tblCliente->open();
        QCOMPARE(mod.TblCosto->recordCount(), 8);
        QVERIFY(!mod.TblCosto->fieldByName("costo_fisso")->displayText().isEmpty());

        frame::ModServ = &mod;
        QObject form;
        // Named before the module is built, because its name is derived from the form's:
        // frmServizi_1 gives dm_frmServizi_1.
        form.setObjectName("frmServizi_1");
        auto *dm = new reg::TdmdServizi(&form);
        QCOMPARE(dm->objectName(), QString("dm_frmServizi_1"));
        dm->OpenDatasets();
        QCOMPARE(dm->TblServizi->loadedCount(), 0); // nothing of the register is read
        QCOMPARE(dm->TblTipo_serv->recordCount(), 8);
        QVERIFY(dm->QrySelectConv->recordCount() >= 1);
        for (int i = 0; i < dm->QrySelectConv->loadedCount(); ++i)
            QVERIFY(dm->QrySelectConv->loadedValue(i, 1).toString().contains("118"));
        // The parameter is set before opening, and code 3 must select exactly one row.
        dm->qryCosto->setParam("codiceserv", 3);
        dm->qryCosto->open();
        QCOMPARE(dm->qryCosto->recordCount(), 1);
        dm->CloseDatasets();
        mod.CloseDatasets();
        frame::ModServ = nullptr;
    }
};

// Q_OBJECT in a .cpp needs the moc output included below to link.
QTEST_MAIN(TstSchema)
#include "tst_schema.moc"
