// The settings dialog's pages that keep the lookup tables and the prices.
#include "frame/UntImpostazioni.h"

#include "ui_UntImpostazioni.h"

#include "frame/UntCommon.h"
#include "frame/UntException.h"
#include "frame/dmMod.h"
#include "platform/Binder.h"
#include "platform/ColumnFitter.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/LookupKeys.h"

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QScreen>
#include <QStyle>

namespace frame {

using namespace platform;

namespace {

// Turns the focus entry of a control into a call (the price list re-positions on it).
class OnFocusIn : public QObject {
public:
    OnFocusIn(QWidget *w, std::function<void()> fn) : QObject(w), fn_(std::move(fn)) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::FocusIn)
            guard(fn_);
        return false;
    }

private:
    std::function<void()> fn_;
};

} // namespace

void TfrmImpostazioni::fitGridColumns()
{
    // Each column as wide as its title and its longest value; a grid asks for the room of all its
    // columns, up to three quarters of the screen (past that it scrolls).
    const QScreen *s = screen();
    const int most = s ? s->availableGeometry().width() * 3 / 4 : QWIDGETSIZE_MAX;
    for (QTableView *grid : {ui->gridOspedali, ui->gridColonnine, ui->gridAutoparco, ui->gridClienti}) {
        const QAbstractItemModel *m = grid->model();
        if (!m)
            continue;
        int total = 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
        for (int c = 0; c < m->columnCount(); ++c) {
            const int w = std::max(grid->columnWidth(c), ColumnFitter::neededWidth(grid, c, 0, m->rowCount() - 1));
            grid->setColumnWidth(c, w);
            total += w;
        }
        grid->setMinimumWidth(std::min(total, most));
    }
}

