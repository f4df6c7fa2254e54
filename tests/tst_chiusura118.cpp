/*
 * Writes columns into the current row of a service form's dataset, lets the 118 summary dialog
 * copy them into its labels, and reads the labels back. The main module is opened once on its own
 * test database and stays open for the whole run, while init() and cleanup() build and destroy a
 * form around each test. Two tests go through the form's menu action instead of calling fill():
 * the dialog is then modal and trigger() returns only after it closes, so the code that inspects
 * it is registered beforehand.
 */
#include "TestDb.h"

#include "frame/dmMod.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"
#include "register/untChiusura118.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using testdb::choose;
using reg::TFrm118;
using reg::TfrmServizi;

namespace {
const QString kDb = QStringLiteral("tst_chiusura118");
} // namespace

// The 118 closing summary: its filling from the service row, the ticks, and the service form's menu.
class TstChiusura118 : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages;
    testdb::MainModule mod;
    QPointer<TfrmServizi> form;

    Dataset *row() const { return form->dmServizio()->TblServizi; }

private slots:
    void initTestCase() { QVERIFY(mod.openFresh(kDb)); }
    void init()
    {
        messages.clear();
        form = new TfrmServizi(nullptr);
    }
    void cleanup() { delete form.data(); }
    void cleanupTestCase() { mod.reset(); }

    // Label15 has two formats. The menu rows want the town alone, the place only when the town is
    // null, and an empty text when both are. The frame rows want the place followed by the town in
    // parentheses; the parentheses stay when the town is null, giving "OSPEDALE MAGGIORE ()",
    // while a null place empties the line even if a town is set.
    void fillsFromTheServiceRow_data()
    {
        QTest::addColumn<bool>("placeWithTown");
        QTest::addColumn<QVariant>("place");
        QTest::addColumn<QVariant>("town");
        QTest::addColumn<QString>("line");
        const QVariant none;
        QTest::newRow("menu: town") << false << QVariant("OSPEDALE MAGGIORE") << QVariant("LORMEZZO") << "LORMEZZO";
        QTest::newRow("menu: no town") << false << QVariant("OSPEDALE MAGGIORE") << none << "OSPEDALE MAGGIORE";
        QTest::newRow("menu: nothing") << false << none << none << "";
        QTest::newRow("frame: both") << true << QVariant("OSPEDALE MAGGIORE") << QVariant("LORMEZZO")
                                     << "OSPEDALE MAGGIORE (LORMEZZO)";
        QTest::newRow("frame: no town") << true << QVariant("OSPEDALE MAGGIORE") << none << "OSPEDALE MAGGIORE ()";
        QTest::newRow("frame: town only") << true << none << QVariant("LORMEZZO") << "";
    }
    void fillsFromTheServiceRow()
    {
        QFETCH(bool, placeWithTown);
        QFETCH(QVariant, place);
        QFETCH(QVariant, town);
        QFETCH(QString, line);
        Dataset *r = row();
        const std::pair<const char *, const char *> values[] = {
            {"num118", "A123"},     {"mezzo", "AMB1"},      {"stato", "REGOLARE"}, {"ora_part", "10.01"},
            {"ora_posto", "10.09"}, {"ora_caric", "10.20"}, {"ora_dest", "10.41"},
        };
        for (const auto &[c, v] : values)
            r->setValue(c, v);
        r->setValue("destinaz", place);
        r->setValue("destinaz_citta", town);
        TFrm118 dlg;
        // This test sets no column for Label14, so the old text disappears only if fill() writes
        // the label for a null value too.
        dlg.Label14->setText("stale");
        dlg.fill(form->dmServizio(), placeWithTown ? TFrm118::Destination::PlaceWithTown : TFrm118::Destination::TownOrPlace);
        QCOMPARE(dlg.Label12->text(), QString("A123"));
        QCOMPARE(dlg.Label9->text(), QString("AMB1"));
        QCOMPARE(dlg.Label22->text(), QString("REGOLARE"));
        QCOMPARE(dlg.Label20->text(), QString("10.01"));
        QCOMPARE(dlg.Label10->text(), QString("10.09"));
        QCOMPARE(dlg.Label11->text(), QString("10.20"));
        QCOMPARE(dlg.Label13->text(), QString("10.41"));
        QCOMPARE(dlg.Label14->text(), QString()); // null: emptied
        QCOMPARE(dlg.Label15->text(), line);
        QCOMPARE(dlg.codcol->text(), QString());
    }

    // The background needs both a code and a valid colour. QColor() is an invalid colour, so ROSSO
    // is written without paint, and green with a null code paints nothing.
    void transportCodeColour_data()
    {
        QTest::addColumn<QVariant>("code");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<bool>("painted");
        QTest::newRow("red") << QVariant("ROSSO") << QColor(Qt::red) << true;
        QTest::newRow("no colour given") << QVariant("ROSSO") << QColor() << false;
        QTest::newRow("no code") << QVariant() << QColor(Qt::green) << false;
    }
    void transportCodeColour()
    {
        QFETCH(QVariant, code);
        QFETCH(QColor, colour);
        QFETCH(bool, painted);
        row()->setValue("trasp_r", code);
        TFrm118 dlg;
        dlg.fill(form->dmServizio(), TFrm118::Destination::PlaceWithTown, colour);
        QCOMPARE(dlg.codcol->text(), code.toString());
        QCOMPARE(dlg.codcol->autoFillBackground(), painted);
        if (painted)
            QCOMPARE(dlg.codcol->palette().color(QPalette::Window), colour);
        // A refill without a code takes the colour away again.
        row()->setValue("trasp_r", QVariant());
        // Only the red row really tests this, as it is the one that starts painted; the dialog is
        // reused because a new one would have no paint to lose.
        dlg.fill(form->dmServizio(), TFrm118::Destination::PlaceWithTown, colour);
        QVERIFY(!dlg.codcol->autoFillBackground());
    }

    void ticksAndClosing()
    {
        TFrm118 dlg;
        dlg.show();
        for (QCheckBox *box : {dlg.CheckBox1, dlg.CheckBox2, dlg.CheckBox3, dlg.CheckBox4, dlg.CheckBox5}) {
            QCOMPARE(box->width(), 120);
            QCOMPARE(box->text(), QString());
        }
        dlg.CheckBox1->click();
        QCOMPARE(dlg.CheckBox1->text(), QString("Comunicato"));
        dlg.CheckBox1->click();
        QCOMPARE(dlg.CheckBox1->text(), QString());
        QTest::keyClick(&dlg, Qt::Key_Escape);
        QVERIFY(!dlg.isVisible());
        dlg.show();
        dlg.btnBack->click();
        QVERIFY(!dlg.isVisible());
    }

    void menuRefusesOtherTypes()
    {
        choose(form->TIPO, "TRASPORTO");
        bool opened = false;
        // Registered before the trigger and closing whatever opens, so a summary shown by mistake
        // fails the test instead of blocking trigger().
        testdb::whenModal<TFrm118>([&](TFrm118 *d) {
            opened = true;
            d->close();
        });
        form->Chiusura1181->trigger();
        QTest::qWait(50);
        QVERIFY(!opened);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Attenzione, questa non è una missione 118 o di automedica"));
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(int(messages[0].buttons), int(mbOK));
    }

    void menuShowsAFreshSummaryEachTime()
    {
        choose(form->TIPO, "AUTOMEDICA");
        row()->setValue("mezzo", "AUTO2");
        row()->setValue("destinaz", "OSPEDALE MAGGIORE");
        row()->setValue("destinaz_citta", "LORMEZZO");
        row()->setValue("trasp_r", "GIALLO");
        // The first round leaves CheckBox1 ticked when it closes; the second must find it clear,
        // which shows that the tick does not survive from one opening to the next.
        for (int round = 0; round < 2; ++round) {
            QString vehicle, destination, code;
            // Both flags start at the value the test rejects, and the texts start empty, so the
            // checks fail if the dialog never appears.
            bool tickedAtStart = true, painted = true;
            testdb::whenModal<TFrm118>([&](TFrm118 *d) {
                vehicle = d->Label9->text();
                destination = d->Label15->text();
                code = d->codcol->text();
                painted = d->codcol->autoFillBackground();
                tickedAtStart = d->CheckBox1->isChecked();
                d->CheckBox1->click();
                QTest::keyClick(d, Qt::Key_Escape);
            });
            form->Chiusura1181->trigger();
            QCOMPARE(vehicle, QString("AUTO2"));
            QCOMPARE(destination, QString("LORMEZZO"));
            QCOMPARE(code, QString("GIALLO"));
            // GIALLO is shown as text alone: the menu path gives the label no background.
            QVERIFY(!painted);
            QVERIFY(!tickedAtStart);
            // trigger() has returned, so the global pointer must be null again and the next round
            // starts without a dialog.
            QVERIFY(reg::Frm118 == nullptr);
        }
        QVERIFY(messages.isEmpty());
    }
};

QTEST_MAIN(TstChiusura118)
#include "tst_chiusura118.moc"
