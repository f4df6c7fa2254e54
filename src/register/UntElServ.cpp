#include "register/UntElServ.h"

#include "ui_UntElServ.h"

#include "frame/UntException.h"
#include "frame/dmMod.h"
#include "platform/Binder.h"
#include "platform/BusyCursor.h"
#include "platform/ColumnFitter.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/PendingEdits.h"
#include "platform/WindowedGrid.h"
#include "platform/WindowedModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>

namespace reg {

TFrmElServ *FrmElServ = nullptr;

using namespace platform;

namespace {

const QColor kPaleYellow(0xFF, 0xFF, 0xC0);

// The editing keys of a data grid: Insert adds a row, the down arrow on the last row appends
// one, Ctrl+Delete deletes the current row after a confirmation, and leaving the grid abandons
// a new row that was not changed.
class GridKeys : public QObject {
public:
    GridKeys(QTableView *grid, Dataset *ds, std::function<void()> addRow)
        : QObject(grid), grid_(grid), ds_(ds), addRow_(std::move(addRow))
    {
        grid->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusOut) {
            // Focus that moves into the grid's own cell editor has not left the grid.
            QTimer::singleShot(0, this, [this] {
                QWidget *f = QApplication::focusWidget();
                if (f && (f == grid_ || grid_->isAncestorOf(f)))
                    return;
                if (ds_->isBlankNewRow())
                    guard([this] { ds_->cancel(); });
            });
            return false;
        }
        if (e->type() != QEvent::KeyPress)
            return false;
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() == Qt::Key_Insert && k->modifiers() == Qt::NoModifier) {
            closeEditor();
            guard([this] { addRow_(); });
            return true;
        }
        if (k->key() == Qt::Key_Down && k->modifiers() == Qt::NoModifier && onLastRow()) {
            closeEditor();
            guard([this] {
                if (!ds_->isBlankNewRow())
                    ds_->append();
            });
            return true;
        }
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::ControlModifier) {
            guard([this] {
                if (!ds_->isActive() || (ds_->isEmpty() && ds_->state() != DsState::Insert))
                    return;
                if (messageDlg(QStringLiteral("Eliminare il record?"), MsgKind::Confirmation, mbYes | mbNo) == mbYes)
                    ds_->deleteRecord();
            });
            return true;
        }
        return false;
    }

private:
    // A key left unused by a cell's editor comes here: the value being typed is written into its
    // own row (the editor writes it when it loses the focus) before another row is added.
    void closeEditor()
    {
        if (QWidget *f = QApplication::focusWidget(); f && f != grid_ && grid_->isAncestorOf(f))
            grid_->setFocus();
    }
    // On the last row of the whole register, not of the rows on screen.
    bool onLastRow() const
    {
        if (auto *g = qobject_cast<WindowedGrid *>(grid_))
            return g->currentRow() >= 0 && g->currentRow() == g->totalRows() - 1;
        return grid_->model() && grid_->currentIndex().row() == grid_->model()->rowCount() - 1;
    }

    QTableView *grid_;
    Dataset *ds_;
    std::function<void()> addRow_;
};

// Each column as wide as its title and the values of the rows on screen need; the rows of a large
// register are never all read for this. Growing only: no column gets narrower.
void fitColumns(QTableView *grid, int firstRow, int rows, bool growOnly = false)
{
    const QAbstractItemModel *m = grid->model();
    if (!m)
        return;
    for (int c = 0; c < m->columnCount(); ++c) {
        const int w = std::max(grid->horizontalHeader()->defaultSectionSize(),
                               ColumnFitter::neededWidth(grid, c, firstRow, firstRow + rows - 1));
        if (!growOnly || w > grid->columnWidth(c))
            grid->setColumnWidth(c, w);
    }
}

void setupEditGrid(QTableView *grid)
{
    grid->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setTabKeyNavigation(true);
    grid->setShowGrid(true);
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->horizontalHeader()->setTextElideMode(Qt::ElideNone);
}

} // namespace

