/*
 * Tests two dialogs used from a service: one edits a new row of tblCliente and writes it to the
 * database at once, the other picks a row of the hospitals. Service plays the calling form,
 * holding the data module and an unsaved service row. A client row is appended before its dialog
 * is built, since the dialog works on that pending row and either writes or discards it. Results
 * are read from the dataset's state and through testdb::scalar on a separate connection, which
 * sees only what was really written. The tests share one database, so row counts are compared with
 * one taken earlier in the same test.
 */
#include "TestDb.h"

#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "register/UntCliente.h"
#include "register/UntOspedale.h"
#include "register/dmServizi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using reg::TdmdServizi;
using reg::TFrmCliente;
using reg::TFrmOspedali;

namespace {
const QString kDb = QStringLiteral("tst_cliente");

int clientsNamed(const QString &name)
{
    return testdb::scalar(kDb, QString("SELECT COUNT(*) FROM cliente WHERE ragsoc='%1'").arg(name)).toInt();
}

// Runs `act` on the modal dialog of type D once it shows; the dialog is closed after a while
// whatever happens, so a fault cannot hang the run.
template <class D> void whenModal(std::function<void(D *)> act)
{
    testdb::whenModal<D>([act](D *w) {
        // Guarded because the dialog can be deleted before the five seconds are up; the timer then
        // finds null and does nothing. It is started before act runs, so it also covers an act
        // that leaves the dialog open, which would keep exec() from returning.
        QPointer<D> keep = w;
        QTimer::singleShot(5000, [keep] {
            if (keep && keep->isVisible())
                keep->done(-1);
        });
        act(w);
    });
}
} // namespace

// What a dialog needs from its caller: a named form, the data module built on it, open datasets,
// and a service row appended with a number but not posted here.
struct Service {
    QWidget form;
    TdmdServizi *dm;
    explicit Service(const QString &name = "frmServizi")
    {
        form.setObjectName(name);
        dm = new TdmdServizi(&form);
        dm->OpenDatasets();
        dm->TblServizi->append();
        dm->TblServizi->setValue("num", 8001);
    }
    // The destructor body runs before form is destroyed, so the datasets are closed while the
    // module still exists.
    ~Service() { dm->CloseDatasets(); }
};

