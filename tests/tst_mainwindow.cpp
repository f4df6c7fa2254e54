/*
 * Drives the main window as an operator would, through clicks, keys and triggered actions, and
 * checks what the tabs, menu bar, labels and database datasets show afterwards. One database and
 * one data module, opened in initTestCase(), serve the whole run, while each test builds its own
 * window on the stack. A recorder collects the message boxes raised and is emptied before each
 * test function. Modal dialogs block the call that opens them, so those tests arrange a polling
 * timer first and answer from inside the dialog's event loop.
 */
#include "TestDb.h"

#include "frame/UntAbout.h"
#include "frame/UntPassword.h"
#include "frame/UntStrade.h"
#include "frame/dmMod.h"
#include "frame/untAuto.h"
#include "platform/Dialogs.h"
#include "register/UntElServ.h"
#include "register/UntServizi.h"
#include "register/dmServizi.h"

#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QSysInfo>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace platform;

namespace {
// Names the test database, and also goes into the ini file, so the program opens the same database
// that the SQL helpers fill.
const QString kDb = QStringLiteral("tst_mainwindow");

QStringList captions(const QMenu *menu)
{
    // The ampersands that mark mnemonics are removed from a copy of the text, so "Sosta &nord"
    // would compare as "Sosta nord" and the action itself stays as it was.
    QStringList out;
    for (const QAction *a : menu->actions())
        out.append(QString(a->text()).remove('&'));
    return out;
}

QAction *itemNamed(const QMenu *menu, const QString &caption)
{
    // The first match wins and the comparison is case-sensitive. Callers trigger the result
    // without testing it for null, so the caption passed must exist in the menu.
    for (QAction *a : menu->actions())
        if (QString(a->text()).remove('&') == caption)
            return a;
    return nullptr;
}

// A stand-in for a service form: a widget with a menu bar marked for merging.
QWidget *serviceLikeForm(const QString &menuTitle)
{
    // The form has no parent, and the tests delete it themselves once its tab is closed. The menu
    // bar is its child and goes with it.
    auto *form = new QWidget;
    auto *bar = new QMenuBar(form);
    // The property must be set before the form is handed to addFormTab(), whose effect on the main
    // menu bar the tests read straight afterwards.
    bar->setProperty("merge", true);
    bar->addMenu(menuTitle);
    return form;
}

QStringList menuTitles(QMenuBar *bar)
{
    // Unlike captions(), this keeps the text exactly as set, so an ampersand in a title would show
    // up in the comparison.
    QStringList out;
    for (const QAction *a : bar->actions())
        out.append(a->text());
    return out;
}
} // namespace

// The main window: caption, tabs, close guard, map menus, clock, about box, calculator.
class TstMainWindow : public QObject {
    Q_OBJECT
    testdb::MessageRecorder messages{testdb::cancelIfOffered};
    // Opened once and shared by the tests. Each window built on it opens the shared datasets and
    // closes them again when destroyed, so two tests do not depend on each other's rows being
    // loaded.
    testdb::MainModule mod;

    QString iniPath() const { return mod.iniPath(); }
    // The extra text is appended after the DATABASE section, so it has to start with its own
    // section header. An empty string leaves just the database name.
    void writeIni(const QString &extra)
    {
        QVERIFY(testdb::writeFile(iniPath(), QString("[DATABASE]\nDATABASE NAME=%1\n").arg(kDb) + extra));
    }

private slots:
    void initTestCase()
    {
        testdb::freshDatabase(kDb);
        // Two posts for mapSubmenus(): one with coordinates, one with empty strings in their
        // place. They are inserted before the module opens, so that the menus built later list
        // both.
        testdb::adminSql(kDb, "INSERT INTO colonnine (colonnina, comune, latitudine, longitudine) VALUES "
                              "('SOSTA NORD', 'LORMEZZO', '44.9', '10.9'), ('SOSTA VUOTA', 'LORMEZZO', '', '');");
        QVERIFY(mod.open(kDb));
        QVERIFY(mod->Database->isOpen());
    }

    void cleanupTestCase()
    {
        // mapSubmenus() leaves the map window open, so it is deleted while the module still
        // exists. Deleting a null pointer is harmless when that test did not run.
        delete frame::FrmStrade;
        mod.reset();
    }

