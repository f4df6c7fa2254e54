// Keys as the operator types them into the lookup boxes and the masked time edits of the forms:
// a blank is part of the typed choice, and digits typed after a click always land.
#include "ServiceFormKit.h"

#include "platform/ElidedValue.h"
#include "platform/LookupKeys.h"
#include "register/UntOspedale.h"
#include "register/svrFrame118.h"
#include "registries/UntGestionePersonale.h"
#include "ui_svrFrame118.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

using namespace platform;

namespace {
const QString kDb = QStringLiteral("tst_typing");

// Gives `w` the focus in its active window, as the operator's click or Tab does.
bool focus(QWidget *w)
{
    w->window()->activateWindow();
    if (!QTest::qWaitForWindowActive(w->window()))
        return false;
    w->setFocus(Qt::TabFocusReason);
    return QApplication::focusWidget() == w;
}
} // namespace

class TstTyping : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{mbOK};
    testdb::MainModule mod;
    testdb::OpenWindows<reg::TfrmServizi> forms;
    registries::TFrmInsertVol *staff = nullptr;

    // The lookup box `box` of a new service form (the type box "TIPO", or a box of the frame of
    // the type `type`), or of the staff registry on a new person ("staff").
    QComboBox *lookup(const QString &where, const QString &box, reg::TfrmServizi **form)
    {
        *form = nullptr;
        if (where == "staff") {
            staff->show();
            staff->sbNew->click();
            return testdb::childOf<QComboBox>(staff, qPrintable(box));
        }
        reg::TfrmServizi *f = forms.open();
        *form = f;
        if (box == "TIPO")
            return f->TIPO;
        testdb::choose(f->TIPO, where);
        return f->FrameServizio() ? f->FrameServizio()->findChild<QComboBox *>(box) : nullptr;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(kit::openFrameTestModule(mod, kDb));
        staff = new registries::TFrmInsertVol;
        registries::FrmInsertVol = staff;
    }
    void init() { messages.clear(); }
    void cleanup()
    {
        kit::closeFrameTestForms(mod, forms);
        if (mod->TblGestVol->isEditing())
            mod->TblGestVol->cancel();
    }
    void cleanupTestCase()
    {
        delete staff;
        registries::FrmInsertVol = nullptr;
        kit::closeFrameTestModule(mod);
    }

    // Text typed into the focused box, then Enter: the first row that starts with the whole
    // text is chosen and stored, blanks included; the frame follows the type chosen.
    void typedTextChooses_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("column");
        QTest::newRow("type, disabled") << "" << "TIPO" << "TRASPORTO DISABILI" << "TRASPORTO DISABILI" << "tipo";
        QTest::newRow("type, ambulance") << "" << "TIPO" << "TRASPORTO AMBULANZA" << "TRASPORTO AMBULANZA" << "tipo";
        QTest::newRow("type, part of it") << "" << "TIPO" << "trasporto amb. " << "TRASPORTO AMB. H" << "tipo";
        QTest::newRow("type, a word alone") << "" << "TIPO" << "TRASPORTO" << "TRASPORTO" << "tipo";
        QTest::newRow("type, text past every row") << "" << "TIPO" << "TRASPORTO DX" << "TRASPORTO DISABILI" << "tipo";
        QTest::newRow("requester") << "TRASPORTO" << "CLIENTE" << "PRO LOCO" << "PRO LOCO LORMEZZO" << "cliente";
        QTest::newRow("education") << "staff" << "cbxInstructionLevel" << "LAUREA T" << "LAUREA TRIENNALE" << "studio";
        QTest::newRow("education, first letter matches nothing") << "staff" << "cbxInstructionLevel" << "XLAUREA T" << ""
                                                                 << "studio";
        QTest::newRow("education, second word") << "staff" << "cbxInstructionLevel" << "laurea m" << "LAUREA MAGISTRALE"
                                                << "studio";
    }
    void typedTextChooses()
    {
        QFETCH(QString, where);
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, column);
        reg::TfrmServizi *form = nullptr;
        QComboBox *cb = lookup(where, box, &form);
        QVERIFY(cb && cb->isVisible() && cb->isEnabled());
        QVERIFY(focus(cb));
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!cb->view()->isVisible()); // the blank opened no list
        QCOMPARE(cb->currentText(), shown);
        Dataset *row = form ? static_cast<Dataset *>(form->dmServizio()->TblServizi) : mod->TblGestVol;
        QCOMPARE(row->value(column).toString().trimmed(), shown);
        if (box == "TIPO") {
            const QHash<QString, const char *> frames{{"TRASPORTO DISABILI", "TFrameTrasportoDisabili"},
                                                     {"TRASPORTO AMBULANZA", "TFrameTrasportoAmbu"},
                                                     {"TRASPORTO AMB. H", "TFrameTrasportoAmbu"},
                                                     {"TRASPORTO", "TFrameTrasporto"}};
            QVERIFY(form->FrameServizio());
            QCOMPARE(QByteArray(form->FrameServizio()->metaObject()->className()),
                     QByteArray("reg::") + frames.value(shown));
        }
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
    }

    // Alt+Down and F4 open the list; typing after a pause starts a new choice.
    void keysOfTheList()
    {
        reg::TfrmServizi *form = nullptr;
        QComboBox *cb = lookup("", "TIPO", &form);
        QVERIFY(focus(cb));
        QTest::keyClick(cb, Qt::Key_Space);
        QVERIFY(!cb->view()->isVisible());
        for (const auto &[key, mods] : {std::pair{Qt::Key_Down, Qt::AltModifier}, std::pair{Qt::Key_F4, Qt::NoModifier}}) {
            QTest::keyClick(cb, key, mods);
            QTRY_VERIFY(cb->view()->isVisible());
            cb->hidePopup();
            QTRY_VERIFY(!cb->view()->isVisible());
        }
        QVERIFY(focus(cb));
        QTest::keyClicks(cb, "AUTO");
        QCOMPARE(cb->currentText(), QString("AUTOMEDICA"));
        QTest::qWait(LookupKeys::kPauseMs + 200);
        QTest::keyClicks(cb, "GU");
        QCOMPARE(cb->currentText(), QString("GUARDIA MEDICA"));
        QCOMPARE(kit::col(form, "tipo").toString(), QString("GUARDIA MEDICA"));
    }

    // The hospital picker: a name typed with its blanks, Enter takes it (the picker's Ok), and the
    // frame shows the hospital's long town from its start.
    void typedHospitalIsPicked()
    {
        auto [form, ui] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(ui);
        kit::pick(ui->STATO, "REGOLARE");
        QVERIFY(ui->btnOspedaliTo->isVisible());
        bool seen = false;
        kit::whenModal<reg::TFrmOspedali>([&](reg::TFrmOspedali *d) {
            seen = true;
            QVERIFY(focus(d->OspedaleList));
            QTest::keyClicks(QApplication::focusWidget(), "H. MADONNA D");
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        });
        ui->btnOspedaliTo->click();
        QVERIFY(seen);
        QCOMPARE(kit::col(form, "destinaz").toString(), QString("H. MADONNA DELLE GRAZIE"));
        QCOMPARE(kit::col(form, "destinaz_citta").toString(), QString("SAN QUIRICO DI VALLEMORTA (LZ)"));
        QVERIFY(!ui->destinaz_citta->hasFocus());
        QVERIFY2(ElidedValue::shownText(ui->destinaz_citta).startsWith("SAN QUIRICO"),
                 qPrintable(ElidedValue::shownText(ui->destinaz_citta)));
    }

    // A click anywhere in an empty time edit, its right end included: the digits typed then fill
    // the time from its first place, on the screen and in the service.
    void clickIntoAnEmptyTime_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("column");
        QTest::newRow("Ora libero") << "ORA_LIB" << "ora_lib";
        QTest::newRow("Alle ore") << "ORA_FINE" << "ora_fine";
    }
    void clickIntoAnEmptyTime()
    {
        QFETCH(QString, edit);
        QFETCH(QString, column);
        auto [form, ui] = kit::openWithFrame<reg::TFrame118>(forms, "118");
        QVERIFY(ui);
        auto *le = form->FrameServizio()->findChild<QLineEdit *>(edit);
        QVERIFY(le && le->isVisible());
        QVERIFY(kit::col(form, qPrintable(column)).isNull());
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form));
        QTest::mouseClick(le, Qt::LeftButton, {}, QPoint(le->width() - 3, le->height() / 2));
        QTRY_VERIFY(le->hasFocus());
        QTest::keyClicks(le, "1234");
        QCOMPARE(le->text(), QString("12.34"));
        QCOMPARE(kit::col(form, qPrintable(column)).toString(), QString("12.34"));

        // Once something is typed, a click places the cursor where it lands, to correct a digit.
        QTest::mouseClick(le, Qt::LeftButton, {}, QPoint(le->width() - 3, le->height() / 2));
        QVERIFY(le->cursorPosition() > 0);
    }
};

QTEST_MAIN(TstTyping)
#include "tst_typing.moc"
