#include "FaultProxy.h"
#include "TestDb.h"

#include "ui_svrFrame118.h"

#include "frame/UntException.h"
#include "frame/dmMod.h"
#include "platform/AutoComplete.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/PrefixEnumerator.h"
#include "register/UntAnnulla.h"
#include "register/UntServizi.h"
#include "register/UntTrasportato.h"
#include "register/dmServizi.h"
#include "register/svrFrame118.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScopeGuard>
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

    // "Nuova Missione" while the server is stopped or frozen: the error dialog's own text says that
    // the server does not answer (not that resources are short), the server's words under
    // Details; no form is left; once the server answers a form opens.
    void newFormWhileTheServerDoesNotAnswer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("server stopped") << "down";
        QTest::newRow("server frozen") << "frozen";
    }
    void newFormWhileTheServerDoesNotAnswer()
    {
        QFETCH(QString, how);
        if (how == "frozen") {
            proxy->setFrozen(true);
        } else {
            proxy->cutAll();
            proxy->setRefusing(true);
        }
        QString text, details;
        testdb::whenModal<frame::TFrmException>(
            [&](frame::TFrmException *d) {
                text = d->TextLabel->toPlainText();
                details = d->DetailsMemo->toPlainText();
                d->close();
            },
            20000);
        bool aborted = false;
        try {
            forms.adopt(new TfrmServizi(nullptr));
        } catch (const SilentAbort &) {
            aborted = true;
        }
        proxy->setFrozen(false);
        proxy->setRefusing(false);
        QVERIFY(aborted);
        QVERIFY2(text.startsWith("Impossibile aprire una nuova scheda: il server del database non risponde."),
                 qPrintable(text));
        QVERIFY2(!text.contains("risorse") && !text.contains("riavviare"), qPrintable(text));
        QVERIFY2(details.contains("server del database"), qPrintable(details));
        QVERIFY(messages.isEmpty());
        QVERIFY(TfrmServizi::openForms().isEmpty());
        QVERIFY(forms.open());
    }

    // The persons dialog asks the server for suggestions at every key. With the link cut or the
    // server frozen the typing goes on: no box takes the keys, the edit and the row hold all
    // that was typed, a line of the dialog says once in Italian that there are no suggestions,
    // and the server is not asked at every key meanwhile. Once it answers the line goes and the
    // suggestions are back.
    void typingGoesOnWhileTheServerDoesNotAnswer_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("link cut") << "cut";
        QTest::newRow("server frozen") << "frozen";
    }
    void typingGoesOnWhileTheServerDoesNotAnswer()
    {
        QFETCH(QString, how);
        testdb::adminSql(kDb, "DELETE FROM trasport; INSERT INTO trasport (num, nominativo, indirizzo, paese, socio) "
                              "VALUES (900, 'ROSSI MARIO', 'VIA ROMA 1', 'CASALE', 0);");
        mod->AutoComplete = true;
        const auto off = qScopeGuard([this] { mod->AutoComplete = false; });
        TfrmServizi *f = forms.open();
        testdb::choose(f->TIPO, "TRASPORTO");
        reg::TFrmCaricato d(f, f->dmServizio());
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QVERIFY(messages.isEmpty());
        auto *line = d.findChild<QLabel *>("lblSuggerimenti");
        QVERIFY(line);
        QVERIFY(!line->isVisible());
        int told = 0;
        QList<AutoComplete *> edits;
        for (QLineEdit *e : {d.edName, d.edAddress, d.edCity}) {
            auto *ac = e->findChild<AutoComplete *>();
            QVERIFY(ac);
            ac->setRetryInterval(1000);
            connect(ac, &AutoComplete::suggestionsUnavailable, this, [&told] { ++told; });
            edits << ac;
        }
        auto queries = [&] {
            int n = 0;
            for (AutoComplete *ac : edits)
                n += std::static_pointer_cast<PrefixEnumerator>(ac->enumerator())->queries();
            return n;
        };

        if (how == "frozen")
            proxy->setFrozen(true);
        else
            proxy->cutAll();
        const int before = queries();
        d.edCity->setFocus();
        QTest::keyClicks(d.edCity, "CUTMARK");
        QTest::keyClicks(d.edName, "BIANCHI");
        QCOMPARE(d.edCity->text(), QString("CUTMARK"));
        QCOMPARE(d.edName->text(), QString("BIANCHI"));
        Dataset *persons = f->dmServizio()->TblTrasport;
        QCOMPARE(persons->value("paese").toString(), QString("CUTMARK"));
        QCOMPARE(persons->value("nominativo").toString(), QString("BIANCHI"));
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &d);
        QCOMPARE(told, 1);
        QVERIFY(line->isVisible());
        QVERIFY2(line->text().startsWith("Nessun suggerimento: il server del database non risponde."),
                 qPrintable(line->text()));
        QVERIFY2(queries() - before <= 2, qPrintable(QString::number(queries() - before)));
        for (AutoComplete *ac : edits)
            QVERIFY(!ac->listVisible());

        // The server answers again: after the wait the next key reads, the line goes.
        proxy->setFrozen(false);
        QTest::qWait(1100);
        d.edCity->clear();
        QTest::keyClicks(d.edCity, "ca");
        QCOMPARE(d.edCity->text(), QString("CASALE"));
        QVERIFY(!line->isVisible());
        QCOMPARE(told, 1);
        QVERIFY(messages.isEmpty());
        d.acnUndo->trigger();
        d.acnBack->trigger();
    }

    // A change of type that fails (the server frozen while the new frame reads its price) says
    // why and leaves the form as before it: the previous type in "Tipologia", its frame with
    // its values and pending persons, and its shortcuts; choosing again works once the server
    // answers.
    void failedTypeChangeLeavesTheFormAsItWas()
    {
        TfrmServizi *f = forms.open();
        f->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f));
        testdb::choose(f->TIPO, "118");
        QWidget *before = f->FrameServizio();
        QVERIFY(qobject_cast<reg::TFrame118 *>(before));
        testdb::choose(frameUi(f)->STATO, "REGOLARE");
        QVERIFY(frameUi(f)->Btntrasp->isEnabled());
        Dataset *r = row(f);
        const QString client = r->value("cliente").toString();
        QVERIFY(!client.isEmpty());
        r->setValue("destinaz", "H. SAN CARLO");
        Dataset *t = f->dmServizio()->TblTrasport;
        t->append();
        t->setValue("nominativo", "PRIMO PAZIENTE");
        t->setValue("indirizzo", "VIA ROMA 1");
        t->setValue("paese", "LORMEZZO");
        t->setValue("socio", 0);
        t->post();

        proxy->setFrozen(true);
        testdb::choose(f->TIPO, "TRASPORTO");
        proxy->setFrozen(false);
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].text.contains("server del database"), qPrintable(messages[0].text));
        messages.clear();

        QCOMPARE(f->FrameServizio(), before);
        QVERIFY(before->isVisible());
        QCOMPARE(f->TIPO->currentText(), QString("118"));
        QCOMPARE(r->value("tipo").toString(), QString("118"));
        QCOMPARE(f->dmServizio()->TblTipo_serv->value("cod").toInt(), 1);
        QCOMPARE(r->value("cliente").toString(), client);
        QCOMPARE(r->value("stato").toString(), QString("REGOLARE"));
        QCOMPARE(frameUi(f)->STATO->currentText(), QString("REGOLARE"));
        QCOMPARE(r->value("destinaz").toString(), QString("H. SAN CARLO"));
        QCOMPARE(t->recordCount(), 1);
        QVERIFY(f->Img118->isVisible());

        // Alt+T opens the persons dialog of the frame still shown.
        bool opened = false;
        testdb::whenModal<reg::TFrmCaricato>([&](reg::TFrmCaricato *d) {
            opened = true;
            d->close();
        });
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f, Qt::Key_T, Qt::AltModifier);
        QTRY_VERIFY(opened);
        messages.clear();

        testdb::choose(f->TIPO, "TRASPORTO");
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages.first().text));
        QVERIFY(f->FrameServizio() && f->FrameServizio()->inherits("reg::TFrameTrasporto"));
        QCOMPARE(t->recordCount(), 0);
        QVERIFY(r->value("destinaz").isNull());
        QCOMPARE(r->value("stato").toString(), QString("REGOLARE"));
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