    // Qt Test calls this before each data row as well, so message counts such as 1 in closeGuard()
    // start from zero for both rows.
    void init() { messages.clear(); }

    void captionAndStatusBar_data()
    {
        QTest::addColumn<QString>("ini");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("panel");
        // The first row has no OPTIONS section at all, the second has the key with nothing after
        // it. Both must give the bare caption, without a trailing " - ".
        QTest::newRow("no name") << "" << "Sirpalo" << "";
        QTest::newRow("empty name") << "[OPTIONS]\nNOME ASSOCIAZIONE=\n" << "Sirpalo" << "";
        QTest::newRow("name") << "[OPTIONS]\nNOME ASSOCIAZIONE=Pubblica Assistenza Esempio\n"
                              << "Sirpalo - Pubblica Assistenza Esempio" << "Pubblica Assistenza Esempio";
    }
    void captionAndStatusBar()
    {
        QFETCH(QString, ini);
        QFETCH(QString, caption);
        QFETCH(QString, panel);
        writeIni(ini);
        // The window is built after the ini file is written, as the caption and panel are expected
        // to show the name found there.
        frame::TFrmAuto w;
        // The plain settings are put back before the first check, because a failing QCOMPARE
        // returns at once and would leave this row's name for the tests that follow.
        writeIni(QString());
        QCOMPARE(w.windowTitle(), caption);
        QCOMPARE(w.panelText(0), panel);
        QCOMPARE(w.panelText(1), QString("Headline: Not update"));
        QVERIFY(!w.SB->isSizeGripEnabled());
        QVERIFY(messages.isEmpty());
        // Building the window is enough to open these tables; it has not been shown at this point.
        QVERIFY(mod->TblServizi->isActive());
        QVERIFY(mod->TblGrado->isActive());
    }

    void datasetsClosedWithTheWindow()
    {
        {
            // The inner block ends the window's life before the second loop runs, so that loop
            // sees what the destructor did to the same datasets.
            frame::TFrmAuto w;
            for (Dataset *ds : mod->sharedDatasets())
                QVERIFY2(ds->isActive(), qPrintable(ds->objectName()));
        }
        for (Dataset *ds : mod->sharedDatasets())
            QVERIFY2(!ds->isActive(), qPrintable(ds->objectName()));
    }

    void buttonsAndMenus()
    {
        frame::TFrmAuto w;
        QStringList buttons;
        // findChildren() returns the buttons in child order, so the comparison fixes their order
        // in the group as well as which actions they carry.
        for (QToolButton *b : w.ButtonGroup1->findChildren<QToolButton *>())
            buttons.append(b->defaultAction()->objectName());
        QCOMPARE(buttons, (QStringList{"acnNewMission", "acnVolunteerList", "acnServiceList", "acnVolunteerMgmt",
                                       "acnMappa", "acnAssociates", "acnCalc", "acnModelli", "acnDispoMezzi"}));
        QCOMPARE(menuTitles(w.mnuMain), (QStringList{"File", "Mappe Stradali", "Tools", "Amministrazione", "Help"}));
        QCOMPARE(w.acnDispoMezzi->text(), QString::fromUtf8("Disponibiltà Mezzi"));
        QCOMPARE(w.Label1->text(), QString(" SIRPALO"));
        // The window has not been shown, so this is the minimum size set while building it and not
        // a result of the layout on screen.
        QCOMPARE(w.minimumSize(), QSize(1024, 768));
    }

