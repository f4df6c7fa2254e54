#include "TestDb.h"

#include "frame/Schema.h"
#include "platform/Binder.h"
#include "platform/Dataset.h"
#include "platform/Errors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_binder");

template <class W> W *bound(QWidget *parent, const char *name, const char *source, const char *field)
{
    auto *w = new W(parent);
    w->setObjectName(name);
    w->setProperty("dataSource", source);
    w->setProperty("dataField", field);
    parent->layout()->addWidget(w);
    return w;
}

// A new row of a table held in cached updates, offered as the data source `source` of a module
// to the controls of a form: add them with control(), then bind().
struct BoundRow {
    QObject module;
    Table table;
    QWidget form;
    const char *source;

    BoundRow(Connection *conn, const TableDef &def, const char *tableName = "TblServizi",
             const char *sourceName = "DsrServizi")
        : table(conn, tableName, def, &module), source(sourceName)
    {
        table.setCachedUpdates(true);
        table.setFetchOnOpen(false);
        new DataSource(source, &table, &module);
        table.open();
        table.append();
        form.setLayout(new QVBoxLayout);
    }
    template <class W> W *control(const char *name, const char *field) { return bound<W>(&form, name, source, field); }
    void bind() { Binder::bind(&form, &module); }
};
} // namespace

