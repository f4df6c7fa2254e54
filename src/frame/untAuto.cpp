/*
 * Builds the main window and runs what the operator starts from it: modal dialogs, the map window
 * and the service forms held as tabs. The constructor wires actions and timers before FormCreate
 * opens the shared datasets, so ModServ must exist first. The first show adds the home page as tab
 * 0, and the first paint queues work to be done ahead. Forms enter through addFormTab, which keeps
 * the tab strip, tabForms_ and the stacked pages in step; TabControl1Change then shows the
 * selected form and exchanges the menus, and closeCurrentFormTab undoes the entry.
 */
#include "frame/untAuto.h"

#include "frame/UntAbout.h"
#include "frame/UntCommon.h"
#include "frame/UntDBDump.h"
#include "frame/UntFind.h"
#include "frame/UntImpostazioni.h"
#include "frame/UntMain.h"
#include "frame/UntPassword.h"
#include "frame/UntStrade.h"
#include "frame/Startup.h"
#include "frame/untChangePassword.h"
#include "frame/dmMod.h"
#include "platform/Dialogs.h"
#include "platform/Launcher.h"
#include "platform/TabStrip.h"
#include "register/UntElServ.h"
#include "register/UntServizi.h"
#include "registries/UntGestionePersonale.h"
#include "registries/UntModelli.h"
#include "registries/UntSoci.h"
#include "registries/untRicercaPersonale.h"
#include "registries/untDispoMezzi.h"
#include "ui_untAuto.h"

#include <memory>

#include <QCloseEvent>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

namespace frame {

TFrmAuto *FrmAuto = nullptr;

using namespace platform;

namespace {

QString today() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

// The pictures of the actions, in the order of the image list.
QIcon actionPicture(const QStyle *style, int index)
{
    // The index is a position in this table and must lie between 0 and 9: acnMappa, given 9, gets
    // SP_DirLinkIcon. A picture inserted in the middle shifts the numbers the constructor pairs
    // with its actions.
    static const QStyle::StandardPixmap pictures[] = {
        QStyle::SP_FileIcon,          QStyle::SP_FileDialogListView,   QStyle::SP_FileDialogContentsView,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_DirHomeIcon,     QStyle::SP_DirIcon,
        QStyle::SP_ComputerIcon,      QStyle::SP_DriveHDIcon,          QStyle::SP_FileDialogNewFolder,
        QStyle::SP_DirLinkIcon,
    };
    return style->standardIcon(pictures[index]);
}

} // namespace

TFrmAuto::TFrmAuto(QWidget *parent) : QMainWindow(parent), ui(new Ui::TFrmAuto)
{
    startupTrace("auto: begin");
    ui->setupUi(this);
    startupTrace("auto: setupUi");
    // These members are second pointers to widgets and actions that belong to the window's object
    // tree. Deleting ui frees only the structure of pointers, not the widgets.
    TabControl1 = ui->TabControl1;
    tabArea = ui->tabArea;
    SB = ui->SB;
    Label1 = ui->Label1;
    JvClock1 = ui->JvClock1;
    oggi = ui->oggi;
    ButtonGroup1 = ui->ButtonGroup1;
    mnuMain = ui->mnuMain;
    TrovaColonnina1 = ui->TrovaColonnina1;
    TrovaOspedale1 = ui->TrovaOspedale1;
    acnNewMission = ui->acnNewMission;
    acnVolunteerList = ui->acnVolunteerList;
    acnServiceList = ui->acnServiceList;
    acnVolunteerMgmt = ui->acnVolunteerMgmt;
    acnMappa = ui->acnMappa;
    acnAssociates = ui->acnAssociates;
    acnCalc = ui->acnCalc;
    acnModelli = ui->acnModelli;
    acnDispoMezzi = ui->acnDispoMezzi;
    AcnTrovaSede = ui->AcnTrovaSede;
    acnSearch = ui->acnSearch;
    AcnMangeDB = ui->AcnMangeDB;
    acnImpostazioni = ui->acnImpostazioni;
    Uscita1 = ui->Uscita1;
    acnNotImplemented1 = ui->acnNotImplemented1;
    About1 = ui->About1;

    const std::pair<QAction *, int> pictures[] = {
        {acnNewMission, 0}, {acnVolunteerList, 1}, {acnServiceList, 3}, {acnVolunteerMgmt, 4}, {acnMappa, 9},
        {acnAssociates, 5}, {acnCalc, 6},          {acnModelli, 8},     {acnDispoMezzi, 7},    {acnSearch, 2},
    };
    for (const auto &[action, index] : pictures)
        action->setIcon(actionPicture(style(), index));
    ui->Ricerche2->setIcon(acnSearch->icon());

    // The button group: one full-width button per action, in the order of the File menu.
    for (QAction *a : {acnNewMission, acnVolunteerList, acnServiceList, acnVolunteerMgmt, acnMappa, acnAssociates,
                       acnCalc, acnModelli, acnDispoMezzi}) {
        auto *b = new QToolButton(ButtonGroup1);
        b->setObjectName(QStringLiteral("btn_") + a->objectName());
        // The default action gives the button its text, icon and enabled state, and a click
        // triggers it, so the button needs no handler of its own.
        b->setDefaultAction(a);
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(28, 28));
        b->setAutoRaise(true);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setFixedHeight(32);
        ButtonGroup1->layout()->addWidget(b);
    }