    void mapSubmenus()
    {
        frame::TFrmAuto w;
        // The posts are stored in capitals and listed with just the first letter large: 'SOSTA
        // NORD' becomes "Sosta nord". The searches by caption below rely on that form.
        const QStringList posts = captions(w.TrovaColonnina1);
        QVERIFY2(posts.contains("Sosta nord"), qPrintable(posts.join(", ")));
        QVERIFY(posts.contains("Piazza del mercato"));
        // A sorted copy is compared with the list as shown, so the test holds whatever other posts
        // the fresh database brings.
        QStringList sorted = posts;
        std::sort(sorted.begin(), sorted.end(), [](const QString &a, const QString &b) {
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        });
        QCOMPARE(posts, sorted);
        // This class inserts no hospitals, so the six come from the data that freshDatabase() sets
        // up. A change to that data changes this number.
        QCOMPARE(captions(w.TrovaOspedale1).size(), 6);
        QVERIFY(captions(w.TrovaOspedale1).contains("H. civile san giorgio"));
        // Building the submenus must leave the query closed and its SQL blank. The same closed
        // state is expected again after a lookup.
        QVERIFY(!mod->QryFind->isActive());
        QVERIFY(mod->QryFind->sql().trimmed().isEmpty());

        // No coordinates: the warning, and no map window.
        delete frame::FrmStrade;
        // A map window left from before would defeat the null check below, which is why it is
        // deleted first. Choosing this post finds empty strings for both coordinates.
        itemNamed(w.TrovaColonnina1, "Sosta vuota")->trigger();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Warning);
        QCOMPARE(messages[0].buttons, int(mbOK));
        QCOMPARE(messages[0].text, QString("Coordinate non valide, impossibile continuare"));
        QCOMPARE(frame::FrmStrade, nullptr);

        // 'SOSTA NORD' listed as 'Sosta nord' still finds its coordinates: the map window shows them.
        messages.clear();
        // The caption differs in case from the stored name, so the lookup has to bridge that. The
        // numbers 44.9 and 10.9 are those inserted in initTestCase().
        itemNamed(w.TrovaColonnina1, "Sosta nord")->trigger();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        QVERIFY(frame::FrmStrade);
        QVERIFY(frame::FrmStrade->isVisible());
        QCOMPARE(frame::FrmStrade->Latitudine->text().contains("44.9") || frame::FrmStrade->Longitudine->text().contains("10.9"), true);
        QVERIFY(!mod->QryFind->isActive());

