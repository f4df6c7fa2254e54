#include "TestDb.h"

#include "frame/dmMod.h"
#include "platform/AutoComplete.h"
#include "platform/PrefixEnumerator.h"
#include "platform/Dialogs.h"
#include "register/UntTrasportato.h"
#include "register/dmServizi.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCompleter>
#include <QScrollBar>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace platform;
using reg::TFrmCaricato;
using reg::TdmdServizi;

namespace {
const QString kDb = QStringLiteral("tst_trasportato");

// Types text that may hold characters QTest::keyClicks cannot send.
void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &release);
    }
}

int storedPersons(int num)
{
    return testdb::scalar(kDb, QString("SELECT COUNT(*) FROM trasport WHERE num=%1").arg(num)).toInt();
}
} // namespace

// One open service: a stand-in for the service form with its own module and new service row.
struct Service {
    QWidget form;
    TdmdServizi *dm;
    explicit Service(int num)
    {
        form.setObjectName("frmServizi");
        dm = new TdmdServizi(&form);
        dm->OpenDatasets();
        dm->TblServizi->append();
        dm->TblServizi->setValue("num", num);
    }
    ~Service() { dm->CloseDatasets(); }
};

// The transported-persons dialog: its opening, enabling rules and leave check, the rows kept in
// the service's cache, and the suggestions drawn from the stored persons.
class TstTrasportato : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{mbCancel};
    testdb::MainModule mod;

    void seed(const QString &values)
    {
        testdb::adminSql(kDb, "INSERT INTO trasport (num, nominativo, indirizzo, cap, paese, socio) VALUES " + values + ";");
    }

    static void checkEnabling(TFrmCaricato &d, bool newOn, bool deleteOn, bool saveOn)
    {
        QCOMPARE(d.acnNew->isEnabled(), newOn);
        QCOMPARE(d.btnNew->isEnabled(), newOn);
        QCOMPARE(d.acnDelete->isEnabled(), deleteOn);
        QCOMPARE(d.acnSave->isEnabled(), saveOn);
        QCOMPARE(d.acnUndo->isEnabled(), saveOn);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(mod.openFresh(kDb));
        QVERIFY(mod->Database->isOpen());
    }
    void cleanupTestCase() { mod.reset(); }
    void init()
    {
        messages.clear();
        mod->AutoComplete = false;
        testdb::adminSql(kDb, "DELETE FROM trasport;");
    }

    void emptyServiceOpensWithANewRow()
    {
        Service s(7001);
        TFrmCaricato d(&s.form, s.dm);
        QCOMPARE(d.windowTitle(), QString("Registro Trasportati"));
        d.show();
        QCOMPARE(s.dm->TblTrasport->state(), DsState::Insert);
        QCOMPARE(s.dm->TblTrasport->value("socio"), QVariant(0));
        QCOMPARE(s.dm->TblTrasport->value("num"), QVariant(7001)); // from the service row
        QCOMPARE(reg::TransportedEditState, 0);
        QCOMPARE(d.focusWidget(), d.edName);
        checkEnabling(d, false, true, true);

        // Leaving with the new row unfinished: the error box, and the dialog stays.
        d.btnBack->click();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text,
                 QString("Inserire tutti i dati della persona trasportata oppure annullare il trasportato."));
        QCOMPARE(messages[0].kind, MsgKind::Error);
        QCOMPARE(messages[0].buttons, MsgButtons(mbCancel));
        QVERIFY(d.isVisible());
        QCOMPARE(s.dm->TblTrasport->state(), DsState::Insert);

        d.acnUndo->trigger();
        QCOMPARE(reg::TransportedEditState, 2);
        QVERIFY(s.dm->TblTrasport->isEmpty());
        checkEnabling(d, true, false, false);
        d.btnBack->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(messages.size(), 1);
    }

    void closingFromTheWindowDoesNotCheck()
    {
        Service s(7002);
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        QCOMPARE(reg::TransportedEditState, 0);
        d.close();
        QVERIFY(!d.isVisible());
        QVERIFY(messages.isEmpty());
        QCOMPARE(s.dm->TblTrasport->state(), DsState::Insert); // left for the service form's save
    }

    void newPersonsStayInTheCache()
    {
        Service s(7003);
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        QTest::keyClicks(d.edName, "mario rossi");
        QTest::keyClicks(d.edAddress, "via po 3");
        QTest::keyClicks(d.edCAP, "4x0121"); // the integer column takes digits only
        QTest::keyClicks(d.edCity, "forl");
        typeText(d.edCity, QString::fromUtf8("ì"));
        d.chkAssociate->click();
        d.acnSave->trigger();
        QVERIFY2(messages.isEmpty(), messages.isEmpty() ? "" : qPrintable(messages[0].text));
        QCOMPARE(reg::TransportedEditState, 1);
        checkEnabling(d, true, true, false);

        Table *t = s.dm->TblTrasport;
        QCOMPARE(t->value("nominativo").toString(), QString("MARIO ROSSI"));
        QCOMPARE(t->value("indirizzo").toString(), QString("VIA PO 3"));
        QCOMPARE(t->value("cap"), QVariant(40121));
        QCOMPARE(t->value("paese").toString(), QString::fromUtf8("FORLÌ"));
        QCOMPARE(t->value("socio"), QVariant(1));
        QCOMPARE(d.grdTransported->model()->rowCount(), 1);
        QCOMPARE(d.grdTransported->model()->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(),
                 QString::fromUtf8("Città"));

        // A second person, then the first removed: nothing reaches the database.
        d.acnNew->trigger();
        QCOMPARE(reg::TransportedEditState, 0);
        QTest::keyClicks(d.edName, "anna verdi");
        QTest::keyClicks(d.edAddress, "via roma 1");
        QTest::keyClicks(d.edCity, "lormezzo");
        d.acnSave->trigger();
        QCOMPARE(t->recordCount(), 2);
        QVERIFY(t->locate("nominativo", "MARIO ROSSI"));
        d.acnDelete->trigger();
        QCOMPARE(reg::TransportedEditState, 2);
        QCOMPARE(t->recordCount(), 1);
        QCOMPARE(t->pendingCount(), 1);
        QCOMPARE(storedPersons(7003), 0);
        d.btnBack->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(storedPersons(7003), 0);
    }

    void deleteDiscardsARowBeingInserted()
    {
        Service s(7004);
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        QTest::keyClicks(d.edName, "x");
        d.acnDelete->trigger();
        QVERIFY(s.dm->TblTrasport->isEmpty());
        QVERIFY(!s.dm->TblTrasport->updatesPending());
        checkEnabling(d, true, false, false);
    }

    void refusedSaveKeepsTheRowAndLetsTheDialogClose()
    {
        Service s(7005);
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        QTest::keyClicks(d.edName, "solo nome");
        d.acnSave->trigger();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QString("Il campo 'indirizzo' deve avere un valore"));
        QCOMPARE(s.dm->TblTrasport->state(), DsState::Insert);
        QCOMPARE(reg::TransportedEditState, 1);
        d.btnBack->click();
        QVERIFY(!d.isVisible());
        QCOMPARE(messages.size(), 1);
        QCOMPARE(s.dm->TblTrasport->state(), DsState::Insert);
    }

    void serviceWithPersonsOpensOnTheList()
    {
        seed("(7006, 'LUCA NERI', 'VIA PO 1', NULL, 'LORMEZZO', 0), (7006, 'ADA NERI', 'VIA PO 1', NULL, 'LORMEZZO', 1)");
        Service s(7006);
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        Table *t = s.dm->TblTrasport;
        QCOMPARE(t->state(), DsState::Browse);
        QCOMPARE(reg::TransportedEditState, 3);
        QCOMPARE(d.grdTransported->model()->rowCount(), 2);
        checkEnabling(d, true, true, false);

        // Typing into a stored person edits it; leaving does not save it.
        QTest::keyClicks(d.edAddress, "X");
        QCOMPARE(t->state(), DsState::Edit);
        QCOMPARE(reg::TransportedEditState, 3);
        checkEnabling(d, false, true, true);
        d.btnBack->click();
        QVERIFY(!d.isVisible());
        QVERIFY(messages.isEmpty());
        QCOMPARE(t->state(), DsState::Edit);

        // A stored person deleted stays deleted in the cache only.
        d.show();
        QCOMPARE(t->state(), DsState::Edit); // opening leaves the pending row alone
        d.acnUndo->trigger();
        d.acnDelete->trigger();
        QCOMPARE(t->recordCount(), 1);
        QCOMPARE(t->pendingCount(), 1);
        QCOMPARE(storedPersons(7006), 2);
    }

    // The keyboard alone: Tab enters the read-only list and leaves it for the buttons; Esc leaves
    // as the back button does, check included.
    void tabLeavesTheListAndEscGoesBack()
    {
        seed("(7010, 'LUCA NERI', 'VIA PO 1', NULL, 'LORMEZZO', 0), (7010, 'ADA NERI', 'VIA PO 1', NULL, 'LORMEZZO', 1)");
        Service s(7010);
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), d.edName);
        auto tabUntil = [&](QWidget *target) {
            for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            return QApplication::focusWidget() == target;
        };
        QVERIFY(tabUntil(d.grdTransported));
        QTest::keyClick(d.grdTransported, Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() != d.grdTransported, "Tab stays in the list");
        QVERIFY(tabUntil(d.btnBack));
        QVERIFY(tabUntil(d.btnNew)); // round again to the tool buttons
        QVERIFY(tabUntil(d.grdTransported));
        QTest::keyClick(d.grdTransported, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QVERIFY(messages.isEmpty());
        QCOMPARE(s.dm->TblTrasport->recordCount(), 2);

        // A new person not yet finished: Esc, like the back button, says so and stays.
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        d.acnNew->trigger();
        QTest::keyClicks(d.edName, "pia blu");
        QTest::keyClick(d.edName, Qt::Key_Escape);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text,
                 QString("Inserire tutti i dati della persona trasportata oppure annullare il trasportato."));
        QVERIFY(d.isVisible());
        QCOMPARE(s.dm->TblTrasport->state(), DsState::Insert);
        d.acnUndo->trigger();
        QTest::keyClick(d.edName, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(messages.size(), 1);
    }

    // The frame's protocol: shown modally, then the rows are counted.
    void modalUseByTheFrame()
    {
        Service s(7007);
        auto *d = new TFrmCaricato(&s.form, s.dm);
        int tries = 0;
        std::function<void()> poll = [&] {
            auto *w = qobject_cast<TFrmCaricato *>(QApplication::activeModalWidget());
            if (!w) {
                if (++tries < 300)
                    QTimer::singleShot(10, poll);
                return;
            }
            QTest::keyClicks(w->edName, "pia blu");
            QTest::keyClicks(w->edAddress, "via roma 5");
            QTest::keyClicks(w->edCity, "valdorna");
            w->btnSave->click();
            w->btnBack->click();
            QPointer<TFrmCaricato> guardW = w;
            QTimer::singleShot(2000, [guardW] {
                if (guardW && guardW->isVisible())
                    guardW->done(0);
            });
        };
        QTimer::singleShot(0, poll);
        QTimer::singleShot(10000, d, [d] { d->done(0); }); // never hang the run
        d->exec();
        delete d;
        QCOMPARE(s.dm->TblTrasport->recordCount(), 1);
        QCOMPARE(s.dm->TblTrasport->state(), DsState::Browse);
        QVERIFY(messages.isEmpty());
    }

    void noSuggestionsWhenTheSettingIsOff()
    {
        Service s(7008);
        s.dm->QryFind->setSql("select 1");
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        QVERIFY(d.edName->findChildren<AutoComplete *>().isEmpty());
        QVERIFY(!d.autoComplete());
        QCOMPARE(s.dm->QryFind->sql(), QString("select 1")); // the scratch query was not used
    }

    void suggestionsFromTheStoredValues_data()
    {
        QTest::addColumn<QString>("edit");
        QTest::addColumn<QString>("column");
        QTest::newRow("name") << "edName" << "nominativo";
        QTest::newRow("address") << "edAddress" << "indirizzo";
        QTest::newRow("town") << "edCity" << "paese";
    }
    void suggestionsFromTheStoredValues()
    {
        QFETCH(QString, edit);
        QFETCH(QString, column);
        seed("(7010, 'ROSSI MARIO', 'VIA ROMA 1', NULL, 'LORMEZZO', 0), "
             "(7011, 'ROSSI MARIA', 'VIA ROMA 1', NULL, NULL, 0), "
             "(7012, NULL, 'PIAZZA PO 3', NULL, 'VALDORNA', 1)");
        QStringList expected;
        const QString all = testdb::adminSql(
            kDb, QString("SELECT CONCAT('[', IFNULL(%1, ''), ']') FROM trasport GROUP BY %1;").arg(column));
        for (const QString &line : all.split('\n', Qt::SkipEmptyParts))
            expected << line.mid(1, line.size() - 2);
        expected.sort();

        mod->AutoComplete = true;
        Service s(7013);
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        auto *le = d.findChild<QLineEdit *>(edit);
        const QList<AutoComplete *> acs = le->findChildren<AutoComplete *>();
        QCOMPARE(acs.size(), 1);
        QStringList got = acs[0]->suggestions();
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(acs[0]->options(), 0x23);
        QVERIFY(!s.dm->QryFind->isActive());
        if (column == "paese")
            QVERIFY(got.contains(QString())); // a stored null is one empty suggestion
        QCOMPARE(s.dm->TblTrasport->state(), DsState::Insert); // the new row still starts
    }

    // The suggestions for a typed text are the values the whole grouped column filtered by that
    // text gave (ignoring case, in the same order), read from the server a few at a time.
    void suggestionsByPrefixMatchTheWholeList_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("batch");
        QTest::newRow("nothing typed: every value, the null first") << "" << 2;
        QTest::newRow("lower case") << "ro" << 2;
        QTest::newRow("one batch") << "ROSSI" << 100;
        QTest::newRow("a blank") << "rossi m" << 1;
        QTest::newRow("accented letters are not their plain ones") << "PERO" << 1;
        QTest::newRow("accented typed") << QString::fromUtf8("però") << 3;
        QTest::newRow("percent sign is literal") << "50%" << 2;
        QTest::newRow("underscore is literal") << "A_" << 2;
        QTest::newRow("escape character is literal") << "X!" << 2;
        QTest::newRow("no match") << "zz" << 2;
    }
    void suggestionsByPrefixMatchTheWholeList()
    {
        QFETCH(QString, typed);
        QFETCH(int, batch);
        // Case variants group as one value; so do accented and plain letters, at the server.
        seed(QString::fromUtf8("(1, 'ROSSI MARIO', 'a', NULL, NULL, 0), (2, 'rossi mario', 'a', NULL, NULL, 0), "
                               "(3, 'ROSSI MARIA', 'a', NULL, NULL, 0), (4, 'ROSSINI LUCA', 'a', NULL, NULL, 0), "
                               "(5, 'PERÒ ANNA', 'a', NULL, NULL, 0), (6, 'PERO ANNA', 'a', NULL, NULL, 0), "
                               "(7, 'PEROTTI ELIA', 'a', NULL, NULL, 0), (8, '50% SCONTO', 'a', NULL, NULL, 0), "
                               "(9, '500 ALFA', 'a', NULL, NULL, 0), (10, 'A_B', 'a', NULL, NULL, 0), "
                               "(11, 'AXB', 'a', NULL, NULL, 0), (12, 'X!Y', 'a', NULL, NULL, 0), "
                               "(13, NULL, 'a', NULL, NULL, 0), (14, 'BIANCHI ANNA', 'a', NULL, NULL, 0), "
                               "(15, 'Rossi Mario', 'a', NULL, NULL, 0), (16, 'ROSSI  MARIO', 'a', NULL, NULL, 0)"));
        QStringList whole;
        for (const QString &line : testdb::adminSql(kDb, "SELECT CONCAT('[', IFNULL(nominativo, ''), ']') FROM trasport "
                                                         "GROUP BY nominativo;")
                                       .split('\n', Qt::SkipEmptyParts))
            whole << line.mid(1, line.size() - 2);
        QStringList expected;
        for (const QString &v : whole)
            if (v.startsWith(typed, Qt::CaseInsensitive))
                expected << v;

        PrefixEnumerator e(mod->Database, "trasport", "nominativo", batch);
        e.setPrefix(typed);
        QStringList got;
        quint32 fetched = 0;
        while (e.next(2, got, &fetched) == EnumResult::Ok) {
        }
        QCOMPARE(got, expected);
        // The contract of the list enumerators: reset, skip and clones sharing what was read.
        QCOMPARE(e.reset(), EnumResult::Ok);
        QCOMPARE(e.skip(1), expected.isEmpty() ? EnumResult::False : EnumResult::Ok);
        std::shared_ptr<StringEnumerator> c;
        QCOMPARE(e.clone(&c), EnumResult::Ok);
        QStringList rest;
        c->next(quint32(expected.size()), rest);
        QCOMPARE(rest, expected.mid(1));
        QCOMPARE(c->list(), e.list());
    }

    // Typed into the dialog, the list offers the same values; a few rows are read per key.
    void typedTextReadsOnlyItsMatches()
    {
        QString values;
        for (int i = 0; i < 300; ++i)
            values += QString("%1(%2, 'NOME %3', 'VIA %3', NULL, 'PAESE %3', 0)").arg(i ? ", " : "").arg(8000 + i).arg(i, 3, 10, QChar('0'));
        seed(values);
        mod->AutoComplete = true;
        Service s(7060);
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto *ac = d.edCity->findChild<AutoComplete *>();
        QVERIFY(ac);
        QCOMPARE(ac->suggestions().size(), 20); // the first screens of the empty text only
        QTest::keyClicks(d.edCity, "paese 12");
        QCOMPARE(ac->suggestions(), QStringList({"PAESE 120", "PAESE 121", "PAESE 122", "PAESE 123", "PAESE 124",
                                                 "PAESE 125", "PAESE 126", "PAESE 127", "PAESE 128", "PAESE 129"}));
        QCOMPARE(d.edCity->text(), QString("PAESE 120"));
        // Up and Down on an empty edit: the list of every value, more read as it scrolls down.
        d.edCity->selectAll();
        QTest::keyClick(d.edCity, Qt::Key_Backspace);
        QCOMPARE(d.edCity->text(), QString());
        QTest::keyClick(d.edCity, Qt::Key_Down);
        QVERIFY(ac->listVisible());
        QCOMPARE(ac->completer()->completionCount(), 20);
        QScrollBar *bar = ac->completer()->popup()->verticalScrollBar();
        bar->setValue(bar->maximum());
        QCOMPARE(ac->completer()->completionCount(), 40);
        QCOMPARE(ac->completer()->popup()->verticalScrollBar()->value(), bar->value()); // the list stayed
        for (int i = 0; i < 40 && ac->completer()->completionCount() < 300; ++i) {
            QTest::qWait(20); // the list lays out its longer range
            bar->setValue(bar->maximum());
        }
        QCOMPARE(ac->completer()->completionCount(), 300);
        QCOMPARE(ac->suggestions().last(), QString("PAESE 299"));
    }

    void emptyRegisterGivesEmptyLists()
    {
        mod->AutoComplete = true;
        Service s(7020);
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        for (QLineEdit *le : {d.edName, d.edAddress, d.edCity}) {
            auto *ac = le->findChild<AutoComplete *>();
            QVERIFY(ac);
            QVERIFY(ac->suggestions().isEmpty());
            ac->enumerator()->reset();
            QStringList out;
            quint32 fetched = 7;
            QCOMPARE(ac->enumerator()->next(1, out, &fetched), EnumResult::False);
            QCOMPARE(fetched, 0u);
        }
    }

    void typingSuggestsAndTypesAhead()
    {
        seed("(7030, 'ROSSI MARIA', 'VIA ROMA 1', NULL, 'LORMEZZO', 0), "
             "(7031, 'ROSSI MARIO', 'VIA GARIBALDI 2', NULL, 'LORMEZZO', 0), "
             "(7032, 'BIANCHI ANNA', 'PIAZZA PO 3', NULL, 'VALDORNA', 1)");
        mod->AutoComplete = true;
        Service s(7033);
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        auto *ac = d.edName->findChild<AutoComplete *>();
        QVERIFY(ac);
        Table *t = s.dm->TblTrasport;

        QTest::keyClicks(d.edName, "ro");
        QCOMPARE(d.edName->text(), QString("ROSSI MARIA"));
        QCOMPARE(d.edName->selectedText(), QString("SSI MARIA"));
        QCOMPARE(t->value("nominativo").toString(), QString("ROSSI MARIA")); // what the edit shows is stored
        QVERIFY(ac->listVisible());
        QCOMPARE(ac->completer()->completionCount(), 2);

        // Backspace takes back the typed-ahead text and appends nothing.
        QTest::keyClick(d.edName, Qt::Key_Backspace);
        QCOMPARE(d.edName->text(), QString("RO"));
        QCOMPARE(t->value("nominativo").toString(), QString("RO"));

        QTest::keyClicks(d.edName, "ssi ");
        // The blank typed over the typed-ahead text stays, and the rest is typed ahead again.
        QCOMPARE(d.edName->text(), QString("ROSSI MARIA"));
        QCOMPARE(d.edName->selectedText(), QString("MARIA"));
        QTest::keyClicks(d.edName, "mario");
        QCOMPARE(d.edName->text(), QString("ROSSI MARIO"));
        QCOMPARE(t->value("nominativo").toString(), QString("ROSSI MARIO"));
        QVERIFY(!d.edName->hasSelectedText());

        // Keys typed while the list is open reach the list first and go on to the edit.
        d.edName->clear();
        QTest::keyClicks(d.edName, "ro");
        QVERIFY(ac->listVisible());
        QTest::keyClicks(ac->completer()->popup(), "ssi m");
        QCOMPARE(d.edName->text(), QString("ROSSI MARIA"));
        QCOMPARE(d.edName->selectedText(), QString("ARIA"));
        // Down in the open list takes its first match into the edit and the row.
        d.edName->clear();
        QTest::keyClicks(d.edName, "r");
        QVERIFY(ac->listVisible());
        QTest::keyClick(ac->completer()->popup(), Qt::Key_Down);
        QCOMPARE(d.edName->text(), QString("ROSSI MARIA"));
        QCOMPARE(t->value("nominativo").toString(), QString("ROSSI MARIA"));

        // No match: nothing appended, no list.
        d.edName->clear();
        QTest::keyClicks(d.edName, "z");
        QCOMPARE(d.edName->text(), QString("Z"));
        QVERIFY(!ac->listVisible());

        // Picking from the list puts the choice into the edit and the row.
        d.edName->clear();
        QTest::keyClicks(d.edName, "b");
        QVERIFY(ac->listVisible());
        emit ac->completer()->activated(QString("BIANCHI ANNA"));
        QCOMPARE(t->value("nominativo").toString(), QString("BIANCHI ANNA"));

        // Up and Down open the list of an edit where nothing was typed.
        ac->completer()->popup()->hide();
        auto *addr = d.edAddress->findChild<AutoComplete *>();
        QVERIFY(!addr->listVisible());
        QTest::keyClick(d.edAddress, Qt::Key_Down);
        QVERIFY(addr->listVisible());
        QCOMPARE(addr->completer()->completionCount(), 3);
    }

    // The first click on Salva after typing a town whose suggestions are open saves the person:
    // the click closes the list and reaches the button.
    void firstClickOnSalvaWithTheListOpen()
    {
        seed("(7040, 'VERDI LUCA', 'VIA PO 1', NULL, 'LORMEZZO', 0)"); // stored with another service
        mod->AutoComplete = true;
        Service s(7041);
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        d.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        Table *t = s.dm->TblTrasport;
        QTest::keyClicks(d.edName, "NERI ADA");
        d.edAddress->setFocus();
        QTest::keyClicks(d.edAddress, "CORSO NUOVO 5");
        d.edCity->setFocus();
        QTest::keyClicks(d.edCity, "lor");
        auto *ac = d.edCity->findChild<AutoComplete *>();
        QVERIFY(ac && ac->listVisible());
        QCOMPARE(t->state(), DsState::Insert);

        // Through the window, as the window system delivers it: the open list sees it first.
        QTest::mouseClick(d.windowHandle(), Qt::LeftButton, {}, d.btnSave->mapTo(&d, d.btnSave->rect().center()));
        QVERIFY(!ac->listVisible());
        QCOMPARE(t->state(), DsState::Browse);
        QCOMPARE(reg::TransportedEditState, 1);
        QCOMPARE(t->value("nominativo").toString(), QString("NERI ADA"));
        QCOMPARE(t->value("paese").toString(), QString("LORMEZZO"));
        QCOMPARE(t->pendingCount(), 1);
        QVERIFY(messages.isEmpty());
    }

    // A failing suggestion query is reported; the later opening steps are left undone.
    void failingSuggestionQueryStopsTheOpening()
    {
        mod->AutoComplete = true;
        Service s(7050);
        testdb::adminSql(kDb, "ALTER TABLE trasport RENAME COLUMN paese TO paese_x;");
        TFrmCaricato d(&s.form, s.dm);
        d.show();
        testdb::adminSql(kDb, "ALTER TABLE trasport RENAME COLUMN paese_x TO paese;");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Error);
        QCOMPARE(messages[0].title, QString("Sirpalo"));
        QVERIFY(messages[0].text.contains("PAESE", Qt::CaseInsensitive));
        QVERIFY(d.edName->findChild<AutoComplete *>());
        QVERIFY(d.edAddress->findChild<AutoComplete *>());
        QVERIFY(!d.edCity->findChild<AutoComplete *>());
        QCOMPARE(s.dm->TblTrasport->state(), DsState::Browse); // no new row started
        QVERIFY(d.isVisible());
    }

    void closingReleasesTheSuggestionLists()
    {
        seed("(7040, 'ROSSI MARIA', 'VIA ROMA 1', NULL, 'LORMEZZO', 0)");
        mod->AutoComplete = true;
        Service s(7041);
        std::weak_ptr<const QStringList> lists[3];
        {
            TFrmCaricato d(&s.form, s.dm);
            d.show();
            int i = 0;
            for (QLineEdit *le : {d.edName, d.edAddress, d.edCity})
                lists[i++] = le->findChild<AutoComplete *>()->enumerator()->list();
            QVERIFY(d.suggestionList());
            d.close();
            QVERIFY(!d.suggestionList());
            QVERIFY(!d.autoComplete());
            for (auto &l : lists)
                QVERIFY(!l.expired()); // the edits still offer them while the dialog lives
        }
        for (auto &l : lists)
            QVERIFY(l.expired());
    }
};

QTEST_MAIN(TstTrasportato)
#include "tst_trasportato.moc"