// The new-client dialog (written at once, outside the service) and the hospital picker.
class TstCliente : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{mbCancel};
    testdb::MainModule mod;

    static void fill(TFrmCliente &d, const QStringList &values)
    {
        // The order is name, address, telephone, fax, VAT number, and values needs an entry for
        // each of the five. An empty entry types nothing, so the column keeps what append() left
        // in it.
        const QList<QLineEdit *> edits{d.DBEdit1, d.DBEdit2, d.DBEdit3, d.DBEdit4, d.DBEdit5};
        for (int i = 0; i < edits.size(); ++i)
            if (!values[i].isEmpty())
                QTest::keyClicks(edits[i], values[i]);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mod.openFresh(kDb));
        QVERIFY(mod->Database->isOpen());
    }
    void cleanupTestCase() { mod.reset(); }
    void init() { messages.clear(); }

    void newClientIsWrittenAtOnce()
    {
        {
            // The inner scope destroys the service without saving it, so that the last check looks
            // for the client after its module is gone.
            Service s;
            s.dm->tblCliente->append();
            TFrmCliente d(&s.form, s.dm);
            QCOMPARE(d.windowTitle(), QString("Inserimento nuovo cliente .."));
            d.show();
            QCOMPARE(d.focusWidget(), d.DBEdit1);
            fill(d, {"croce blu", "via dei mille 4", "0555 123", "0555 124", "ab123"});
            d.SpeedButton1->click();
            QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
            QVERIFY(!d.isVisible());
            QCOMPARE(s.dm->tblCliente->state(), DsState::Browse);
            QCOMPARE(clientsNamed("CROCE BLU"), 1); // seen by another connection, before any save
            // CONCAT_WS leaves out nulls, so a missing fax would give VIA DEI MILLE 4|0555
            // 123|AB123 and fail the comparison. The upper case also shows that what was typed in
            // lower case was converted.
            QCOMPARE(testdb::scalar(kDb, "SELECT CONCAT_WS('|', indirizzo, telefono, fax, part_iva) FROM cliente "
                                         "WHERE ragsoc='CROCE BLU'")
                         .toString(),
                     QString("VIA DEI MILLE 4|0555 123|0555 124|AB123"));
            // Writing the client must not queue the service row for writing along with it.
            QVERIFY(!s.dm->TblServizi->updatesPending());
        }
        // The service was never saved: the client stays.
        QCOMPARE(clientsNamed("CROCE BLU"), 1);
    }

    // Each refused row leaves out one required value, so the single message expected can name only
    // that column. An empty refusal means that the client must be accepted.
    void requiredColumns_data()
    {
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("no company name") << QStringList{"", "via a", "011", "", "p1"}
                                         << "Il campo 'Ragione sociale' deve avere un valore";
        QTest::newRow("no address") << QStringList{"ditta b", "", "011", "", "p2"}
                                    << "Il campo 'Indirizzo' deve avere un valore";
        // Not marked on the form, yet required.
        QTest::newRow("no telephone") << QStringList{"ditta c", "via c", "", "012", "p3"}
                                      << "Il campo 'Telefono' deve avere un valore";
        QTest::newRow("no VAT number") << QStringList{"ditta d", "via d", "011", "", ""}
                                       << "Il campo 'Partita IVA' deve avere un valore";
        QTest::newRow("no fax is fine") << QStringList{"ditta e", "via e", "011", "", "p5"} << "";
    }
    void requiredColumns()
    {
        QFETCH(QStringList, values);
        QFETCH(QString, refusal);
        const int before = testdb::scalar(kDb, "SELECT COUNT(*) FROM cliente").toInt();
        Service s;
        s.dm->tblCliente->append();
        TFrmCliente d(&s.form, s.dm);
        d.show();
        fill(d, values);
        d.SpeedButton1->click();
        // Counted before the operator gives up, so that it is the refusal that is shown to write
        // nothing, not the cancelling.
        const int after = testdb::scalar(kDb, "SELECT COUNT(*) FROM cliente").toInt();
        if (refusal.isEmpty()) {
            QVERIFY(messages.isEmpty());
            QVERIFY(!d.isVisible());
            QCOMPARE(after, before + 1);
            return;
        }
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, refusal);
        QVERIFY(d.isVisible());
        // Still inserting: the refused row stays pending, so the operator can correct it or give
        // up.
        QCOMPARE(s.dm->tblCliente->state(), DsState::Insert);
        QCOMPARE(after, before);
        // The operator gives up.
        d.SpeedButton2->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(testdb::scalar(kDb, "SELECT COUNT(*) FROM cliente").toInt(), before);
    }

    void escapeDiscardsTheRow()
    {
        const int before = testdb::scalar(kDb, "SELECT COUNT(*) FROM cliente").toInt();
        Service s;
        // Taken before append(), so it is the count the dataset must return to once the row is
        // discarded.
        const int rows = s.dm->tblCliente->recordCount();
        s.dm->tblCliente->append();
        auto *d = new TFrmCliente(&s.form, s.dm);
        whenModal<TFrmCliente>([](TFrmCliente *w) {
            QTest::keyClicks(w->DBEdit1, "mai scritta");
            QTest::keyClick(w->DBEdit1, Qt::Key_Escape);
        });
        d->exec();
        delete d;
        // Typed text is dropped without a question, unlike the close box, which refuses.
        QVERIFY(messages.isEmpty());
        QCOMPARE(s.dm->tblCliente->state(), DsState::Browse);
        QCOMPARE(s.dm->tblCliente->recordCount(), rows);
        QCOMPARE(testdb::scalar(kDb, "SELECT COUNT(*) FROM cliente").toInt(), before);
    }

    void closeBoxRefusedWhileTheRowIsPending()
    {
        Service s;
        s.dm->tblCliente->append();
        TFrmCliente d(&s.form, s.dm);
        d.show();
        QVERIFY(!d.close());
        QVERIFY(d.isVisible());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Modifiche in corso. Salvare o annullare prima di chiudere"));
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].buttons, MsgButtons(mbOK));

        // The box as the operator sees it: one button, and not "Annulla", the word of the button
        // that throws the edits away.
        QStringList buttons;
        QString shown;
        // Takes the recorder out, so that the real message box opens and can be inspected;
        // listen() below puts the recorder back.
        setMessageResponder({});
        testdb::whenModal<QMessageBox>([&](QMessageBox *box) {
            shown = box->text();
            for (QAbstractButton *b : box->buttons())
                buttons << b->text().remove('&');
            box->buttons().value(0)->click();
        });
        QVERIFY(!d.close());
        messages.listen();
        QVERIFY(d.isVisible());
        QCOMPARE(shown, QString("Modifiche in corso. Salvare o annullare prima di chiudere"));
        QCOMPARE(buttons, QStringList{"OK"});

        d.SpeedButton2->click();
        QVERIFY(!d.isVisible());
    }

    void hospitalListShowsTheModuleHospitals()
    {
        Service s;
        TFrmOspedali d(&s.form, s.dm);
        QCOMPARE(d.windowTitle(), QString("Seleziona Ospedale"));
        QCOMPARE(d.listSource(), s.dm->dataSource("DsrOspedali"));
        QAbstractItemModel *m = d.OspedaleList->model();
        QCOMPARE(m->rowCount(), s.dm->TblOspedali->recordCount());
        QCOMPARE(m->columnCount(), 2);
        QCOMPARE(m->index(0, 0).data().toString(), QString("H. SANTA MARIA DEL LAGO"));
        QCOMPARE(m->index(0, 1).data().toString(), QString("LORMEZZO (LZ)"));
        // The dataset has a current row all the same, and that is what Ok takes when nothing is
        // picked.
        QCOMPARE(d.OspedaleList->currentIndex(), -1); // no choice shown
    }

    // The caller's protocol: the hospital and its town go into the place or destination columns
    // of the service row on "Ok", nothing changes otherwise.
    void pickHospitalIntoTheServiceRow_data()
    {
        QTest::addColumn<QString>("placeColumn");
        QTest::addColumn<QString>("townColumn");
        // The list starts with no choice, at index -1, so the first Down key reaches index 0 and
        // three reach index 2, the third hospital.
        QTest::addColumn<int>("downKeys"); // 0: nothing picked
        QTest::addColumn<QString>("ending"); // ok, cancel, esc
        QTest::addColumn<QString>("hospital");
        QTest::addColumn<QString>("town");
        QTest::newRow("origin, third hospital") << "luogo" << "luogo_citta" << 3 << "ok"
                                                << "H. MADONNA DELLE GRAZIE" << "SAN QUIRICO DI VALLEMORTA (LZ)";
        QTest::newRow("destination, second hospital") << "destinaz" << "destinaz_citta" << 2 << "ok"
                                                      << "H. CIVILE SAN GIORGIO" << "VALDORNA (LZ)";
        QTest::newRow("ok without a pick takes the current row") << "destinaz" << "destinaz_citta" << 0 << "ok"
                                                                 << "H. SANTA MARIA DEL LAGO" << "LORMEZZO (LZ)";
        QTest::newRow("cancel") << "luogo" << "luogo_citta" << 2 << "cancel" << "" << "";
        QTest::newRow("escape") << "luogo" << "luogo_citta" << 2 << "esc" << "" << "";
    }
    void pickHospitalIntoTheServiceRow()
    {
        QFETCH(QString, placeColumn);
        QFETCH(QString, townColumn);
        QFETCH(int, downKeys);
        QFETCH(QString, ending);
        QFETCH(QString, hospital);
        QFETCH(QString, town);

        Service s;
        // Opened alongside with a module of its own, to show that a pick in one service leaves the
        // other's list where it was.
        Service other("frmServizi_1");
        auto *d = new TFrmOspedali(&s.form, s.dm);
        whenModal<TFrmOspedali>([&](TFrmOspedali *w) {
            for (int i = 0; i < downKeys; ++i)
                QTest::keyClick(w->OspedaleList, Qt::Key_Down);
            if (ending == "ok")
                w->btnSi->click();
            else if (ending == "cancel")
                w->btnNo->click();
            else
                QTest::keyClick(w->OspedaleList, Qt::Key_Escape);
        });
        const int result = d->exec();
        delete d;
        Table *servizi = s.dm->TblServizi;
        // The dialog is already deleted here: the pick survives as the current row of TblOspedali,
        // which the caller copies only on mrYes. Cancel and Escape both end in mrCancel and leave
        // the two columns empty.
        if (result == TFrmOspedali::mrYes) {
            servizi->setValue(placeColumn, s.dm->TblOspedali->value("ospedale"));
            servizi->setValue(townColumn, s.dm->TblOspedali->value("paese"));
        }
        QCOMPARE(result, ending == "ok" ? int(TFrmOspedali::mrYes) : int(TFrmOspedali::mrCancel));
        QCOMPARE(servizi->value(placeColumn).toString(), hospital);
        QCOMPARE(servizi->value(townColumn).toString(), town);
        // Another open service's hospitals cursor did not move.
        QCOMPARE(other.dm->TblOspedali->currentIndex(), 0);
    }

    // The templates registry's use: no module, the main data module's hospitals given by the caller.
    void plainPickerUsesTheGivenList()
    {
        QWidget owner;
        TFrmOspedali d(&owner);
        QCOMPARE(d.OspedaleList->count(), 0);
        mod->TblOspedali->open();
        auto *src = mod->findChild<DataSource *>("DsrOspedali");
        QVERIFY(src);
        d.setListSource(src);
        QCOMPARE(d.OspedaleList->count(), mod->TblOspedali->recordCount());
        // Emitted directly, as if the operator had picked an item. The index counts from 0, so 4
        // is the fifth hospital, and the dataset's cursor has to follow it.
        emit d.OspedaleList->activated(4);
        QCOMPARE(mod->TblOspedali->value("ospedale").toString(), QString("H. PEDIATRICO SAN NICOLA"));
    }
};

QTEST_MAIN(TstCliente)
#include "tst_cliente.moc"