TFrmElServ::TFrmElServ(QWidget *parent) : QDialog(parent), ui(new Ui::TFrmElServ)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("FrmElServ"));
    ui->btnApply->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    ui->btnCancel->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    ui->btnExit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    onClicked(ui->btnApply, [this] { btnApplyClick(); });
    onClicked(ui->btnCancel, [this] { btnCancelClick(); });
    onClicked(ui->btnExit, [this] { btnExitClick(); });

    frame::TModServ *mod = frame::ModServ;
    if (!mod)
        return;
    Binder::bind(this, mod);

    // Services: a register of any size, read in pages as the grid scrolls.
    const QStringList cols = {"num",     "centralino", "mezzo",    "data_serv", "ora_serv", "tipo",    "num118",
                              "cliente", "ora_part",   "luogo",    "motivo",    "trasp_a",  "cs",      "autista",
                              "milite",  "milite2",    "ora_posto", "stato",    "ora_caric", "trasp_r", "destinaz",
                              "ora_dest", "km",        "ora_lib",  "ora_fine",  "bolla",    "costo",   "pagato",
                              "deleted"};
    const QStringList titles = {"Numero",          "Centralino",         "Num. Mezzo",       "Data Servizio",
                                "Ora inizio missione", "Genere",         "Numero Miss.118",  "Cliente",
                                "Ora partenza",    "Luogo",              "Motivo",           "Codice Chiamata",
                                "Capo Servizio",   "Autista",            "Milite #1",        "Milite #2",
                                "Ora sul Posto",   "Esito Missione",     "Ora Caricato",     "Codice di trasporto",
                                "Destinazione",    "Ora Destinazione",   "km",               "Ora Libero",
                                "Ora fine missione", "Num. Bolla",       "Costo del servizio", "Pagato",
                                "ANNULLATO"};
    servicesModel_ = new WindowedModel(mod->TblServizi, this);
    // Placed by the server's counts per block of ids (db/servizi_blocchi.sql): no whole count.
    servicesModel_->setKeyBlocks(QStringLiteral("servizi_blocchi"), 1024);
    servicesModel_->setColumns(cols);
    servicesModel_->setTitles(titles);
    servicesModel_->setReadOnlyColumns({QStringLiteral("num")});
    const int numCol = 0, deletedCol = int(cols.size()) - 1;
    servicesModel_->rowStyle = [numCol, deletedCol](int, int column, int role) -> QVariant {
        if (role != Qt::BackgroundRole)
            return {};
        if (column == numCol)
            return kPaleYellow;
        if (column == deletedCol)
            return QColor(Qt::red);
        return {};
    };
    setupEditGrid(ui->grdServizi);
    servicesModel_->attachView(ui->grdServizi);
    new GridKeys(ui->grdServizi, mod->TblServizi, [mod] { mod->TblServizi->append(); });
    // Rows brought on screen by the bar or the keys may hold longer values: their columns widen
    // (once the rows have settled; never narrower, so the columns do not jump while scrolling).
    auto *widen = new QTimer(this);
    widen->setSingleShot(true);
    widen->setInterval(0);
    connect(widen, &QTimer::timeout, this, [grid = ui->grdServizi] {
        guard([grid] { fitColumns(grid, 0, grid->model()->rowCount(), true); });
    });
    // The row titles change exactly when other rows come on screen (not at each edit).
    connect(ui->grdServizi->model(), &QAbstractItemModel::headerDataChanged, widen,
            [widen](Qt::Orientation o) {
                if (o == Qt::Vertical)
                    widen->start();
            });

    // Transported persons of the selected service (bound by the binder from the .ui).
    setupEditGrid(ui->grdTrasportati);
    if (auto *m = qobject_cast<DatasetModel *>(ui->grdTrasportati->model())) {
        m->setTitles({"Num", "Nominativo", "Indirizzo", "cap", "Città", "Data di Nascita", "socio"});
        m->setReadOnlyColumns({QStringLiteral("num")});
        m->rowStyle = [](int, int column, int role) -> QVariant {
            if (role != Qt::BackgroundRole)
                return {};
            if (column == 0)
                return kPaleYellow;
            if (column == 6)
                return QColor(Qt::gray);
            return {};
        };
    }
    // The persons change with the service: their columns follow their values.
    if (QAbstractItemModel *m = ui->grdTrasportati->model()) {
        auto fit = [this] { fitColumns(ui->grdTrasportati, 0, ui->grdTrasportati->model()->rowCount()); };
        connect(m, &QAbstractItemModel::modelReset, this, fit);
        connect(m, &QAbstractItemModel::rowsInserted, this, fit);
        fit();
    }
    new GridKeys(ui->grdTrasportati, mod->TblTrasport, [mod] { mod->TblTrasport->insert(); });
}

TFrmElServ::~TFrmElServ()
{
    if (FrmElServ == this)
        FrmElServ = nullptr;
    delete ui;
}