    // Status bar: the association's name, then the notices download.
    for (int width : {800, 50}) {
        auto *panel = new QLabel(SB);
        // The size is read before the append, so the panels are named SBPanel0 and SBPanel1,
        // matching the numbers panelText and setPanelText take.
        panel->setObjectName(QStringLiteral("SBPanel%1").arg(panels_.size()));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(width);
        // Stretch 0 leaves the first panel at the width fitPanels gives it; stretch 1 lets the
        // second take what remains.
        SB->addWidget(panel, panels_.isEmpty() ? 0 : 1);
        panels_.append(panel);
    }
    setPanelText(1, QStringLiteral("Headline: Not update"));

    // Any change of tab by the operator (click, wheel, keys); the program's own changes block it.
    connect(TabControl1, &TabStrip::currentChanged, this, [this] { guard([this] { TabControl1Change(); }); });

    onTriggered(acnNewMission, [this] { acnNewMissionExecute(); });
    onTriggered(acnVolunteerList, [this] { acnVolunteerListExecute(); });
    onTriggered(acnServiceList, [this] { acnServiceListExecute(); });
    onTriggered(acnVolunteerMgmt, [this] { acnVolunteerMgmtExecute(); });
    onTriggered(acnMappa, [this] { acnMappaExecute(); });
    onTriggered(acnAssociates, [this] { acnAssociatesExecute(); });
    onTriggered(acnCalc, [this] { acnCalcExecute(); });
    onTriggered(acnModelli, [this] { acnModelliExecute(); });
    onTriggered(acnDispoMezzi, [this] { acnDisponibMezziExecute(); });
    onTriggered(AcnTrovaSede, [this] { AcnTrovaSedeExecute(); });
    onTriggered(acnSearch, [this] { acnSearchExecute(); });
    // The second search entry goes through acnSearch rather than having a handler, so both run the
    // same code.
    connect(ui->Ricerche2, &QAction::triggered, acnSearch, &QAction::trigger);
    onTriggered(AcnMangeDB, [this] { AcnMangeDBExecute(); });
    onTriggered(acnImpostazioni, [this] { acnImpostazioniExecute(); });
    onTriggered(Uscita1, [this] { Uscita1Click(); });
    onTriggered(acnNotImplemented1, [this] { acnNotImplemented1Click(); });
    onTriggered(About1, [this] { About1Click(); });

    // The clock, and its daily alarm at midnight that moves the date label on.
    clock_ = new QTimer(this);
    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, [this] { tickClock(); });
    clock_->start();
    // Called once directly, as the timer's first tick comes only after a second.
    tickClock();
    alarm_ = new QTimer(this);
    // Single shot, because the wait differs each time; the handler arms it again.
    alarm_->setSingleShot(true);
    // Qt's default coarse timer may be off by about 5% of its interval, which on a wait of 24
    // hours is 72 minutes.
    alarm_->setTimerType(Qt::PreciseTimer);
    connect(alarm_, &QTimer::timeout, this, [this] {
        JvClock1Alarm();
        armAlarm();
    });
    armAlarm();

    // Left until last because FormCreate writes to the status panels and fills the map menus set
    // up above. The guard lets construction finish when it fails.
    guard([this] { FormCreate(); });
}