class TstBinder : public QObject {
    Q_OBJECT
    std::unique_ptr<Connection> conn;

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        conn = testdb::connect(kDb);
    }

    void editMasks_data()
    {
        QTest::addColumn<QString>("ours");
        QTest::addColumn<QString>("qt");
        QTest::newRow("time") << "!90:00;1;_" << "09.99;_";
        QTest::newRow("date") << "!99/99/0000;1;_" << "00/00/9999;_";
        QTest::newRow("no blank") << "000" << "999";
    }
    void editMasks()
    {
        QFETCH(QString, ours);
        QFETCH(QString, qt);
        QCOMPARE(Binder::toInputMask(ours), qt);
    }

    void controlsEditTheCurrentRow()
    {
        BoundRow row(conn.get(), schema::table("servizi"));
        Table &servizi = row.table;
        // The list of the types belongs to the module, so it outlives the form bound to it.
        auto *tipi = new Table(conn.get(), "TblTipo_serv", schema::table("tipo_serv"), &row.module);
        tipi->setOrderBy({"tiposerv"});
        new DataSource("DsrTipo_serv", tipi, &row.module);
        tipi->open();

        auto *motivo = row.control<QLineEdit>("MOTIVO", "motivo");
        motivo->setProperty("charCase", "upper");
        auto *ora = row.control<QLineEdit>("ORA_SERV", "ora_serv");
        ora->setProperty("editMask", "!90:00;1;_");
        auto *dae = row.control<QCheckBox>("DAE", "DAE");
        auto *tipo = row.control<QComboBox>("TIPO", "tipo");
        tipo->setProperty("listSource", "DsrTipo_serv");
        tipo->setProperty("keyField", "tiposerv");
        tipo->setProperty("listField", "tiposerv");
        auto *note = row.control<QPlainTextEdit>("NOTE", "note");
        row.bind();

        QTest::keyClicks(motivo, "caduta in casa");
        QCOMPARE(motivo->text(), QString("CADUTA IN CASA"));
        QCOMPARE(servizi.value("motivo").toString(), QString("CADUTA IN CASA"));

        ora->setFocus();
        ora->setCursorPosition(0);
        QTest::keyClicks(ora, "0930");
        QCOMPARE(servizi.value("ora_serv").toString(), QString("09.30"));

        QCOMPARE(dae->isChecked(), false);
        dae->click();
        QCOMPARE(servizi.value("DAE").toString(), QString("True"));
        dae->click();
        QCOMPARE(servizi.value("DAE").toString(), QString("False"));

        QCOMPARE(tipo->count(), tipi->recordCount());
        const int pick = tipo->count() - 1;
        tipo->activated(pick);
        QCOMPARE(servizi.value("tipo").toString(), tipo->itemText(pick));
        QCOMPARE(tipi->value("tiposerv").toString(), tipo->itemText(pick)); // the list follows the choice

        note->setPlainText(QStringLiteral("Nota con àccenti"));
        QCOMPARE(QString::fromUtf8(servizi.value("note").toByteArray()), QStringLiteral("Nota con àccenti"));

        // Values set by the program show in the controls.
        servizi.setValue("motivo", "ALTRO");
        QCOMPARE(motivo->text(), QString("ALTRO"));
        servizi.setValue("tipo", tipo->itemText(0));
        QCOMPARE(tipo->currentIndex(), 0);
        servizi.cancel();
        QCOMPARE(motivo->text(), QString());
    }

    // The edit holds the column's width in characters as the server counts them: no more, and
    // never half a character.
    void typingStopsAtTheColumnWidthInCharacters_data()
    {
        const QString amb = QString::fromUtf8("\xF0\x9F\x9A\x91"); // two UTF-16 units
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("31 letters") << QString(31, u'A') << QString(30, u'A');
        QTest::newRow("29 letters and an emoji") << QString(29, u'A') + amb << QString(29, u'A') + amb;
        QTest::newRow("30 letters and an emoji") << QString(30, u'A') + amb << QString(30, u'A');
        QTest::newRow("31 emoji") << amb.repeated(31) << amb.repeated(30);
    }
    void typingStopsAtTheColumnWidthInCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        BoundRow row(conn.get(), schema::table("servizi"));
        Table &servizi = row.table;
        auto *motivo = row.control<QLineEdit>("MOTIVO", "motivo"); // 30 characters
        row.bind();
        row.form.show();
        motivo->setFocus();
        // One key event per character, as a keyboard or an emoji picker sends them.
        const QList<uint> chars = typed.toUcs4();
        for (uint c : chars) {
            const QString text = QString::fromUcs4(reinterpret_cast<const char32_t *>(&c), 1);
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
            QApplication::sendEvent(motivo, &press);
        }
        QCOMPARE(motivo->text(), kept);
        QCOMPARE(servizi.value("motivo").toString(), kept);
    }

    void blanksBetweenWordsOfAFixedWidthColumn()
    {
        BoundRow row(conn.get(), schema::table("trasport"), "TblTrasport", "DsrTrasport");
        Table &persone = row.table;
        auto *nome = row.control<QLineEdit>("NOMINATIVO", "nominativo");
        row.bind();
        QTest::keyClicks(nome, "ROSSI MARIO");
        QCOMPARE(nome->text(), QString("ROSSI MARIO"));
        QCOMPARE(persone.value("nominativo").toString(), QString("ROSSI MARIO"));
    }

    void numbersBeingTypedAreNotRefused()
    {
        testdb::MessageRecorder messages;
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); // as the program runs
        BoundRow row(conn.get(), schema::table("servizi"));
        Table &servizi = row.table;
        auto *km = row.control<QLineEdit>("KM", "km");
        auto *costo = row.control<QLineEdit>("COSTO", "costo");
        row.bind();
        row.form.show();

        km->setFocus();
        QTest::keyClick(km, Qt::Key_Minus);
        QVERIFY(messages.isEmpty()); // "-" is a number being typed, not an error
        QTest::keyClicks(km, "12");
        QCOMPARE(servizi.value("km").toInt(), -12);
        QTest::keyClicks(costo, "12,");
        QVERIFY(messages.isEmpty());
        QTest::keyClicks(costo, "5");
        QCOMPARE(servizi.value("costo").toDouble(), 12.5);

        // What never reads as a number is refused when the edit is left.
        km->clear();
        QTest::keyClicks(km, "x");
        QVERIFY(messages.isEmpty());
        QCOMPARE(servizi.value("km").toInt(), -12);
        emit km->editingFinished();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0].text.contains("'x'"));
        servizi.cancel();
    }

    // Text that its column refuses stays in the edit and is held by the row, which is not posted
    // (nor anything of it written) until the text is corrected; cancelling drops it.
    void refusedTextKeepsTheRowPending()
    {
        testdb::MessageRecorder messages;
        const TableDef def{"servizi",
                           {{"km", FieldType::Integer, 0, false, false, {}},
                            {"motivo", FieldType::String, 30, false, false, {}}}};
        BoundRow row(conn.get(), def);
        Table &servizi = row.table;
        auto *km = row.control<QLineEdit>("KM", "km");
        auto *motivo = row.control<QLineEdit>("MOTIVO", "motivo");
        row.bind();
        row.form.show();
        row.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&row.form));

        km->setFocus();
        QTest::keyClicks(km, "99999999999"); // wider than the column's 32 bits
        QVERIFY(messages.isEmpty());
        QCOMPARE(km->text(), QString("99999999999"));
        QVERIFY(servizi.fieldByName("km")->isRefused());
        QTest::keyClick(km, Qt::Key_Tab);
        QCOMPARE(messages.size(), 1); // told when the edit is left, which keeps the focus
        QVERIFY(messages[0].text.contains("'99999999999' non è un valore valido per il campo"));
        QVERIFY(km->hasFocus());
        QTest::keyClicks(motivo, "CADUTA");
        QCOMPARE(km->text(), QString("99999999999")); // other columns leave the text alone
        QString refusal;
        try {
            servizi.post();
        } catch (const FieldValueError &e) {
            refusal = e.message();
        }
        QVERIFY2(refusal.contains("'99999999999'"), qPrintable(refusal));
        QCOMPARE(servizi.state(), DsState::Insert);
        QVERIFY(!servizi.updatesPending());

        km->selectAll();
        QTest::keyClicks(km, "120");
        QVERIFY(!servizi.fieldByName("km")->isRefused());
        servizi.post();
        QCOMPARE(servizi.value("km").toInt(), 120);
        QCOMPARE(servizi.value("motivo").toString(), QString("CADUTA"));

        servizi.edit();
        km->selectAll();
        QTest::keyClicks(km, "12x");
        QVERIFY(servizi.fieldByName("km")->isRefused());
        servizi.cancel();
        QVERIFY(!servizi.fieldByName("km")->isRefused());
        QCOMPARE(km->text(), QString("120"));
        servizi.cancelUpdates();
    }

    // Numbers are read with the decimal comma and without thousands separators, and shown the
    // same way, so that what an edit shows reads back as the same number.
    void numbersReadWithTheDecimalComma_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("decimal comma") << "1,5" << true << 1.5 << "1,5";
        QTest::newRow("whole") << "1500" << true << 1500.0 << "1500";
        QTest::newRow("negative") << "-0,25" << true << -0.25 << "-0,25";
        QTest::newRow("large") << "1234567,5" << true << 1234567.5 << "1234567,5";
        QTest::newRow("thousands separator") << "1.500" << false << 0.0 << "";
        QTest::newRow("decimal point") << "1.5" << false << 0.0 << "";
        QTest::newRow("both separators") << "1.500,5" << false << 0.0 << "";
        QTest::newRow("beyond a double") << "1e400" << false << 0.0 << "";
        QTest::newRow("not a number") << "nan" << false << 0.0 << "";
    }
    void numbersReadWithTheDecimalComma()
    {
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(double, value);
        QFETCH(QString, shown);
        testdb::MessageRecorder messages;
        QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy)); // as the program runs
        BoundRow row(conn.get(), schema::table("servizi"));
        Table &servizi = row.table;
        auto *costo = row.control<QLineEdit>("COSTO", "costo");
        row.control<QLineEdit>("MOTIVO", "motivo");
        row.bind();
        row.form.show();
        row.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&row.form));
        costo->setFocus();
        QTest::keyClicks(costo, typed);
        QTest::keyClick(costo, Qt::Key_Tab);
        if (ok) {
            QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
            const Field *f = servizi.fieldByName("costo");
            QCOMPARE(f->value().toDouble(), value);
            QCOMPARE(f->editText(), shown);
            QCOMPARE(f->coerce(f->editText()).toDouble(), value);
        } else {
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].text.contains("'" + typed + "' non è un valore valido"), qPrintable(messages[0].text));
            QVERIFY_THROWS_EXCEPTION(FieldValueError, servizi.post());
            QCOMPARE(costo->text(), typed);
            servizi.cancel();
        }
        servizi.cancelUpdates();
    }

    // Each showing of a dataset's row shows every control on it once and none on another dataset:
    // a row moved to, and each signal that shows the whole row. A blank masked edit is cleared
    // again at each showing, so its text changes count them. What is shown stays as before: the
    // row's values, the lookup's choice, the form's read-only edit, and the operator's text still
    // pending in the focused edit.
    void eachControlShownOncePerShowing_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::newRow("current row") << "currentChanged";
        QTest::newRow("state") << "stateChanged";
        QTest::newRow("rows") << "rowsReset";
    }
    void eachControlShownOncePerShowing()
    {
        QFETCH(QString, signal);
        testdb::MessageRecorder messages;
        testdb::adminSql(kDb, "DELETE FROM servizi; INSERT INTO servizi (num, tipo, centralino, bolla, motivo, km)"
                              " VALUES (1, '118', 'A', '0', 'CADUTA', 10), (2, 'TRASPORTO', 'B', '0', 'MALORE', 20);");
        QObject module;
        Table servizi(conn.get(), "TblServizi", schema::table("servizi"), &module);
        servizi.setOrderBy({"num"});
        new DataSource("DsrServizi", &servizi, &module);
        servizi.open();
        auto *tipi = new Table(conn.get(), "TblTipo_serv", schema::table("tipo_serv"), &module);
        tipi->setOrderBy({"tiposerv"});
        new DataSource("DsrTipo_serv", tipi, &module);
        tipi->open();
        // Another row, on a dataset of its own.
        Table other(conn.get(), "TblAltro", schema::table("servizi"), &module);
        other.setCachedUpdates(true);
        other.setFetchOnOpen(false);
        new DataSource("DsrAltro", &other, &module);
        other.open();
        other.append();

        QWidget form;
        form.setLayout(new QVBoxLayout);
        auto *motivo = bound<QLineEdit>(&form, "MOTIVO", "DsrServizi", "motivo");
        auto *km = bound<QLineEdit>(&form, "KM", "DsrServizi", "km");
        auto *num = bound<QLineEdit>(&form, "NUM", "DsrServizi", "num");
        num->setReadOnly(true);
        auto *tipo = bound<QComboBox>(&form, "TIPO", "DsrServizi", "tipo");
        tipo->setProperty("listSource", "DsrTipo_serv");
        tipo->setProperty("keyField", "tiposerv");
        tipo->setProperty("listField", "tiposerv");
        auto *ora = bound<QLineEdit>(&form, "ORA_SERV", "DsrServizi", "ora_serv");
        ora->setProperty("editMask", "!90:00;1;_");
        auto *oraAltro = bound<QLineEdit>(&form, "ORA_ALTRO", "DsrAltro", "ora_serv");
        oraAltro->setProperty("editMask", "!90:00;1;_");
        Binder::bind(&form, &module);
        form.show();
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        QSignalSpy oraShown(ora, &QLineEdit::textChanged);
        QSignalSpy oraAltroShown(oraAltro, &QLineEdit::textChanged);
        QSignalSpy motivoShown(motivo, &QLineEdit::textChanged);
        servizi.next();
        QCOMPARE(oraShown.size(), 1);
        QCOMPARE(motivoShown.size(), 1);
        QCOMPARE(oraAltroShown.size(), 0);
        QCOMPARE(motivo->text(), QString("MALORE"));
        QCOMPARE(tipo->currentText(), QString("TRASPORTO"));
        QVERIFY(num->isReadOnly());

        // The operator types a number that does not read as one yet: it stays pending in the edit.
        km->setFocus();
        km->selectAll();
        QTest::keyClicks(km, "12x");
        QCOMPARE(servizi.state(), DsState::Edit);
        QVERIFY(servizi.fieldByName("km")->isRefused());
        oraShown.clear();
        oraAltroShown.clear();
        QVERIFY(QMetaObject::invokeMethod(&servizi, signal.toLatin1().constData()));
        QCOMPARE(oraShown.size(), 1);
        QCOMPARE(oraAltroShown.size(), 0);
        QCOMPARE(km->text(), QString("12x"));
        QVERIFY(km->hasFocus());
        QCOMPARE(motivo->text(), QString("MALORE"));
        QCOMPARE(tipo->currentText(), QString("TRASPORTO"));
        QVERIFY(num->isReadOnly());
        QVERIFY(!motivo->isReadOnly());

        // A column set by the program shows in its own control only.
        servizi.setValue("motivo", "ALTRO");
        QCOMPARE(motivo->text(), QString("ALTRO"));
        QCOMPARE(oraShown.size(), 1);
        QCOMPARE(km->text(), QString("12x"));
        servizi.cancel();
        QCOMPARE(km->text(), QString("20"));
        QCOMPARE(motivo->text(), QString("MALORE"));
        QVERIFY(messages.isEmpty());
    }

    void typingIntoABrowsedRowStartsAnEdit()
    {
        QObject module;
        Table cliente(conn.get(), "tblCliente", schema::table("cliente"), &module);
        new DataSource("DsrCliente", &cliente, &module);
        cliente.open();
        QWidget form;
        form.setLayout(new QVBoxLayout);
        auto *ragsoc = bound<QLineEdit>(&form, "RAGSOC", "DsrCliente", "ragsoc");
        auto *grid = bound<QTableView>(&form, "grid", "DsrCliente", "");
        Binder::bind(&form, &module);
        QCOMPARE(grid->model()->rowCount(), cliente.recordCount());
        grid->setCurrentIndex(grid->model()->index(1, 0));
        QCOMPARE(cliente.currentIndex(), 1);
        QCOMPARE(ragsoc->text(), cliente.value("ragsoc").toString());
        QTest::keyClick(ragsoc, Qt::Key_End);
        QTest::keyClicks(ragsoc, "X");
        QCOMPARE(cliente.state(), DsState::Edit);
        QCOMPARE(grid->currentIndex().row(), 1); // starting an edit keeps the grid on its row
        cliente.cancel();
        QVERIFY(!ragsoc->text().endsWith("X"));
    }
};

QTEST_MAIN(TstBinder)
#include "tst_binder.moc"
