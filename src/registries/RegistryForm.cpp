#include "registries/RegistryForm.h"

#include "ui_RegistryForm.h"

#include <QIcon>

#include "frame/UntCommon.h"
#include "frame/UntException.h"
#include "frame/dmMod.h"
#include "platform/Binder.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/PendingEdits.h"
#include "platform/WindowedGrid.h"
#include "platform/WindowedModel.h"

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>

#include <algorithm>

namespace registries {

namespace {
// The commands' pictures: Uscita, Nuovo, Modifica, Elimina, Annulla, Salva, the search.
constexpr QStyle::StandardPixmap kPictures[] = {
    QStyle::SP_DialogCloseButton,  QStyle::SP_FileIcon,         QStyle::SP_FileDialogDetailedView,
    QStyle::SP_TrashIcon,          QStyle::SP_DialogCancelButton, QStyle::SP_DialogSaveButton,
    QStyle::SP_FileDialogContentsView};
} // namespace

using namespace platform;

RegistryForm::RegistryForm(Table *table, const QString &dataSourceName, UpdateMode keyMode, QWidget *parent)
    : QDialog(parent), ui(new Ui::RegistryForm), table_(table)
{
    ui->setupUi(this);
    sbNew = ui->sbNew;
    sbEdit = ui->sbEdit;
    sbDel = ui->sbDel;
    sbundo = ui->sbundo;
    sbsave = ui->sbsave;
    sbExit = ui->sbExit;
    tot = ui->tot;
    // Room for a registry of a million rows: the count is set as the window is shown, and the
    // label must not wait for a later layout pass to be read whole.
    tot->setMinimumWidth(tot->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    edSearch = ui->edSearch;
    lblPending = new QLabel(this);
    lblPending->setObjectName(QStringLiteral("lblPending"));
    lblPending->setWordWrap(true);
    lblPending->setStyleSheet(QStringLiteral("color: #b22222; font-weight: bold;"));
    lblPending->hide();
    ui->titleBlock->addWidget(lblPending);
    PAGESOCI = ui->PAGESOCI;
    TabSoci = ui->TabSoci;
    tablista = ui->tablista;
    DBGrid1 = ui->DBGrid1;

    // Each button carries an action, so that a registry may name, caption or share its commands.
    auto command = [this](QToolButton *button, const char *name, const QString &caption, QStyle::StandardPixmap pic) {
        auto *a = new QAction(style()->standardIcon(pic), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        button->setDefaultAction(a);
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setIconSize(QSize(32, 32));
        button->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Modifica")) + 24);
        return a;
    };
    acnClose = command(sbExit, "acnClose", QStringLiteral("&Uscita"), kPictures[0]);
    acnNew = command(sbNew, "acnNew", QStringLiteral("Nuovo"), kPictures[1]);
    acnModify = command(sbEdit, "acnModify", QStringLiteral("Modifica"), kPictures[2]);
    acnDelete = command(sbDel, "acnDelete", QStringLiteral("Elimina"), kPictures[3]);
    acnUndo = command(sbundo, "acnUndo", QStringLiteral("Annulla"), kPictures[4]);
    acnSave = command(sbsave, "acnSave", QStringLiteral("Salva"), kPictures[5]);
    acnSearch = new QAction(style()->standardIcon(kPictures[6]), QString(), this);
    acnSearch->setObjectName(QStringLiteral("acnSearch"));
    ui->btnSearch->setDefaultAction(acnSearch);
    ui->btnSearch->setAutoRaise(true);
    // After each command the toolbar shows the state it left, also when it failed part-way.
    auto followed = [this](void (RegistryForm::*run)()) {
        return [this, run] {
            struct Follow {
                RegistryForm *form;
                ~Follow() { form->stateChange(); }
            } follow{this};
            (this->*run)();
        };
    };
    onTriggered(acnNew, followed(&RegistryForm::newRecord));
    onTriggered(acnModify, followed(&RegistryForm::modifyRecord));
    onTriggered(acnDelete, followed(&RegistryForm::deleteRecord));
    onTriggered(acnUndo, followed(&RegistryForm::undoChanges));
    onTriggered(acnSave, followed(&RegistryForm::saveChanges));
    onTriggered(acnClose, [this] { exitForm(); });
    onTriggered(acnSearch, [this] { search(); });

    edSearch->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('W')) * 20);
    edSearch->installEventFilter(this);

    setUpGrid();
    connect(PAGESOCI, &QTabWidget::currentChanged, this, [this](int index) {
        if (index != PAGESOCI->indexOf(TabSoci))
            guard([this] { detailsPageLeft(); });
    });

    if (table_)
        table_->setUpdateMode(keyMode);
    source_ = new DataSource(dataSourceName, table_, this);
    if (table_) {
        connect(table_, &Dataset::stateChanged, this, [this] { stateChange(); });
        connect(table_, &Dataset::rowsReset, this, [this] { stateChange(); });
        // Modifica is on for a row whose change waits, off for the others.
        connect(table_, &Dataset::currentChanged, this, [this] { stateChange(); });
    }
    guard([this] { stateChange(); });
}

RegistryForm::~RegistryForm() { delete ui; }

void RegistryForm::setUpGrid()
{
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    DBGrid1->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    DBGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    DBGrid1->installEventFilter(this);
    DBGrid1->viewport()->installEventFilter(this); // a double-click counts also where there is no row
}

void RegistryForm::useWindowedGrid()
{
    auto *grid = new WindowedGrid(DBGrid1->parentWidget());
    grid->setObjectName(QStringLiteral("DBGrid1"));
    delete DBGrid1->parentWidget()->layout()->replaceWidget(DBGrid1, grid);
    delete DBGrid1;
    DBGrid1 = ui->DBGrid1 = grid;
    setUpGrid();
}

void RegistryForm::setListModel(WindowedModel *list)
{
    connect(list, &WindowedModel::rowGone, this, [this, list](const QVariantList &values) {
        RefusedChange gone;
        gone.dataset = list->table();
        gone.values = values;
        messageDlg(QStringLiteral("Un'altra postazione ha eliminato %1: l'elenco è stato letto di nuovo.").arg(rowName(gone)),
                   MsgKind::Warning, mbOK);
    });
}

void RegistryForm::setCaptions(const QString &windowTitle, const QString &registryName, const QString &searchLabel)
{
    setWindowTitle(windowTitle);
    ui->Label2->setText(registryName);
    ui->lblSearch->setText(searchLabel);
}

void RegistryForm::setDetails(QWidget *details, const QList<QWidget *> &containers, QWidget *firstEdit)
{
    details_ = details;
    firstEdit_ = firstEdit;
    containers_.clear();
    for (QWidget *c : containers)
        containers_ << c;
    // Browsing shows the details disabled: their values keep the normal text colour, so that they
    // read as plainly as in an edit, while the greyed fields still tell that nothing can be typed.
    QPalette pal = details->palette();
    for (QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, pal.color(QPalette::Active, role));
    details->setPalette(pal);
    ui->detailsLayout->addWidget(details, 1);
    if (frame::ModServ)
        Binder::bind(details, frame::ModServ);
    Binder::bind(details, this);
    DisableDetails();
}

void RegistryForm::fitEditsToColumns(QWidget *details)
{
    const QFontMetrics fm = fontMetrics();
    for (QLineEdit *e : details->findChildren<QLineEdit *>()) {
        const bool masked = !e->property("editMask").toString().isEmpty();
        const int chars = masked ? 10 : std::clamp(e->maxLength() == 32767 ? 10 : e->maxLength(), 8, 40);
        e->setMinimumWidth(fm.horizontalAdvance(QString(chars, masked ? QLatin1Char('0') : QLatin1Char('N'))) + 14);
    }
}

void RegistryForm::followCurrentRow(const std::function<void()> &show)
{
    if (!table_)
        return;
    connect(table_, &Dataset::currentChanged, this, show);
    connect(table_, &Dataset::rowsReset, this, show);
    connect(table_, &Dataset::stateChanged, this, show);
    show();
}

QHBoxLayout *RegistryForm::searchLine() const { return ui->searchLine; }
QLabel *RegistryForm::searchLabel() const { return ui->lblSearch; }

// ---------------------------------------------------------------- state

void RegistryForm::stateChange()
{
    const bool editing = table_ && table_->isEditing();
    // Changes waiting in the cache, and those of a save whose answer was lost, wait for Salva
    // (which finds out what the server stored) or for Annulla.
    const bool waiting = changesWaiting();
    const bool pending = editing || waiting || outcomeUnknown();
    acnNew->setEnabled(!editing && !waiting);
    acnClose->setEnabled(!editing);
    acnUndo->setEnabled(pending);
    acnSave->setEnabled(pending);
    // The count may need the server: with the link down the rows in hand tell whether there are any.
    // A hidden form counts nothing: its showing counts the rows afresh.
    int count = -1;
    try {
        count = table_ && table_->isActive() && isVisible() ? table_->recordCount() : 0;
    } catch (const DbError &) {
    }
    const bool rows = count > 0 || (count < 0 && table_->loadedCount() > 0);
    // While changes wait, only their own row may be edited again.
    acnModify->setEnabled(!editing && rows && (!waiting || currentRowWaits()));
    acnDelete->setEnabled(!editing && rows && !waiting);
    if (count >= 0)
        tot->setText(QString::number(count));
    showWaiting();
}

bool RegistryForm::changesWaiting() const
{
    for (const Dataset *ds : cachedDatasets())
        if (ds && ds->isActive() && ds->updatesPending())
            return true;
    return false;
}

bool RegistryForm::currentRowWaits() const
{
    return table_ && table_->isActive() && table_->currentIndex() >= 0
           && table_->loadedStatus(table_->currentIndex()) != RowStatus::Unmodified;
}

void RegistryForm::showWaiting()
{
    QStringList names;
    for (Dataset *ds : cachedDatasets()) {
        if (!ds || !ds->isActive())
            continue;
        for (const RowPtr &row : ds->pendingRows()) {
            RefusedChange c;
            c.dataset = ds;
            c.values = row->status == RowStatus::Deleted ? row->orig : row->values;
            const QString name = rowName(c);
            if (!names.contains(name))
                names << name;
        }
    }
    lblPending->setVisible(!names.isEmpty());
    if (!names.isEmpty())
        lblPending->setText(QStringLiteral("Modifiche non ancora registrate: %1.\n"
                                           "Salva per registrarle, Annulla per scartarle.")
                                .arg(names.join(QStringLiteral(", "))));
}

bool RegistryForm::outcomeUnknown() const { return table_ && table_->outcomeUnknown(); }

void RegistryForm::EnableDetails()
{
    for (const auto &c : containers_)
        if (c)
            c->setEnabled(true);
}

void RegistryForm::DisableDetails()
{
    for (const auto &c : containers_)
        if (c)
            c->setEnabled(false);
}

void RegistryForm::showDetailsPage()
{
    PAGESOCI->setCurrentWidget(TabSoci);
    if (details_) {
        if (auto *inner = qobject_cast<QTabWidget *>(details_.data()))
            inner->setCurrentIndex(0);
        else if (auto *nested = details_->findChild<QTabWidget *>())
            nested->setCurrentIndex(0);
    }
}

// ---------------------------------------------------------------- commands

void RegistryForm::newRecord()
{
    EnableDetails();
    showDetailsPage();
    if (appendNew_)
        table_->append();
    else
        table_->insert();
    fillDefaults();
    if (firstEdit_)
        firstEdit_->setFocus();
}

void RegistryForm::readCurrentAgain()
{
    RefusedChange shown;
    shown.dataset = table_;
    if (const RowPtr row = table_->loadedRow(table_->currentIndex()))
        shown.values = row->values;
    Table::ReadAgain found = Table::ReadAgain::Same;
    try {
        found = table_->readCurrentAgain();
    } catch (const ConnectionLostError &) {
        return; // the edit starts from what is shown; Salva finds out what changed meanwhile
    }
    if (found != Table::ReadAgain::Gone)
        return;
    shownRowGone();
    messageDlg(QStringLiteral("Un'altra postazione ha eliminato %1, che non si può quindi modificare.").arg(rowName(shown)),
               MsgKind::Warning, mbOK);
    abortSilently();
}

void RegistryForm::modifyRecord()
{
    readCurrentAgain();
    EnableDetails();
    showDetailsPage();
    table_->edit();
    if (firstEdit_)
        firstEdit_->setFocus();
}

void RegistryForm::undoChanges()
{
    if (!frame::AskConfirmation(QStringLiteral("Annullare le modifiche ?")))
        return;
    DisableDetails();
    table_->cancel();
    table_->cancelUpdates();
    afterUndo();
}

QList<RefusedChange> RegistryForm::writeCache(bool *othersWritten)
{
    const int pending = table_->pendingCount();
    QList<RefusedChange> refused;
    try {
        refused = frame::ModServ->Database->applyUpdatesDroppingRefused({table_});
    } catch (const std::exception &e) {
        frame::reportKeptWriteFailure(this, e);
    }
    *othersWritten = pending > refused.size();
    return refused;
}

QString RegistryForm::readText(const RefusedChange &c, const QString &field)
{
    const Field *f = c.dataset ? c.dataset->findField(field) : nullptr;
    return f ? c.values.value(f->index()).toString().trimmed() : QString();
}

QString RegistryForm::rowName(const RefusedChange &c) const
{
    const QString name = readText(c, rowNameField_);
    const QString noun = rowNoun_.isEmpty() ? QStringLiteral("il record") : rowNoun_;
    return name.isEmpty() ? noun : noun + QStringLiteral(" \"") + name + u'"';
}

void RegistryForm::tellRefused(const QList<RefusedChange> &refused, bool othersWritten)
{
    frame::tellRefusedChanges(refused, [this](const RefusedChange &c) { return rowName(c); }, othersWritten);
}

void RegistryForm::saveChanges()
{
    DisableDetails();
    beforePostRow();
    try {
        table_->post();
    } catch (...) {
        EnableDetails(); // the row stays in edit with what was typed: the operator completes it
        throw;           // the data layer's message names the column
    }
    bool othersWritten = false;
    const QList<RefusedChange> refused = writeCache(&othersWritten);
    try {
        afterWrite();
    } catch (const std::exception &e) {
        frame::reportWriteFailure(this, e);
    }
    tellRefused(refused, othersWritten);
}

void RegistryForm::deleteRecord()
{
    if (!frame::AskConfirmation(QStringLiteral("Eliminare il record ?")))
        return;
    table_->deleteRecord();
    bool othersWritten = false;
    const QList<RefusedChange> refused = writeCache(&othersWritten);
    try {
        afterDeleteWrite();
    } catch (const std::exception &e) {
        frame::reportWriteFailure(this, e);
    }
    tellRefused(refused, othersWritten);
}

void RegistryForm::exitForm() { close(); }

bool RegistryForm::holdsPendingEdits() const { return editsPending({table_.data()}); }

void RegistryForm::search()
{
    if (searchField_.isEmpty() || !table_->isActive())
        return;
    LocateOptions o;
    o.caseInsensitive = true;
    o.partialKey = true;
    table_->locate(searchField_, edSearch->text(), o); // nothing found: no move, no message
}

QVariant RegistryForm::selectedKey() const
{
    const int ki = table_ && table_->isActive() ? table_->keyIndex() : -1;
    if (ki < 0 || table_->currentIndex() < 0)
        return {};
    return table_->fields()[ki]->value();
}

void RegistryForm::LocateSelectedRow()
{
    const QVariant key = selectedKey();
    const int ki = table_ ? table_->keyIndex() : -1;
    if (ki < 0 || !key.isValid() || key.isNull())
        return;
    table_->locate(table_->fields()[ki]->name(), key, LocateOptions{false, false});
}

void RegistryForm::chooseFromList()
{
    LocateSelectedRow();
    PAGESOCI->setCurrentWidget(TabSoci);
}

// ---------------------------------------------------------------- events

void RegistryForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    guard([this] {
        if (table_)
            table_->forgetCount(); // people added elsewhere since the last showing are counted
        DisableDetails();
        openList();
        LocateSelectedRow();
        stateChange();
    });
}