void TfrmImpostazioni::setupTablePages()
{
    Binder::bind(this, ModServ); // the grids and the price edits
    struct Page {
        QTableView *grid;
        Dataset *table;
        QToolButton *add, *del, *mod, *ann, *save;
        QStringList titles;
        QList<int> right, centre;
    };
    TModServ *m = ModServ;
    QStringList clientTitles;
    for (const char *f : {"ragsoc", "indirizzo", "telefono", "part_iva"})
        clientTitles << m->tblCliente->fieldByName(QString::fromLatin1(f))->displayLabel();
    clientTitles << QStringLiteral("Fax");
    const Page pages[] = {
        {ui->gridOspedali, m->TblOspedali, ui->AddOspe, ui->delOspe, ui->modospe, ui->annospe, ui->saveOspe,
         {"Ospedale", "Comune", "Latitudine", "Longitudine"}, {2, 3}, {}},
        {ui->gridColonnine, m->TblColonnine, ui->AddCol, ui->DelCol, ui->ModCol, ui->AnnCol, ui->SaveCol,
         {"Colonnina", "Comune", "Latitudine", "Longitudine"}, {2, 3}, {}},
        {ui->gridAutoparco, m->TblPark, ui->addAuto, ui->delAuto, ui->modAuto, ui->annAuto, ui->SaveAuto,
         {"Mezzo", "Tipologia", "Modello", "Targa", "Immatricolazione"}, {}, {0, 3}},
        {ui->gridClienti, m->tblCliente, ui->addCliente, ui->DelCliente, ui->modCliente, ui->AnnCliente,
         ui->SaveCliente, clientTitles, {}, {}},
    };
    const QStyle::StandardPixmap pictures[] = {QStyle::SP_FileDialogNewFolder, QStyle::SP_TrashIcon,
                                               QStyle::SP_FileDialogDetailedView, QStyle::SP_DialogCancelButton,
                                               QStyle::SP_DialogSaveButton};
    for (const Page &p : pages) {
        if (auto *model = qobject_cast<FieldGridModel *>(p.grid->model())) {
            model->setTitles(p.titles);
            const QList<int> right = p.right, centre = p.centre;
            model->rowStyle = [right, centre](int, int column, int role) -> QVariant {
                if (role != Qt::TextAlignmentRole)
                    return {};
                if (right.contains(column))
                    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
                if (centre.contains(column))
                    return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
                return {};
            };
        }
        p.grid->verticalHeader()->hide();
        p.grid->setShowGrid(true);
        p.grid->setSelectionMode(QAbstractItemView::SingleSelection);
        p.grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
        p.grid->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 8);
        p.grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        p.grid->setWordWrap(false);
        // Each column as wide as its title or its text (up to 30 characters), whichever is more.
        if (auto *model = qobject_cast<FieldGridModel *>(p.grid->model())) {
            const int chr = fontMetrics().averageCharWidth();
            for (int c = 0; c < model->columnCount(); ++c) {
                const Field *f = p.table->fields().value(model->fieldIndex(c));
                const int chars = f && f->size() > 0 ? std::min(f->size(), 30) : 12;
                const int title = fontMetrics().horizontalAdvance(model->headerData(c, Qt::Horizontal).toString());
                p.grid->setColumnWidth(c, std::max(title, chars * chr) + 16);
            }
        }
        int widest = 0;
        for (QToolButton *b : {p.add, p.del, p.mod, p.ann, p.save})
            widest = std::max(widest, b->sizeHint().width());
        for (QToolButton *b : {p.add, p.del, p.mod, p.ann, p.save})
            b->setMinimumWidth(widest + 8);
        DisattivaGriglia(p.grid);
        QToolButton *buttons[] = {p.add, p.del, p.mod, p.ann, p.save};
        for (int i = 0; i < 5; ++i)
            buttons[i]->setIcon(style()->standardIcon(pictures[i]));

        // Two states: browsing (add, delete, modify) and editing (cancel, save).
        auto state = [this, p](bool editing) {
            EnableDialogButtons(!editing);
            editing ? AttivaGriglia(p.grid) : DisattivaGriglia(p.grid);
            p.add->setEnabled(!editing);
            p.del->setEnabled(!editing);
            p.mod->setEnabled(!editing);
            p.ann->setEnabled(editing);
            p.save->setEnabled(editing);
        };
        state(false);
        EnableDialogButtons(true);
        onClicked(p.add, [p, state] {
            state(true);
            p.table->append();
            p.grid->setFocus();
        });
        onClicked(p.mod, [p, state] {
            state(true);
            p.table->edit();
            p.grid->setFocus();
        });
        onClicked(p.ann, [this, p, state] {
            state(false);
            CancelTable(p.table);
        });
        onClicked(p.save, [this, p, state] {
            // A cell still being typed is written first (its editor commits when it loses the focus).
            if (QWidget *f = QApplication::focusWidget(); f && f != p.grid && p.grid->isAncestorOf(f)) {
                const bool refused = p.table->hasRefusedText();
                p.grid->setFocus();
                if (!refused && p.table->hasRefusedText())
                    abortSilently(); // the cell has just said why: its text stays for correcting
            }
            state(false);
            try {
                SaveTable(p.table);
            } catch (...) {
                // A refused row stays as typed, to correct or cancel; changes kept by a failed save,
                // and those of a save whose answer was lost, wait for Salva (which finds out what
                // the server stored) or Annulla.
                if (p.table->isEditing() || p.table->updatesPending() || p.table->outcomeUnknown())
                    state(true);
                throw;
            }
        });
        onClicked(p.del, [this, p, state] {
            try {
                DeleteRecord(p.table);
            } catch (...) {
                if (p.table->updatesPending() || p.table->outcomeUnknown())
                    state(true); // the deletion waits for Salva or Annulla, as a save's changes do
                throw;
            }
        });
    }
}

void TfrmImpostazioni::EnsureEditState(Dataset *table)
{
    if (table->state() == DsState::Browse)
        table->edit();
}

void TfrmImpostazioni::ReopenTable(Dataset *table)
{
    table->close();
    table->open();
}

void TfrmImpostazioni::SaveTable(Dataset *table)
{
    EnsureEditState(table);
    table->post();
    // All the rows of one save are written together: a failure leaves none written and every
    // change still waiting in the cache, so the next save does not write any of them twice.
    ModServ->Database->applyUpdates({table});
    ReopenTable(table);
}

void TfrmImpostazioni::CancelTable(Dataset *table)
{
    table->cancelUpdates();
    table->cancel();
}