TFrmAuto::~TFrmAuto()
{
    FormDestroy();
    // Cleared only when it points to this window, so destroying another instance leaves the
    // registered one in place.
    if (FrmAuto == this)
        FrmAuto = nullptr;
    delete ui;
}

// The steps run in order, and an exception in one skips those after it: if the datasets fail to
// open, the map menus stay unfilled and the title is left without the association's name.
void TFrmAuto::FormCreate()
{
    startupTrace("auto: ui");
    ModServ->OpenDatasets();
    startupTrace("auto: datasets");
    BuildMapMenus();
    QString name;
    ReadIniString(QStringLiteral("OPTIONS"), QStringLiteral("NOME ASSOCIAZIONE"), name);
    if (!name.isEmpty())
        setWindowTitle(windowTitle() + QStringLiteral(" - ") + name);
    setPanelText(0, name);
}

// Creates tab 0, on which the rest relies: closeCurrentFormTab refuses to remove it, and
// FormCloseQuery takes a count of 1 to mean that no service form is open.
void TFrmAuto::FormShow()
{
    QWidget *home = FrmMain;
    if (!home) {
        // The home page is not part of this build: an empty page holds tab 0.
        home = new QWidget;
        home->setObjectName(QStringLiteral("FrmMainPlaceholder"));
    }
    addFormTab(QStringLiteral("Principale"), home);
    oggi->setText(today());
}

void TFrmAuto::FormDestroy()
{
    // The buttons must not reach their actions while the window goes.
    const auto buttons = ButtonGroup1->findChildren<QToolButton *>();
    qDeleteAll(buttons);
    delete FrmStrade;
    // Guarded because an exception leaving a destructor would end the program.
    if (ModServ)
        guard([] { ModServ->CloseDatasets(); });
}

bool TFrmAuto::event(QEvent *e)
{
    // Once the window is on the screen, what the first forms would wait for is made ready while the
    // operator still looks at the home page: the active staff for the first service form
    // (thousands of people), the pictures of the registries' commands, and a members' registry
    // laid out and painted off the screen (the registries' frame, tabs and grids done once).
    if (e->type() == QEvent::Paint && !paintedOnce_) {
        // Set before anything is queued, so later paints do not queue the work again.
        paintedOnce_ = true;
        // A zero timer runs from the event loop, after this paint has been handled, and separate
        // timers let other events in between the jobs. With the window as context, a job still
        // waiting is dropped if the window is destroyed.
        QTimer::singleShot(0, this, [] {
            if (ModServ)
                ModServ->ReadActiveStaffAhead();
        });
        QTimer::singleShot(0, this, [this] { registries::RegistryForm::drawPicturesAhead(style()); });
        QTimer::singleShot(0, this, [this] {
            guard([this] { registries::RegistryForm::rehearse(std::make_unique<registries::TFrmSoci>(this)); });
        });
    }
    return QMainWindow::event(e);
}

void TFrmAuto::showEvent(QShowEvent *e)
{
    QMainWindow::showEvent(e);
    if (!shownOnce_) {
        // Show events come again whenever the window is hidden and shown; without the flag each
        // would add another "Principale" tab.
        shownOnce_ = true;
        guard([this] { FormShow(); });
    }
}

bool TFrmAuto::FormCloseQuery()
{
    // With the home page alone the count is 1 and closing is allowed; one open mission makes it 2
    // and closing is refused.
    if (TabControl1->count() > 1) {
        messageDlg(QStringLiteral("Impossibile chiudere il programma quando ci sono delle missioni attive"),
                   MsgKind::Error, mbCancel);
        return false;
    }
    return true;
}

void TFrmAuto::closeEvent(QCloseEvent *e)
{
    // Starts as a refusal, so a close query that ends in an exception leaves the window open.
    bool allow = false;
    guard([&] { allow = FormCloseQuery(); });
    if (allow) {
        e->accept();
        // Closing the main window ends the program, also while the map window is open.
        QCoreApplication::quit();
    } else {
        e->ignore();
    }
}

