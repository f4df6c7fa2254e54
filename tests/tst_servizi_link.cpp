#include "FaultProxy.h"
#include "TestDb.h"

#include "ui_svrFrame118.h"

#include "frame/dmMod.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "register/UntAnnulla.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"
#include "register/svrFrame118.h"

#include <QComboBox>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using reg::TfrmServizi;

namespace {
const QString kDb = QStringLiteral("tst_servizi_link");

int sqlInt(const QString &sql) { return testdb::scalar(kDb, sql).toInt(); }
QString sqlText(const QString &sql) { return testdb::scalar(kDb, sql).toString(); }

// "Yes" to the questions, "Cancel" where offered, otherwise "OK".
MsgButton answer(const MsgRequest &r)
{
    if (r.buttons & mbYes)
        return mbYes;
    return testdb::cancelIfOffered(r);
}
} // namespace

// The service form when the link to the server breaks during a save, when the server's answer to
// the commit is lost, and when the vehicle's availability changes elsewhere before the save.
class TstServiziLink : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{answer};
    std::unique_ptr<testdb::FaultProxy> proxy;
    testdb::MainModule mod;
    testdb::OpenWindows<TfrmServizi> forms;

    static Dataset *row(TfrmServizi *f) { return f->dmServizio()->TblServizi; }

    // A 118 mission ready to be registered, with one transported person.
    TfrmServizi *mission()
    {
        TfrmServizi *f = forms.open();
        testdb::choose(f->TIPO, "118");
        Dataset *r = row(f);
        if (!r->isEditing())
            r->edit();
        const std::pair<const char *, QVariant> values[] = {
            {"centralino", "ROSSI"}, {"luogo", "VIA VERDI 3"}, {"luogo_citta", "LORMEZZO"}, {"motivo", "MALORE"},
            {"autista", "BIANCHI"},  {"km", 12},               {"mezzo", "AMB1"},           {"bolla", "123"},
            {"ora_fine", "10.30"},   {"trasp_a", "GIALLO"},    {"trasp_r", "VERDE"},        {"stato", "REGOLARE"},
        };
        for (const auto &[column, value] : values)
            r->setValue(column, value);
        Dataset *t = f->dmServizio()->TblTrasport;
        t->append();
        t->setValue("nominativo", "PRIMO PAZIENTE");
        t->setValue("indirizzo", "VIA ROMA 1");
        t->setValue("paese", "LORMEZZO");
        t->setValue("socio", 0);
        t->post();
        return f;
    }

    static Ui::TFrame118 *frameUi(TfrmServizi *f)
    {
        auto *frame = qobject_cast<reg::TFrame118 *>(f->FrameServizio());
        return frame ? frame->ui : nullptr;
    }

    // The vehicle is made not available by this mission (a change to its period, saved with it).
    void endVehiclePeriod(TfrmServizi *f)
    {
        Ui::TFrame118 *ui = frameUi(f);
        QVERIFY(ui);
        ui->POSIZIONE->setCurrentIndex(-1);
        ui->POSIZIONE->setCurrentText("NON DISPONIBILE");
        QVERIFY(f->dmServizio()->qryMezziActive->updatesPending());
    }

    int stored(const QString &n) { return sqlInt("SELECT COUNT(*) FROM servizi WHERE num=" + n); }
    int persons(const QString &n) { return sqlInt("SELECT COUNT(*) FROM trasport WHERE num=" + n); }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        testdb::adminSql(kDb, "INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('ROSSI', 0, 0), ('BIANCHI', 0, 0);");
        proxy = std::make_unique<testdb::FaultProxy>(testdb::port());
        QVERIFY(mod.open(kDb, QString("PORT=%1\n").arg(proxy->port())));
        QVERIFY(mod->Database->isOpen());
        mod->Database->setReadTimeout(2);
    }

    void init()
    {
        messages.clear();
        testdb::adminSql(kDb, "DELETE FROM oraridispo; INSERT INTO oraridispo (giorno, mezzo, convenzione, operativa, "
                              "posizione, ora_inizio) VALUES (CURDATE(), 'AMB1', 'H24', 1, 'SEDE', '08.00');");
    }

    void cleanup()
    {
        proxy->setRefusing(false);
        proxy->setFrozen(false);
        forms.closeAll();
        if (mod->Database->inTransaction())
            mod->Database->rollback();
    }

    void cleanupTestCase()
    {
        mod.reset();
        proxy.reset();
    }

    // The link breaks before or while the service is saved: nothing is stored, the operator is told
    // in plain words and keeps everything; once the server is back "Registra" stores it once.
    void lostLinkKeepsTheServiceUntilTheServerIsBack_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("connection killed, server down for a while") << "down";
        QTest::newRow("server frozen") << "frozen";
    }
    void lostLinkKeepsTheServiceUntilTheServerIsBack()
    {
        QFETCH(QString, how);
        TfrmServizi *f = mission();
        QPointer<TfrmServizi> pf = f;
        endVehiclePeriod(f);
        const QString n = f->getNumeroScheda();
        messages.clear();
        if (how == "frozen") {
            proxy->setFrozen(true);
        } else {
            proxy->cutAll();
            proxy->setRefusing(true);
        }
        QElapsedTimer timer;
        timer.start();
        f->BtnSave->click();
        QVERIFY2(timer.elapsed() < 8000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QVERIFY2(messages[0].text.startsWith("Il collegamento con il server del database si è interrotto: il servizio n. "
                                             + n + " non è stato registrato."),
                 qPrintable(messages[0].text));
        QVERIFY(!pf.isNull());
        QVERIFY(row(f)->updatesPending());
        QVERIFY(f->dmServizio()->qryMezziActive->updatesPending());
        QCOMPARE(f->getNumeroScheda(), n);

        if (how == "down") {
            // Still down: the same words, nothing lost.
            messages.clear();
            f->BtnSave->click();
            QCOMPARE(messages.size(), 1);
            QVERIFY(!pf.isNull());
            proxy->setRefusing(false);
        }
        proxy->setFrozen(false);
        QCOMPARE(stored(n), 0);

        // A new service form opens again.
        QPointer<TfrmServizi> other = forms.open();
        QVERIFY(other);

        messages.clear();
        f->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QCOMPARE(stored(n), 1);
        QCOMPARE(persons(n), 1);
        QCOMPARE(sqlInt("SELECT operativa FROM oraridispo WHERE mezzo='AMB1'"), 0);
        QTRY_VERIFY(pf.isNull());
    }

    // The link was cut while the form waited (the server restarted): the save starts on a new
    // link and stores the service at once.
    void linkCutWhileIdleIsNoticedByNoOne()
    {
        TfrmServizi *f = mission();
        QPointer<TfrmServizi> pf = f;
        endVehiclePeriod(f);
        const QString n = f->getNumeroScheda();
        mod->OpenDatasets();
        proxy->cutAll();
        messages.clear();
        f->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QCOMPARE(stored(n), 1);
        QTRY_VERIFY(pf.isNull());
        // The shared datasets of the home page read again over the new link.
        proxy->cutAll();
        for (Dataset *ds : mod->sharedDatasets())
            ds->refresh();
        mod->qryLast10Service->close();
        mod->qryLast10Service->open();
    }

    // The server stores the service but its answer to the commit is lost: the form says the
    // outcome is unknown and keeps the service; the next "Registra" finds it stored and closes
    // the form without a second copy. Also when the link is down again as that "Registra" asks
    // whether the service is stored: nothing is stored a second time, the form still says the
    // outcome is unknown, and once the server answers the save finds it.
    void commitAnswerLostGivesOneCopy_data()
    {
        QTest::addColumn<bool>("downDuringCheck");
        QTest::newRow("server answers the check") << false;
        QTest::newRow("link down during the check") << true;
    }
    void commitAnswerLostGivesOneCopy()
    {
        QFETCH(bool, downDuringCheck);
        TfrmServizi *f = mission();
        QPointer<TfrmServizi> pf = f;
        endVehiclePeriod(f);
        const QString n = f->getNumeroScheda();
        messages.clear();
        const int lostBefore = proxy->commitsLost();
        proxy->loseNextCommitAnswer();
        f->BtnSave->click();
        QCOMPARE(proxy->commitsLost(), lostBefore + 1);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("non è noto se è stato registrato"), qPrintable(messages[0].text));
        QVERIFY(!pf.isNull());
        QCOMPARE(stored(n), 1); // the server did store it

        if (downDuringCheck) {
            messages.clear();
            proxy->setRefusing(true);
            proxy->cutAll();
            f->BtnSave->click();
            QCOMPARE(messages.size(), 1);
            QVERIFY2(messages[0].text.contains("non è noto se è stato registrato"), qPrintable(messages[0].text));
            QVERIFY(!pf.isNull());
            proxy->setRefusing(false);
        }

        messages.clear();
        f->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QCOMPARE(stored(n), 1);
        QCOMPARE(persons(n), 1);
        QTRY_VERIFY(pf.isNull());
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM salvataggi"), 0); // the save's token served and went
    }

    // The server stores the mission, its person and the vehicle's new state, but the answer to the
    // commit is lost; the operator then cancels the service. The save that finds the mission stored
    // also takes back what the cancellation drops: the service is stored cancelled, without its
    // person, and the vehicle's period is as it was.
    void cancelledAfterALostAnswer()
    {
        TfrmServizi *f = mission();
        QPointer<TfrmServizi> pf = f;
        endVehiclePeriod(f);
        const QString n = f->getNumeroScheda();
        messages.clear();
        const int lostBefore = proxy->commitsLost();
        proxy->loseNextCommitAnswer();
        f->BtnSave->click();
        QCOMPARE(proxy->commitsLost(), lostBefore + 1);
        QCOMPARE(messages.size(), 1);
        QTRY_COMPARE(stored(n), 1);
        QCOMPARE(persons(n), 1);
        QCOMPARE(sqlInt("SELECT operativa FROM oraridispo WHERE mezzo='AMB1'"), 0);

        messages.clear();
        testdb::whenModal<reg::TFrmAnnulla>([](reg::TFrmAnnulla *d) {
            testdb::choose(d->CENTRALINO, "ROSSI");
            testdb::choose(d->ERRORE, "SERVIZIO DUPLICATO");
            d->btnSi->click();
        });
        f->BtnCanc->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QTRY_VERIFY(pf.isNull());
        QCOMPARE(stored(n), 1);
        QCOMPARE(sqlText("SELECT CONCAT_WS('|', tipo, deleted) FROM servizi WHERE num=" + n),
                 QString("SERVIZIO DUPLICATO|1"));
        QCOMPARE(persons(n), 0);
        QCOMPARE(sqlText("SELECT CONCAT_WS('|', COUNT(*), MIN(operativa), MIN(posizione)) FROM oraridispo WHERE "
                         "mezzo='AMB1'"),
                 QString("1|1|SEDE"));
        QCOMPARE(sqlInt("SELECT COUNT(*) FROM salvataggi"), 0);
    }

    // The commit's answer is lost but the server had not stored it (the link broke first): the
    // next "Registra" stores the service once.
    void unknownOutcomeNotStoredIsStoredOnRetry()
    {
        TfrmServizi *f = mission();
        QPointer<TfrmServizi> pf = f;
        const QString n = f->getNumeroScheda();
        messages.clear();
        // The commit never reaches the server, and the link breaks.
        const int lostBefore = proxy->commitsLost();
        proxy->loseNextCommitAnswer(false);
        f->BtnSave->click();
        QCOMPARE(proxy->commitsLost(), lostBefore + 1);
        QVERIFY2(messages.size() == 1 && messages[0].text.contains("non è noto se è stato registrato"),
                 messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QVERIFY(!pf.isNull());
        QTRY_COMPARE(stored(n), 0);

        messages.clear();
        f->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QCOMPARE(stored(n), 1);
        QCOMPARE(persons(n), 1);
        QTRY_VERIFY(pf.isNull());
    }

    // The vehicle's open period is changed elsewhere after the operator chose the vehicle state:
    // the save says so in words with the current state, nothing is stored, and choosing the same
    // state again then "Registra" stores the service.
    void vehiclePeriodChangedElsewhere()
    {
        TfrmServizi *f = mission();
        QPointer<TfrmServizi> pf = f;
        endVehiclePeriod(f);
        const QString n = f->getNumeroScheda();
        testdb::adminSql(kDb, "UPDATE oraridispo SET posizione = 'STAZIONE' WHERE mezzo = 'AMB1';");
        messages.clear();
        f->BtnSave->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.startsWith("La disponibilità del mezzo AMB1 è stata modificata nel frattempo"),
                 qPrintable(messages[0].text));
        QVERIFY2(messages[0].text.contains("Ora il mezzo è in servizio, posizione: STAZIONE."), qPrintable(messages[0].text));
        QVERIFY(!messages[0].text.contains("completare tutti i campi"));
        QVERIFY(!pf.isNull());
        QCOMPARE(stored(n), 0);
        QCOMPARE(sqlText("SELECT posizione FROM oraridispo WHERE mezzo='AMB1'"), QString("STAZIONE"));
        QCOMPARE(frameUi(f)->POSIZIONE->currentIndex(), -1);
        QCOMPARE(row(f)->value("motivo").toString(), QString("MALORE")); // nothing typed is lost

        messages.clear();
        frameUi(f)->POSIZIONE->setCurrentText("NON DISPONIBILE");
        QCOMPARE(messages.size(), 1); // the question again
        messages.clear();
        f->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QCOMPARE(stored(n), 1);
        QCOMPARE(sqlInt("SELECT operativa FROM oraridispo WHERE mezzo='AMB1'"), 0);
        QTRY_VERIFY(pf.isNull());
    }

    // Two open missions for the same vehicle: the second one's choice is stale once the first is
    // stored; it is told and can register after choosing again.
    void twoMissionsForTheSameVehicle()
    {
        testdb::adminSql(kDb, "UPDATE oraridispo SET posizione = 'STAZIONE' WHERE mezzo = 'AMB1';");
        TfrmServizi *a = mission();
        TfrmServizi *b = mission();
        QPointer<TfrmServizi> pb = b;
        const QString nb = b->getNumeroScheda();
        Ui::TFrame118 *ub = frameUi(b);
        ub->POSIZIONE->setCurrentText("DISPONIBILE IN SEDE");
        row(b)->setValue("ora_fine", "11.15"); // typed after the choice: kept through the conflict
        endVehiclePeriod(a);
        messages.clear();
        a->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        b->BtnSave->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("Ora il mezzo non è disponibile"), qPrintable(messages[0].text));
        QCOMPARE(row(b)->value("ora_fine").toString(), QString("11.15"));
        messages.clear();
        ub->POSIZIONE->setCurrentText("DISPONIBILE IN SEDE");
        row(b)->setValue("ora_fine", "11.20"); // a new choice empties the end time, as always
        b->BtnSave->click();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QCOMPARE(stored(nb), 1);
        QCOMPARE(sqlText("SELECT ora_fine FROM servizi WHERE num=" + nb), QString("11.20"));
        QTRY_VERIFY(pb.isNull());
    }
};

QTEST_MAIN(TstServiziLink)
#include "tst_servizi_link.moc"