void TFrmElServ::showEvent(QShowEvent *e)
{
    if (!e->spontaneous() && !sized_) {
        sized_ = true;
        fitToScreen();
    }
    QDialog::showEvent(e);
    // Counted at each showing: services stored since start-up or the last showing are listed.
    if (servicesModel_ && !e->spontaneous()) {
        BusyCursor busy; // the register is counted and the service placed in it
        guard([this] { servicesModel_->refresh(); });
        showCurrentService();
        // Once laid out the grid can scroll to the row and measure the rows it shows.
        QTimer::singleShot(0, this, [this] { showCurrentService(); });
    }
}

void TFrmElServ::fitToScreen()
{
    if (const QScreen *s = parentWidget() ? parentWidget()->screen() : screen())
        fitInto(s->availableGeometry());
}

void TFrmElServ::fitInto(const QRect &avail)
{
    // Most of the screen, as the list has many columns; its designed size where that is smaller.
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize room = avail.size() - frame;
    const QSize wanted(std::max(1000, room.width() * 9 / 10), std::max(680, room.height() * 9 / 10));
    resize(wanted.boundedTo(room));
    move(avail.center() - QPoint(width() / 2, height() / 2) - QPoint(frame.width() / 2, frame.height() / 2));
}

void TFrmElServ::showCurrentService()
{
    BusyCursor busy; // the service is placed in the register and the rows on screen are read
    WindowedGrid *grid = ui->grdServizi;
    int row = -1;
    guard([&] { row = servicesModel_->rowOfCurrent(); });
    if (row >= 0) {
        // The grid stands, in its middle, on the service that the notes and the persons below show.
        grid->scrollToRow(row, QAbstractItemView::PositionAtCenter);
        grid->setCurrentRow(row, std::max(0, grid->currentIndex().column()),
                            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // The grid holds the rows on screen only: the columns fit them.
    guard([grid] { fitColumns(grid, 0, grid->model()->rowCount()); });
}

void TFrmElServ::btnApplyClick()
{
    frame::TModServ *mod = frame::ModServ;
    // A row that cannot be posted (a required value missing, a value that does not convert) stays
    // in edit: the data layer's message names the column, and the operator completes it.
    for (Dataset *ds : {static_cast<Dataset *>(mod->TblServizi), static_cast<Dataset *>(mod->TblTrasport)})
        if (ds->isEditing())
            ds->post();
    QList<RefusedChange> refused;
    int pending = 0;
    try {
        // One transaction; the caches are emptied only once it is committed, and stay as they
        // were when anything fails. A correction whose row another workstation changed or
        // deleted meanwhile is dropped, and its row shows as stored; the others are written.
        pending = mod->TblServizi->pendingCount() + mod->TblTrasport->pendingCount();
        refused = mod->Database->applyUpdatesDroppingRefused({mod->TblServizi, mod->TblTrasport});
    } catch (const std::exception &e) {
        frame::reportKeptWriteFailure(this, e);
    }
    servicesModel_->refresh();
    frame::tellRefusedChanges(
        refused,
        [mod](const RefusedChange &c) {
            auto text = [&c](const QString &field) {
                const Field *f = c.dataset ? c.dataset->findField(field) : nullptr;
                return f ? c.values.value(f->index()).toString().trimmed() : QString();
            };
            if (c.dataset == mod->TblTrasport)
                return QStringLiteral("il trasportato \"%1\" del servizio numero %2").arg(text("nominativo"), text("num"));
            return QStringLiteral("il servizio numero %1").arg(text("num"));
        },
        pending > refused.size());
}

void TFrmElServ::btnCancelClick()
{
    frame::TModServ *mod = frame::ModServ;
    mod->TblServizi->cancel();
    mod->TblTrasport->cancelUpdates();
    mod->TblServizi->cancelUpdates();
    // The rows show as stored now, also what another workstation changed since they were read.
    mod->TblServizi->refresh();
    if (mod->TblTrasport->isActive())
        mod->TblTrasport->refresh();
    servicesModel_->refresh();
}

void TFrmElServ::btnExitClick() { close(); }

void TFrmElServ::done(int r)
{
    // Corrections are stored or dropped before the list closes: left in the shared cursors, the
    // next "&Salva" would write them with another correction, unseen in a long register. A new
    // row left untouched is abandoned, as leaving its grid does.
    bool refused = false;
    guard([&] {
        frame::TModServ *mod = frame::ModServ;
        if (!mod)
            return;
        for (Dataset *ds : {static_cast<Dataset *>(mod->TblServizi), static_cast<Dataset *>(mod->TblTrasport)})
            if (ds->state() == DsState::Insert && !ds->modified())
                ds->cancel();
        refused = refuseCloseWhilePending(editsPending({mod->TblServizi, mod->TblTrasport}));
    });
    if (!refused)
        QDialog::done(r);
}

} // namespace reg
