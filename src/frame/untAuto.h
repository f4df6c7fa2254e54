#pragma once

#include "platform/TabStrip.h"

#include <QMainWindow>
#include <QPointer>

namespace Ui {
class TFrmAuto;
}
class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QScrollArea;
class QStackedWidget;
class QStatusBar;
class QTimer;
class QToolButton;

namespace frame {

// The main window: the tab strip with the home page and every open service form, the button
// group and main menu, the clock and the status bar.
//
// Tab protocol: tab 0 "Principale" holds the home page; every further tab holds one service form
// (its object), shown in the tab area while its tab is selected. A form that has a child QMenuBar
// with the dynamic property "merge" set to true lends that bar's menus to the main menu bar
// (after its first menu) while the form is the one shown; the form's own bar stays hidden.
//
// Creation opens the shared datasets of ModServ and builds the map menus (a failure is reported
// in the standard error box and the window is created all the same); destruction closes them.
class TFrmAuto : public QMainWindow {
    Q_OBJECT
public:
    explicit TFrmAuto(QWidget *parent = nullptr);
    ~TFrmAuto() override;

    platform::TabStrip *TabControl1 = nullptr; // wraps onto several rows
    QStackedWidget *tabArea = nullptr;

    // Adds a tab with `caption` whose object is `form`, selects it and shows the form.
    int addFormTab(const QString &caption, QWidget *form);
    // The form that is the object of tab `index`.
    QWidget *tabForm(int index) const;
    // The page of the tab area that holds `form` (it scrolls a form larger than the area).
    QScrollArea *pageOf(const QWidget *form) const;
    // Shows the form of the selected tab, hides the one shown before, exchanges their menus.
    void TabControl1Change();
    // Removes the selected tab (a service form's own), selects tab 0 and shows the home page.
    void closeCurrentFormTab();

    // The status bar: panel 0 the association's name, panel 1 the state of the notices download.
    QStatusBar *SB = nullptr;
    QString panelText(int panel) const;
    void setPanelText(int panel, const QString &text);

    QLabel *Label1 = nullptr;
    QLabel *JvClock1 = nullptr;
    QLabel *oggi = nullptr;
    QWidget *ButtonGroup1 = nullptr;
    QMenuBar *mnuMain = nullptr;
    QMenu *TrovaColonnina1 = nullptr;
    QMenu *TrovaOspedale1 = nullptr;

    QAction *acnNewMission = nullptr;
    QAction *acnVolunteerList = nullptr;
    QAction *acnServiceList = nullptr;
    QAction *acnVolunteerMgmt = nullptr;
    QAction *acnMappa = nullptr;
    QAction *acnAssociates = nullptr;
    QAction *acnCalc = nullptr;
    QAction *acnModelli = nullptr;
    QAction *acnDispoMezzi = nullptr;
    QAction *AcnTrovaSede = nullptr;
    QAction *acnSearch = nullptr;
    QAction *AcnMangeDB = nullptr;
    QAction *acnImpostazioni = nullptr;
    QAction *Uscita1 = nullptr;
    QAction *acnNotImplemented1 = nullptr;
    QAction *About1 = nullptr;

    // Fills the submenus of the standby posts and of the hospitals (once, at creation).
    void BuildMapMenus();
    // The submenu items' click handlers: show the post or hospital named by the item.
    void PostMenuClick(QAction *item);
    void HospitalMenuClick(QAction *item);
    // The daily alarm at 00:00:00: the date label shows the new day.
    void JvClock1Alarm();
    // The timer of the daily alarm (armed for the next midnight).
    QTimer *alarmTimer() const { return alarm_; }
    // The close guard: false (after the error message) while service tabs are open.
    bool FormCloseQuery();

protected:
    bool event(QEvent *e) override;
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void armAlarm();
    void fitPanels();
    void tickClock();
    void showMapPlace(QAction *item, const QString &table, const QString &keyColumn);
    // The password prompt of a section; true when the operator's password was accepted.
    bool passwordAccepted(const QString &section);

    void acnNewMissionExecute();
    void acnVolunteerListExecute();
    void acnServiceListExecute();
    void acnVolunteerMgmtExecute();
    void acnMappaExecute();
    void acnAssociatesExecute();
    void acnCalcExecute();
    void acnModelliExecute();
    void acnDisponibMezziExecute();
    void AcnTrovaSedeExecute();
    void acnSearchExecute();
    void AcnMangeDBExecute();
    void acnImpostazioniExecute();
    void Uscita1Click();
    void acnNotImplemented1Click();
    void About1Click();

    void mergeMenusOf(QWidget *form);
    Ui::TFrmAuto *ui;
    QList<QPointer<QWidget>> tabForms_;
    QPointer<QWidget> shown_;
    QList<QAction *> merged_;
    QList<QLabel *> panels_;
    QTimer *clock_ = nullptr;
    QTimer *alarm_ = nullptr;
    bool shownOnce_ = false;
    bool paintedOnce_ = false;
};

extern TFrmAuto *FrmAuto;

} // namespace frame