QString TFrmAuto::panelText(int panel) const
{
    return panel >= 0 && panel < panels_.size() ? panels_[panel]->text() : QString();
}

void TFrmAuto::setPanelText(int panel, const QString &text)
{
    if (panel >= 0 && panel < panels_.size())
        panels_[panel]->setText(text);
    // A new text changes the width its panel needs, so the widths are worked out again.
    fitPanels();
}

void TFrmAuto::fitPanels()
{
    if (panels_.size() < 2)
        return;
    // Panel 0 is 800 pixels wide, less where the notices' state would not fit beside it, but
    // never narrower than the association's name.
    auto needed = [](const QLabel *l) { return l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->frameWidth() + 8; };
    // With a bar 1000 wide, a second panel needing 150 and a spacing of 6, room is 1000 - 150 - 18
    // - 8 = 824, and panel 0 gets 800. With a bar 700 wide room is 524, and panel 0 gets 524
    // unless the name needs more.
    const int room = SB->width() - needed(panels_[1]) - 3 * (SB->layout() ? SB->layout()->spacing() : 6) - 8;
    panels_[0]->setFixedWidth(std::max(needed(panels_[0]), std::min(800, room)));
}

void TFrmAuto::resizeEvent(QResizeEvent *e)
{
    QMainWindow::resizeEvent(e);
    fitPanels();
}

void TFrmAuto::tickClock() { JvClock1->setText(QTime::currentTime().toString(QStringLiteral("hh:mm:ss"))); }

void TFrmAuto::armAlarm()
{
    // At 23:59:58.500 the wait is 1500 ms. At midnight exactly the date is already the new one, so
    // the target is the following midnight. The difference is between real instants, so a day on
    // which the clocks change is measured at its true length. The floor of 1 keeps the interval
    // positive.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime midnight(now.date().addDays(1), QTime(0, 0));
    // A timer that fires a little early re-arms for the few milliseconds left.
    alarm_->start(std::max<qint64>(1, now.msecsTo(midnight)));
}

void TFrmAuto::JvClock1Alarm() { oggi->setText(today()); }

void TFrmAuto::BuildMapMenus()
{
    // The flag that comes with the clicked item chooses the handler, and with it the table
    // searched: true for hospitals, false for standby posts.
    FillMapMenus(TrovaColonnina1, TrovaOspedale1,
                 [this](QAction *item, bool hospital) { hospital ? HospitalMenuClick(item) : PostMenuClick(item); });
}

void TFrmAuto::showMapPlace(QAction *item, const QString &table, const QString &keyColumn)
{
    // The item's data is taken as it stands. The text is only the fallback, and there the & that
    // marks the shortcut letter is removed: "&Nord" is looked up as "Nord". The removal works on a
    // copy, so the menu keeps its label.
    const QString name = item->data().isValid() ? item->data().toString() : item->text().remove(u'&');
    const Coordinates c = GetCoordinates(table, keyColumn, name);
    // Checked before the map window is created, so a place lacking either coordinate opens
    // nothing.
    if (c.latitude.isEmpty() || c.longitude.isEmpty()) {
        messageDlg(QStringLiteral("Coordinate non valide, impossibile continuare"), MsgKind::Warning, mbOK);
        return;
    }
    // The map window is made on first use and then shared by this method, acnMappaExecute and
    // AcnTrovaSedeExecute.
    if (!FrmStrade)
        FrmStrade = CreateFrmStrade();
    FrmStrade->IndividuaCoordinate(c.latitude, c.longitude);
    FrmStrade->show();
}

void TFrmAuto::PostMenuClick(QAction *item)
{
    showMapPlace(item, QStringLiteral("colonnine"), QStringLiteral("colonnina"));
}

void TFrmAuto::HospitalMenuClick(QAction *item)
{
    showMapPlace(item, QStringLiteral("ospedali"), QStringLiteral("ospedale"));
}

