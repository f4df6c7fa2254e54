// The 118 frame at the edges of what an operator types: a mission registered empty, text longer
// than its column typed or pasted, a paste with line breaks, the place made of a street and a
// house number or crossing longer than its column, Esc in the middle of an edit. What reaches the
// server is read back from it; nothing may be stored cut or half-written without a word.
#include "ServiceFormKit.h"

#include "ui_svrFrame118.h"

#include "register/svrFrame118.h"

#include <QClipboard>
#include <QGuiApplication>

using reg::TfrmServizi;

namespace {
const QString kDb = QStringLiteral("tst_frame118editing");

QVariant stored(const QString &sql) { return testdb::scalar(kDb, sql); }

// Pastes `text` into `edit` with Ctrl+V, as the operator pastes what another program copied.
void paste(QLineEdit *edit, const QString &text)
{
    QGuiApplication::clipboard()->setText(text);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
}
} // namespace

class TstFrame118Editing : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    testdb::MainModule mod;
    testdb::OpenWindows<TfrmServizi> forms;

    using Frame = Ui::TFrame118;

    std::pair<TfrmServizi *, Frame *> open118() { return kit::openWithFrame<reg::TFrame118>(forms, "118"); }

    // Everything a 118 mission needs to be registered, the place aside.
    void fill118(Frame *ui)
    {
        kit::pick(ui->MEZZO, "AMB1");
        kit::pick(ui->CENTRALINO, "ROSSI");
        kit::pick(ui->AUTISTA, "BIANCHI");
        kit::pick(ui->TRASP_A, "VERDE");
        kit::pick(ui->STATO, "TRATTATO SUL POSTO");
        kit::typeInto(ui->luogo_citta, "borgo (lz)");
        kit::typeInto(ui->MOTIVO, "malore");
        kit::typeInto(ui->KM, "5");
        kit::typeInto(ui->BOLLA, "1");
        ui->sblibero->click(); // F10: the end of the mission
    }
    int services() { return stored("SELECT COUNT(*) FROM servizi").toInt(); }
    // Registra, expecting a refusal: the warning's text; the form stays open.
    QString registerRefused(TfrmServizi *form)
    {
        messages.clear();
        const int before = services();
        form->BtnSave->click();
        QCoreApplication::processEvents();
        if (messages.isEmpty())
            return QString();
        [&] { QCOMPARE(services(), before); }();
        return messages.first().text;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(kit::openFrameTestModule(mod, kDb));
        testdb::adminSql(kDb, "INSERT INTO park (cod_auto, tipo) VALUES ('AMB1', 'AMBULANZA');"
                              "INSERT INTO oraridispo (giorno, mezzo, operativa, posizione, ora_inizio) VALUES "
                              "(CURDATE(), 'AMB1', 1, 'SEDE', '08.00');");
    }
    void init() { messages.clear(); }
    void cleanup() { kit::closeFrameTestForms(mod, forms); }
    void cleanupTestCase() { kit::closeFrameTestModule(mod); }

    // Registra on a mission left empty: refused with a message, nothing stored; completed, it is
    // stored once.
    void emptyMissionRefused()
    {
        auto [form, ui] = open118();
        QVERIFY(ui);
        QPointer<TfrmServizi> f = form;
        const QString refused = registerRefused(form);
        QVERIFY2(refused.startsWith("Attenzione"), qPrintable(refused));
        QVERIFY(f);
        messages.clear();
        fill118(ui);
        kit::typeInto(ui->INDIRIZZO, "via prova");
        kit::leave(ui->INDIRIZZO);
        const QString num = kit::col(form, "num").toString();
        kit::registerService(form, messages);
        QCOMPARE(stored("SELECT COUNT(*) FROM servizi WHERE num = " + num).toInt(), 1);
        QCOMPARE(stored("SELECT luogo FROM servizi WHERE num = " + num).toString(), QString("VIA PROVA"));
    }

    // The place is made of the street and the house number or the crossing: when together they
    // are longer than the column, Registra says so and stores nothing, rather than the place cut
    // (the crossing street lost); shortened, the whole place is stored.
    void placeLongerThanItsColumn_data()
    {
        QTest::addColumn<bool>("crossing");
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("second"); // the house number or the crossing street
        QTest::newRow("street and number typed") << false << false << "128/B";
        QTest::newRow("street and crossing typed") << true << false << "VIA DI SAN MARTINO";
        QTest::newRow("street pasted, crossing typed") << true << true << "VIA DI SAN MARTINO";
    }
    void placeLongerThanItsColumn()
    {
        QFETCH(bool, crossing);
        QFETCH(bool, pasted);
        QFETCH(QString, second);
        auto [form, ui] = open118();
        QVERIFY(ui);
        fill118(ui);
        const QString street = "VIA DEL CASTELLO DI MONTEMAGGIORE ALTO E BASSO"; // 46 characters
        if (pasted)
            paste(ui->INDIRIZZO, street);
        else
            kit::typeInto(ui->INDIRIZZO, street);
        kit::leave(ui->INDIRIZZO);
        QLineEdit *other = ui->CIVICO;
        if (crossing) {
            QTest::mouseClick(ui->chkIncrocio, Qt::LeftButton, {}, QPoint(4, ui->chkIncrocio->height() / 2));
            QVERIFY(ui->INCROCIO->isVisible());
            other = ui->INCROCIO;
        }
        kit::typeInto(other, second);
        kit::leave(other);
        const QString whole = street + (crossing ? " INCROCIO CON " : " N. ") + second;
        QVERIFY(whole.size() > 50);

        const QString refused = registerRefused(form);
        QVERIFY2(refused.contains('"' + whole + '"') && refused.contains("al massimo 50"), qPrintable(refused));
        QCOMPARE(ui->INDIRIZZO->text(), street); // what was typed stays, to be shortened
        QCOMPARE(other->text(), second);

        const QString shorter = "VIA DEL CASTELLO";
        kit::typeInto(ui->INDIRIZZO, shorter.toLower());
        kit::leave(ui->INDIRIZZO);
        messages.clear();
        const QString num = kit::col(form, "num").toString();
        kit::registerService(form, messages);
        QCOMPARE(stored("SELECT luogo FROM servizi WHERE num = " + num).toString(),
                 shorter + (crossing ? " INCROCIO CON " : " N. ") + second);
    }

    // The reason of the call ("Tipo di evento") holds what its column holds: typing or pasting
    // more stops at the column's width in sight of the operator, and exactly what the edit shows
    // is stored. A paste with line breaks is stored on one line, as the edit shows it.
    void reasonKeptAsShown_data()
    {
        QTest::addColumn<bool>("pasted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        const QString r45 = "CADUTA DALLE SCALE CON TRAUMA CRANICO E FRATT";
        QTest::newRow("typed, longer") << false << r45 << r45.left(30);
        QTest::newRow("pasted, longer") << true << r45 << r45.left(30);
        QTest::newRow("pasted with line breaks") << true << "CADUTA\nDALLE SCALE\r\nCASA" << "CADUTA DALLE SCALE CASA";
    }
    void reasonKeptAsShown()
    {
        QFETCH(bool, pasted);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        auto [form, ui] = open118();
        QVERIFY(ui);
        fill118(ui);
        kit::typeInto(ui->INDIRIZZO, "via prova");
        kit::leave(ui->INDIRIZZO);
        if (pasted)
            paste(ui->MOTIVO, text);
        else
            kit::typeInto(ui->MOTIVO, text);
        kit::leave(ui->MOTIVO);
        QCOMPARE(ui->MOTIVO->text().replace(QRegularExpression("[\\r\\n]+"), " "), shown);
        const QString num = kit::col(form, "num").toString();
        kit::registerService(form, messages);
        QCOMPARE(stored("SELECT motivo FROM servizi WHERE num = " + num).toString(), shown);
    }

    // Esc in the middle of typing the street leaves the form and what was typed as they are; the
    // place is composed when the focus leaves and stored whole.
    void escapeWhileTyping()
    {
        auto [form, ui] = open118();
        QVERIFY(ui);
        QPointer<TfrmServizi> f = form;
        fill118(ui);
        kit::typeInto(ui->INDIRIZZO, "via prova");
        QTest::keyClick(ui->INDIRIZZO, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(f && form->isVisible());
        QCOMPARE(ui->INDIRIZZO->text(), QString("VIA PROVA"));
        QVERIFY(messages.isEmpty());
        const QString num = kit::col(form, "num").toString();
        kit::registerService(form, messages);
        QCOMPARE(stored("SELECT luogo FROM servizi WHERE num = " + num).toString(), QString("VIA PROVA"));
    }
};

QTEST_MAIN(TstFrame118Editing)
#include "tst_frame118editing.moc"