        messages.clear();
        // The map window is already open from the previous choice, so this also covers a second
        // place chosen while it exists.
        itemNamed(w.TrovaOspedale1, "H. civile san giorgio")->trigger();
        QVERIFY(messages.isEmpty());
    }

    void tabsAndMenuMerge()
    {
        frame::TFrmAuto w;
        w.show();
        // isVisible() is false for a child of a window that is not shown, so the visibility checks
        // below need the window on screen first.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.TabControl1->count(), 1);
        QCOMPARE(w.TabControl1->tabText(0), QString("Principale"));
        // tabForm() uses the same index as the tab bar, with the home page at 0.
        QWidget *home = w.tabForm(0);
        QVERIFY(home && home->isVisible());

        QWidget *first = serviceLikeForm("Servizio 1");
        QWidget *second = serviceLikeForm("Servizio 2");
        w.addFormTab("Nuova Missione (101)", first);
        w.addFormTab("Nuova Missione (102)", second);
        // The home page and two forms make three tabs, and the form added last becomes current at
        // index 2. One page at a time is visible.
        QCOMPARE(w.TabControl1->count(), 3);
        QCOMPARE(w.TabControl1->currentIndex(), 2);
        QVERIFY(second->isVisible());
        QVERIFY(!first->isVisible());
        QVERIFY(!home->isVisible());
        // The menu of the visible form sits right after "File". "Servizio 1" is absent although
        // its tab is still open, since merging follows the current tab.
        QCOMPARE(menuTitles(w.mnuMain),
                 (QStringList{"File", "Servizio 2", "Mappe Stradali", "Tools", "Amministrazione", "Help"}));

        // The operator selects the home page: the service menus leave the menu bar.
        QTest::mouseClick(w.TabControl1, Qt::LeftButton, {}, w.TabControl1->tabRect(0).center());
        QCOMPARE(w.TabControl1->currentIndex(), 0);
        QVERIFY(home->isVisible());
        QVERIFY(!second->isVisible());
        QCOMPARE(menuTitles(w.mnuMain), (QStringList{"File", "Mappe Stradali", "Tools", "Amministrazione", "Help"}));

        // Going from the home page to tab 1 must bring in the first form's own menu, although the
        // second form's was the last one merged.
        QTest::mouseClick(w.TabControl1, Qt::LeftButton, {}, w.TabControl1->tabRect(1).center());
        QVERIFY(first->isVisible());
        QCOMPARE(menuTitles(w.mnuMain).value(1), QString("Servizio 1"));

        // A tab chosen with the keyboard (or the wheel) shows its own form too.
        w.TabControl1->setFocus();
        // Right moves from tab 1 to tab 2, and Left below returns to tab 1. This ends with the
        // first form current, which the closing step needs.
        QTest::keyClick(w.TabControl1, Qt::Key_Right);
        QCOMPARE(w.TabControl1->currentIndex(), 2);
        QVERIFY(second->isVisible());
        QVERIFY(!first->isVisible());
        QCOMPARE(menuTitles(w.mnuMain).value(1), QString("Servizio 2"));
        QTest::keyClick(w.TabControl1, Qt::Key_Left);
        QVERIFY(first->isVisible());

        // A service form closes its own tab: back to the home page.
        w.closeCurrentFormTab();
        // Tab 1 was current and is removed: three tabs become two, the second form slides from
        // index 2 to 1, and the home page becomes current.
        QCOMPARE(w.TabControl1->count(), 2);
        QCOMPARE(w.TabControl1->currentIndex(), 0);
        QVERIFY(home->isVisible());
        QCOMPARE(w.tabForm(1), second);
        // Closing a tab takes the form out of the window without destroying it, so the test
        // deletes it, and does so after the tab is gone.
        delete first;
        w.TabControl1->setCurrentIndex(1);
        w.closeCurrentFormTab();
        delete second;
        QCOMPARE(w.TabControl1->count(), 1);
    }

    void closeGuard_data()
    {
        // The same guard is tried from both ways out: the window's close() and the Uscita menu
        // item.
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("close button") << false;
        QTest::newRow("Uscita") << true;
    }
    void closeGuard()
    {
        QFETCH(bool, byMenu);
        frame::TFrmAuto w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QWidget *service = serviceLikeForm("Servizio");
        w.addFormTab("Nuova Missione (7)", service);
        // Used twice, once with a service open and once without, so the two attempts differ in
        // nothing but the open tab.
        auto closeIt = [&] {
            if (byMenu)
                w.Uscita1->trigger();
            else
                w.close();
        };
        closeIt();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].kind, MsgKind::Error);
        // The box offers Cancel alone, so the operator has no way to close the window past it.
        QCOMPARE(messages[0].buttons, int(mbCancel));
        QCOMPARE(messages[0].text, QString("Impossibile chiudere il programma quando ci sono delle missioni attive"));
        QVERIFY(w.isVisible());
        // A refused close must leave the tabs untouched: the home page and the service make two,
        // with the service at index 1 still current.
        QCOMPARE(w.TabControl1->count(), 2);
        QCOMPARE(w.TabControl1->currentIndex(), 1);

        // With no service open the window closes without a question.
        messages.clear();
        // The tab is closed before the form is deleted, so the window does not keep a tab for a
        // form that no longer exists.
        w.closeCurrentFormTab();
        delete service;
        closeIt();
        QVERIFY(messages.isEmpty());
        QVERIFY(!w.isVisible());
    }

    void clockAndDate()
    {
        frame::TFrmAuto w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QString today = QDate::currentDate().toString("dd/MM/yyyy");
        QCOMPARE(w.oggi->text(), today);
        QVERIFY(QTime::fromString(w.JvClock1->text(), "hh:mm:ss").isValid());
        // The daily alarm is armed for the coming midnight.
        QVERIFY(w.alarmTimer()->isActive());
        const QDateTime now = QDateTime::currentDateTime();
        // The distance to 00:00 of the next day, in milliseconds: at 23:00:00 it would be
        // 3,600,000. The timer may differ by less than 2000 ms, which allows for the time between
        // arming it and reading it here.
        const qint64 toMidnight = now.msecsTo(QDateTime(now.date().addDays(1), QTime(0, 0)));
        QVERIFY(qAbs(w.alarmTimer()->remainingTime() - toMidnight) < 2000);
        // When the alarm comes the label takes the day without any action of the operator.
        w.oggi->setText("31/12/1999");
        // Shortening the interval to 10 ms brings the alarm forward, so the real handler runs
        // without waiting for midnight.
        w.alarmTimer()->setInterval(10);
        w.alarmTimer()->start();
        QTRY_COMPARE(w.oggi->text(), QDate::currentDate().toString("dd/MM/yyyy"));
        // An interval above 1000 ms cannot be the 10 ms set by the test, so it shows that the
        // handler computed a new one.
        QTRY_VERIFY(w.alarmTimer()->isActive() && w.alarmTimer()->interval() > 1000); // re-armed for the next day
    }

    void aboutBox()
    {
        frame::TfrmAbout about;
        // The menu item reaches the about box through this global pointer. It points to a local
        // object here, so it is set back to null before the function ends.
        frame::frmAbout = &about;
        frame::TFrmAuto w;
        QCOMPARE(about.windowTitle(), QString(" About Sirpalo"));
        // The system name is taken from QSysInfo at run time, so the expected text fits whichever
        // platform runs the test.
        QCOMPARE(about.lblVersion->text(),
                 QString("\"Sirpalo\" Version 4.5 for ") + QSysInfo::prettyProductName() + ".");
        const QString line = QString("\tSirpalo - Version 4.5");

        // The box is opened twice, closed first with Escape and then with its button. The second
        // opening also shows whether the memo gets its version line again.
        for (bool byEscape : {true, false}) {
            bool seen = false;
            int polls = 0;
            // About1->trigger() does not return while the box is open, so the checks run from a
            // timer inside the box's own event loop. Until the box is the active modal widget, the
            // function schedules itself again every 25 ms, for about 5 seconds at most.
            std::function<void()> poll = [&] {
                if (QApplication::activeModalWidget() != &about) {
                    if (++polls < 200)
                        QTimer::singleShot(25, poll);
                    return;
                }
                seen = true;
                // Shown: the small pictures are there (read at the first showing).
                QVERIFY(!about.findChild<QLabel *>("Image2")->pixmap().isNull());
                // Saves a picture of the box beside the test program, for looking at by eye; no
                // check depends on it.
                about.grab().save(QCoreApplication::applicationDirPath() + "/tst_mainwindow-about.png");
                if (byEscape)
                    QTest::keyClick(&about, Qt::Key_Escape);
                else
                    QTest::mouseClick(about.Button1, Qt::LeftButton);
            };
            // Queued before the trigger, because after it the first chance to run code comes when
            // the box has already been closed.
            QTimer::singleShot(0, poll);
            w.About1->trigger();
            // Fails if the box never became the active modal widget, in which case none of the
            // checks inside the poll took place.
            QVERIFY(seen);
            QVERIFY(!about.isVisible());
        }
        QCOMPARE(about.Button1->text(), QString("Chiudi"));
        QCOMPARE(about.Memo1->toPlainText().count(line), 1); // shown twice, one version line
        frame::frmAbout = nullptr;
    }

    // "Elenco Servizi": a wrong password opens nothing, the right one opens the list, and the next
    // use asks again.
    void serviceListAsksThePassword()
    {
        frame::TFrmAuto w;
        // The action finds both dialogs through these global pointers, so they are filled before
        // the first trigger and deleted at the end.
        frame::FrmPassword = new frame::TFrmPassword;
        reg::FrmElServ = new reg::TFrmElServ;
        // Records the dialogs in the order they appear, so one list comparison shows both what
        // opened and what did not.
        QStringList seen;
        auto answer = [&](const QString &typed) {
            // answer() returns before the timer fires, so the counter and the function live in
            // shared pointers rather than on its stack. The typed text is copied for the same
            // reason.
            auto polls = std::make_shared<int>(0);
            auto poll = std::make_shared<std::function<void()>>();
            *poll = [&seen, this, typed, polls, poll] {
                QWidget *modal = QApplication::activeModalWidget();
                if (modal == frame::FrmPassword) {
                    // The section is noted while the dialog is open, since it is expected to be
                    // empty again once the action has finished.
                    seen.append("password:" + mod->PasswordSection);
                    frame::FrmPassword->edPassword->setText(typed);
                    QTest::mouseClick(frame::FrmPassword->btnOk, Qt::LeftButton);
                    // A dialog still visible after OK has refused the password. If it accepted,
                    // polling goes on and next meets the service list.
                    if (frame::FrmPassword->isVisible()) { // refused: the operator gives up
                        seen.append("refused");
                        QTest::mouseClick(frame::FrmPassword->btnCancel, Qt::LeftButton);
                        return;
                    }
                } else if (modal == reg::FrmElServ) {
                    seen.append("list");
                    reg::FrmElServ->reject();
                    return;
                }
                if (++*polls < 200)
                    QTimer::singleShot(25, *poll);
                else
                    *poll = nullptr; // ends the cycle of the shared pointer
            };
            QTimer::singleShot(0, *poll);
        };

        answer("sbagliata");
        w.acnServiceList->trigger();
        QCOMPARE(seen, (QStringList{"password:ELSERV", "refused"}));
        QCOMPARE(mod->PasswordSection, QString());

        seen.clear();
        // The right password is the one in the environment when set, otherwise the literal here.
        // It has to agree with what the test database was set up with.
        const QByteArray init = qgetenv("SIRPALO_INIT_PASSWORD");
        answer(init.isEmpty() ? QStringLiteral("sirpalo") : QString::fromUtf8(init));
        w.acnServiceList->trigger();
        QCOMPARE(seen, (QStringList{"password:ELSERV", "list"}));
        QCOMPARE(mod->PasswordSection, QString());

        seen.clear();
        answer("sbagliata");
        w.acnServiceList->trigger();
        QCOMPARE(seen, (QStringList{"password:ELSERV", "refused"}));
        QVERIFY(messages.isEmpty());
        delete reg::FrmElServ;
        delete frame::FrmPassword;
    }

    void threeNewMissions()
    {
        frame::TFrmAuto w;
        // Set while a real service form is in use, and set back to null before the window on the
        // stack is destroyed.
        frame::FrmAuto = &w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        for (int i = 0; i < 3; ++i)
            w.acnNewMission->trigger();
        QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));
        // The home page and three missions make four tabs, and the last one opened is current at
        // index 3.
        QCOMPARE(w.TabControl1->count(), 4);
        QCOMPARE(w.TabControl1->currentIndex(), 3);
        QList<int> numbers;
        for (int i = 1; i <= 3; ++i) {
            // The cast gives null for a widget of another class, so the check below also shows
            // that real service forms sit behind these tabs.
            auto *form = qobject_cast<reg::TfrmServizi *>(w.tabForm(i));
            QVERIFY(form);
            QCOMPARE(w.TabControl1->tabText(i), "Nuova Missione (" + form->getNumeroScheda() + ")");
            numbers.append(form->getNumeroScheda().toInt());
            QCOMPARE(form->isVisible(), i == 3);
        }
        // Each new mission takes the number after the previous one, such as 101, 102 and 103, even
        // though none of them has been closed yet.
        QCOMPARE(numbers[1], numbers[0] + 1);
        QCOMPARE(numbers[2], numbers[1] + 1);
        QVERIFY(!w.tabForm(0)->isVisible());
        // Five is the number of menus the window has on its own, so more than five means some were
        // merged.
        QVERIFY(menuTitles(w.mnuMain).size() > 5); // the service form's menus joined the bar
        w.close();
        QCOMPARE(messages.size(), 1);
        QVERIFY(w.isVisible());
        // Runs from the last tab down, so removing one does not shift the indices still to come.
        // The form pointer is fetched first, as tabForm(i) no longer gives it once the tab is
        // closed.
        for (int i = 3; i >= 1; --i) {
            QWidget *form = w.tabForm(i);
            w.TabControl1->setCurrentIndex(i);
            w.closeCurrentFormTab();
            delete form;
        }
        QCOMPARE(menuTitles(w.mnuMain).size(), 5);
        frame::FrmAuto = nullptr;
    }

    // Once the window is painted, the active staff are read for the first service form; what
    // another workstation changes after that still reaches it: a person added is offered and
    // completed as typed, one put on leave is not offered.
    void staffReadAheadFollowedByTheFirstForm()
    {
        // The staff are replaced with four known people. ZAMPA ASPETTA has aspett set to 1 and is
        // left out, which is why three rows are expected below.
        testdb::adminSql(kDb, "DELETE FROM gestvol; INSERT INTO gestvol (cognome, dimiss, aspett) VALUES "
                              "('ROSSI', 0, 0), ('BIANCHI', 0, 0), ('VERDI', 0, 0), ('ZAMPA ASPETTA', 0, 1);");
        Dataset *staff = mod->qryVolActive;
        {
            frame::TFrmAuto w;
            frame::FrmAuto = &w;
            // Building the window does not open this dataset; it opens some time after the window
            // is shown, hence the retrying check that follows.
            QVERIFY(!staff->isActive());
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            QTRY_VERIFY(staff->isActive());
            QCOMPARE(staff->loadedCount(), 3);

            // A separate connection plays the other workstation. Its changes are made after the
            // three rows were loaded, so the program's copy is out of date when the form opens.
            auto other = testdb::connect(kDb, "ALTRA");
            other->execute("INSERT INTO gestvol (cognome, dimiss, aspett) VALUES ('MORI ELSA', 0, 0)");
            other->execute("UPDATE gestvol SET aspett = 1 WHERE cognome = 'VERDI'");
            w.acnNewMission->trigger();
            auto *form = reg::frmServizi;
            QVERIFY(form);
            // The type must be chosen before the frame is looked up, as the crew list searched for
            // below lives inside that frame.
            testdb::choose(form->TIPO, "118");
            QVERIFY(form->FrameServizio());
            auto *crew = form->FrameServizio()->findChild<QComboBox *>("CS");
            QVERIFY(crew);
            QStringList offered;
            for (int i = 0; i < crew->count(); ++i)
                offered << crew->itemText(i);
            // MORI ELSA has come in and VERDI has gone, although the rows read ahead said
            // otherwise. The names are expected in alphabetical order.
            QCOMPARE(offered, QStringList({"BIANCHI", "MORI ELSA", "ROSSI"}));
            crew->setFocus();
            // Typing small letters must complete to the stored name and write the full name into
            // the field, not just show it in the box.
            QTest::keyClicks(crew, "mori");
            QCOMPARE(crew->currentText(), QString("MORI ELSA"));
            QCOMPARE(form->dmServizio()->TblServizi->value("cs").toString(), QString("MORI ELSA"));
            crew->setFocus();
            // Backspace starts to clear the earlier name and "VERD" is typed next. VERDI is on
            // leave by now, so nothing is selected and the field becomes null.
            QTest::keyClick(crew, Qt::Key_Backspace);
            QTest::keyClicks(crew, "VERD");
            QCOMPARE(crew->currentIndex(), -1);
            QVERIFY(form->dmServizio()->TblServizi->value("cs").isNull());
            QVERIFY2(messages.isEmpty(), qPrintable(messages.value(0).text));

            w.TabControl1->setCurrentIndex(1);
            w.closeCurrentFormTab();
            delete form;
            frame::FrmAuto = nullptr;
        }
        QVERIFY(!staff->isActive());
        // Empties the staff table again, since the database is shared with the tests that run
        // after this one.
        testdb::adminSql(kDb, "DELETE FROM gestvol;");
    }

    void calculatorStartsDetached()
    {
        QTemporaryDir bin;
        const QString marker = bin.filePath("started");
        // A small script with the calculator's name stands in for it and leaves a marker file when
        // run. With PATH reduced to this folder, an installed calculator cannot be started
        // instead.
        QFile script(bin.filePath("galculator"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QString("#!/bin/sh\necho started > '%1'\n").arg(marker).toUtf8());
        // Closing writes out the buffered text, and Linux refuses to execute a file that is still
        // open for writing. The execute permission is then added, as a new file does not have it.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray savedPath = qgetenv("PATH");
        frame::TFrmAuto w;

        qputenv("PATH", bin.path().toUtf8());
        w.acnCalc->trigger();
        // The process starts detached and in its own time, so the marker is waited for instead of
        // being checked at once.
        QTRY_VERIFY(QFile::exists(marker));

        QTemporaryDir empty;
        qputenv("PATH", empty.path().toUtf8()); // none installed: nothing is reported
        w.acnCalc->trigger();
        // PATH belongs to the whole process, so the saved value is put back for the tests that
        // follow.
        qputenv("PATH", savedPath);
        QVERIFY(messages.isEmpty());
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included below;
// without it the program does not link.
QTEST_MAIN(TstMainWindow)
#include "tst_mainwindow.moc"