// Sets the section for the duration of the prompt only. With no password dialog the answer is a
// refusal.
bool TFrmAuto::passwordAccepted(const QString &section)
{
    if (!FrmPassword)
        return false;
    ModServ->PasswordSection = section;
    struct Reset {
        ~Reset() { ModServ->PasswordSection.clear(); } // in every case, also after a failure
    } reset;
    const bool accepted = FrmPassword->exec() == QDialog::Accepted;
    // Both conditions count: a cancelled prompt is refused even if PasswordOk is true. Reset
    // clears the section after this result has been worked out.
    return accepted && ModServ->PasswordOk;
}

void TFrmAuto::acnNewMissionExecute()
{
    // Emptied first, so that if the constructor throws, the pointer does not go on naming an
    // earlier form.
    reg::frmServizi = nullptr;
    try {
        reg::frmServizi = new reg::TfrmServizi(this);
        auto *form = reg::frmServizi;
        addFormTab(QStringLiteral("Nuova Missione (") + form->getNumeroScheda() + u')', form);
    } catch (...) {
        // The service form has told the operator why it could not start; the window adds nothing.
    }
}

void TFrmAuto::acnVolunteerListExecute()
{
    std::unique_ptr<registries::TFrmVolontari> form(new registries::TFrmVolontari(this));
    registries::FrmVolontari = form.get();
    form->exec();
}

void TFrmAuto::acnServiceListExecute()
{
    // The form is tested first, so no password is asked for when there is nothing to open.
    if (reg::FrmElServ && passwordAccepted(QStringLiteral("ELSERV")))
        reg::FrmElServ->exec();
}

void TFrmAuto::acnVolunteerMgmtExecute()
{
    if (registries::FrmInsertVol && passwordAccepted(QStringLiteral("GESTVOL")))
        registries::FrmInsertVol->exec();
}

void TFrmAuto::acnMappaExecute()
{
    if (!FrmStrade)
        FrmStrade = CreateFrmStrade();
    FrmStrade->show();
}

void TFrmAuto::acnAssociatesExecute()
{
    const std::unique_ptr<registries::TFrmSoci> form = registries::TFrmSoci::opening(this);
    form->exec();
}

void TFrmAuto::acnCalcExecute()
{
    startCalculator(); // a calculator that does not start is not reported
}

void TFrmAuto::acnModelliExecute()
{
    if (registries::FrmModelli)
        registries::FrmModelli->exec();
}

void TFrmAuto::acnDisponibMezziExecute()
{
    if (!registries::frmDispoMezzi)
        return;
    registries::frmDispoMezzi->exec();
    if (FrmMain)
        FrmMain->RefreshQuery(); // the vehicles in service as the dialog left them
}

void TFrmAuto::AcnTrovaSedeExecute()
{
    if (!FrmStrade)
        FrmStrade = CreateFrmStrade();
    // Runs the map window's own action, so the search started here and the one started there share
    // their code.
    FrmStrade->acnTrovaSede->trigger();
    FrmStrade->show();
}

void TFrmAuto::acnSearchExecute()
{
    // QryFind is shared scratch space; closing it keeps an earlier result from still being open
    // when the search dialog starts.
    ModServ->QryFind->close();
    if (FrmFind)
        FrmFind->exec();
}

void TFrmAuto::AcnMangeDBExecute()
{
    // Made for each use and deleted on leaving, also by an exception. Deleting it detaches it from
    // its parent window, so it is not freed twice.
    const std::unique_ptr<TFrmDBDump> dlg(new TFrmDBDump(this));
    dlg->exec();
}

void TFrmAuto::acnImpostazioniExecute()
{
    const std::unique_ptr<TfrmImpostazioni> dlg(new TfrmImpostazioni(this));
    dlg->exec();
}

// Goes through closeEvent, so the refusal while missions are open applies here too.
void TFrmAuto::Uscita1Click() { close(); }

// Despite its name, this opens the dialog for changing the password.
void TFrmAuto::acnNotImplemented1Click()
{
    if (FrmChangePassword)
        FrmChangePassword->exec();
}

void TFrmAuto::About1Click()
{
    if (frmAbout)
        frmAbout->exec();
}