void RegistryForm::keyPressEvent(QKeyEvent *e)
{
    // Escape does not close a registry: the exit button does, and it is off during an edit.
    // With an edit or changes not yet stored it says why the window stays, as its close box does.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        guard([this] { refuseCloseWhilePending(holdsPendingEdits()); });
        return;
    }
    QDialog::keyPressEvent(e);
}

void RegistryForm::done(int r)
{
    // What is being edited here, or waits in the shared cursor's cache, is stored or discarded
    // before the window closes: left behind, a later save would write it with another change.
    bool refused = false;
    guard([&] { refused = refuseCloseWhilePending(holdsPendingEdits()); });
    if (!refused)
        QDialog::done(r);
}

bool RegistryForm::eventFilter(QObject *watched, QEvent *e)
{
    if (e->type() == QEvent::MouseButtonDblClick && watched == DBGrid1->viewport()) {
        // On a row the list refused to move to (gone elsewhere), there is nothing to choose: the
        // current row is another one.
        const QModelIndex at = DBGrid1->indexAt(static_cast<QMouseEvent *>(e)->position().toPoint());
        if (!at.isValid() || at.row() == DBGrid1->currentIndex().row())
            guard([this] { chooseFromList(); });
        return true;
    }
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (enter && watched == edSearch && searchOnEnter_) {
            guard([this] { search(); });
            return true;
        }
        if (enter && watched == DBGrid1) {
            guard([this] { chooseFromList(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void RegistryForm::rehearse(std::unique_ptr<RegistryForm> form)
{
    form->ensurePolished();
    for (QWidget *w : form->findChildren<QWidget *>())
        w->ensurePolished();
    form->adjustSize();
    QImage canvas(form->size(), QImage::Format_ARGB32_Premultiplied);
    form->render(&canvas);
}

void RegistryForm::drawPicturesAhead(QStyle *style)
{
    // At the buttons' size.
    for (const QStyle::StandardPixmap picture : kPictures) {
        const QIcon icon = style->standardIcon(picture);
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active})
            icon.pixmap(QSize(32, 32), mode);
    }
}

} // namespace registries