void TfrmImpostazioni::DeleteRecord(Dataset *table)
{
    if (!AskConfirmation(QStringLiteral("Eliminare il record?")))
        return;
    table->deleteRecord();
    const int pending = table->pendingCount();
    QList<RefusedChange> refused;
    try {
        // A row that another workstation changed or removed meanwhile is said so in plain words.
        refused = ModServ->Database->applyUpdatesDroppingRefused({table});
    } catch (const std::exception &e) {
        reportKeptWriteFailure(this, e); // the deletion stays waiting in the cache
    }
    tellRefusedChanges(refused, [](const RefusedChange &) { return QStringLiteral("la riga"); }, pending > refused.size());
}

void TfrmImpostazioni::setupPricePage()
{
    CostoEdit->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    CostoAnnulla->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    CostoSalva->setIcon(style()->standardIcon(QStyle::SP_DialogSaveButton));
    const int money = fontMetrics().horizontalAdvance(QStringLiteral("€ 0.000.000,00")) + 16;
    for (QLineEdit *e : {ui->COSTO_FISSO, ui->COSTO_KM, ui->COSTO_SECONDO, ui->COSTO_FERMO, ui->COSTO_ACCOMP,
                         ui->SCONTO_SOCI})
        e->setMinimumWidth(money);
    TIPO->setMinimumWidth(fontMetrics().horizontalAdvance(QLatin1Char('M')) * 18);
    connect(TIPO, &QComboBox::activated, this, [this] { guard([this] { synclist(); }); });
    LookupKeys::install(TIPO);
    new OnFocusIn(TIPO, [this] { synclist(); });
    onClicked(CostoEdit, [this] { CostoEditClick(); });
    onClicked(CostoAnnulla, [this] { CostoAnnullaClick(); });
    onClicked(CostoSalva, [this] { CostoSalvaClick(); });
    DisableCostEditing();
}

void TfrmImpostazioni::synclist()
{
    const QVariant code = TIPO->currentData();
    if (code.isValid() && ModServ->TblCosto->isActive())
        ModServ->TblCosto->locate(QStringLiteral("cod"), code);
}

void TfrmImpostazioni::EnableCostEditing()
{
    for (QWidget *w : {static_cast<QWidget *>(ui->COSTO_FISSO), static_cast<QWidget *>(ui->COSTO_KM),
                       static_cast<QWidget *>(ui->COSTO_SECONDO), static_cast<QWidget *>(ui->COSTO_FERMO),
                       static_cast<QWidget *>(ui->COSTO_ACCOMP), static_cast<QWidget *>(ui->SCONTO_SOCI)})
        w->setEnabled(true);
    TIPO->setEnabled(false);
    CostoEdit->setEnabled(false);
    CostoAnnulla->setEnabled(true);
    CostoSalva->setEnabled(true);
}

void TfrmImpostazioni::DisableCostEditing()
{
    for (QWidget *w : {static_cast<QWidget *>(ui->COSTO_FISSO), static_cast<QWidget *>(ui->COSTO_KM),
                       static_cast<QWidget *>(ui->COSTO_SECONDO), static_cast<QWidget *>(ui->COSTO_FERMO),
                       static_cast<QWidget *>(ui->COSTO_ACCOMP), static_cast<QWidget *>(ui->SCONTO_SOCI)})
        w->setEnabled(false);
    TIPO->setEnabled(true);
    CostoEdit->setEnabled(true);
    CostoAnnulla->setEnabled(false);
    CostoSalva->setEnabled(false);
}

void TfrmImpostazioni::CostoEditClick()
{
    EnableDialogButtons(false);
    ModServ->TblCosto->edit();
    EnableCostEditing();
}

void TfrmImpostazioni::CostoAnnullaClick()
{
    EnableDialogButtons(true);
    ModServ->TblCosto->cancel();
    ModServ->TblCosto->cancelUpdates();
    DisableCostEditing();
}

void TfrmImpostazioni::CostoSalvaClick()
{
    Dataset *costo = ModServ->TblCosto;
    if (costo->isEditing())
        costo->post(); // a price its column refuses keeps the prices in edit, as typed
    // A price kept by a failed or unanswered save is written (or found stored) now; until then
    // Salva and Annulla stay offered and the dialog's buttons off.
    ModServ->Database->applyUpdates({costo});
    EnableDialogButtons(true);
    DisableCostEditing();
}

} // namespace frame