int TFrmAuto::addFormTab(const QString &caption, QWidget *form)
{
    const int index = TabControl1->addTab(caption);
    // Inserted at the index the strip returned, because tabForm finds a form by its tab's number;
    // the two lists must keep the same order.
    tabForms_.insert(index, form);
    if (!pageOf(form)) {
        // A form larger than the tab area scrolls rather than being squeezed below the size its
        // values need (a small screen, several rows of tabs).
        auto *page = new QScrollArea(tabArea);
        page->setFrameShape(QFrame::NoFrame);
        page->setWidgetResizable(true);
        page->setFocusPolicy(Qt::NoFocus); // no Tab stop of its own between the form's fields
        // The scroll area becomes the form's parent here and would delete the form along with
        // itself; closeCurrentFormTab takes the form out first for that reason.
        page->setWidget(form);
        tabArea->addWidget(page);
    }
    {
        const QSignalBlocker block(TabControl1); // selecting from the program runs no change handler
        TabControl1->setCurrentIndex(index);
    }
    // Called by hand because the blocked signal did not run it.
    TabControl1Change();
    return index;
}

// The entries are guarded pointers, so a form already deleted gives null, as an index out of range
// does.
QWidget *TFrmAuto::tabForm(int index) const { return index >= 0 && index < tabForms_.size() ? tabForms_[index] : nullptr; }

QScrollArea *TFrmAuto::pageOf(const QWidget *form) const
{
    // A null form ends the loop at once, so callers may pass on what tabForm returned without
    // testing it.
    for (int i = 0; form && i < tabArea->count(); ++i)
        if (auto *page = qobject_cast<QScrollArea *>(tabArea->widget(i)); page && page->widget() == form)
            return page;
    return nullptr;
}

void TFrmAuto::TabControl1Change()
{
    QWidget *form = tabForm(TabControl1->currentIndex());
    QScrollArea *page = pageOf(form);
    // A tab without a living form leaves the page and the menus as they were.
    if (!page)
        return;
    tabArea->setCurrentWidget(page);
    form->show();
    mergeMenusOf(form);
    shown_ = form;
}

void TFrmAuto::closeCurrentFormTab()
{
    const int index = TabControl1->currentIndex();
    // Covers tab 0, which stays for the life of the window, and -1, when no tab is selected.
    if (index <= 0)
        return;
    QWidget *form = tabForm(index);
    // The entry goes from this list and from the strip while signals are blocked, so no handler
    // sees them out of step. Removing tab 2 of four moves tab 3 to 2 in both.
    tabForms_.removeAt(index);
    {
        const QSignalBlocker block(TabControl1);
        TabControl1->removeTab(index);
        TabControl1->setCurrentIndex(0);
    }
    if (QScrollArea *page = pageOf(form)) {
        tabArea->removeWidget(page);
        // The form stays the main window's (its owner) until it is released.
        page->takeWidget();
        form->hide();
        // takeWidget leaves the form without a parent; this puts it back under the window, which
        // deletes it at the latest when it is itself destroyed.
        form->setParent(this);
        // Deleted later from the event loop, so calls still running through the page can return
        // first.
        page->deleteLater();
    }
    // Takes the closed form's menus off the main bar while the form still exists: merged_ holds
    // plain pointers to actions that are not the window's own.
    TabControl1Change();
}

void TFrmAuto::mergeMenusOf(QWidget *form)
{
    // Removing an action from the bar does not delete it; it remains in the form's bar, ready for
    // the next time the form is shown.
    for (QAction *a : merged_)
        menuBar()->removeAction(a);
    merged_.clear();
    const auto bars = form->findChildren<QMenuBar *>();
    for (QMenuBar *bar : bars) {
        // A bar without the property yields an invalid value, which reads as false, so it stays
        // untouched in its form.
        if (!bar->property("merge").toBool())
            continue;
        bar->hide();
        const QList<QAction *> mine = menuBar()->actions();
        // Inserting before the second entry keeps the lent menus in order: File, Help with lent A,
        // B becomes File, A, B, Help. When the main bar has a single menu, null makes insertAction
        // append.
        QAction *before = mine.size() > 1 ? mine[1] : nullptr;
        for (QAction *a : bar->actions()) {
            menuBar()->insertAction(before, a);
            merged_.append(a);
        }
    }
}

} // namespace frame
