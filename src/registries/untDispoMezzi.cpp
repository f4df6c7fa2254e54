/*
 * Shows one week of vehicle periods from the table `oraridispo` in a modal dialog and lets the
 * operator add, change, end and delete them. The grid and the controls work on one query that
 * belongs to the main data module, so its state outlives the dialog. SetWeek opens that query from
 * Monday to Sunday; New and Modify put a row in edit, and setEditing switches the controls between
 * browsing and editing. Saving posts the row, sends it to the server in one transaction and reads
 * the week again, while undo drops it. Closing with a pending period goes through the same save.
 */
#include "registries/untDispoMezzi.h"

#include "ui_untDispoMezzi.h"

#include "frame/UntCommon.h"
#include "frame/dmMod.h"
#include "platform/Binder.h"
#include "platform/Connection.h"
#include "platform/Dataset.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/LookupLists.h"

#include <QAction>
#include <QCloseEvent>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTime>

namespace registries {

using namespace platform;

TfrmDispoMezzi *frmDispoMezzi = nullptr;

namespace {

const QColor kSkyBlue(166, 202, 240);

// The hour as the time columns hold it, with a dot: five past nine is "09.05".
QString now() { return QTime::currentTime().toString(QStringLiteral("hh.mm")); }

// The text of a time edit, empty when nothing was typed into its mask.
QString timeText(const QLineEdit *edit)
{
    // An untouched mask still gives its separator, so the text is not empty by itself. One digit
    // is enough to return the whole text, with what is still missing in it.
    const QString t = edit->text();
    for (const QChar ch : t)
        if (ch.isDigit())
            return t;
    return {};
}

// The code of the entry chosen in a list, empty when none is.
QString chosenCode(const QComboBox *box)
{
    // The code comes from the entry's data, because decorateLists changes the visible text to code
    // and description.
    return box->currentIndex() >= 0 ? box->currentData().toString().trimmed() : QString();
}

// Reads the row by its number without moving the current row, as it is called while the grid
// paints. It gives false for a null or closed dataset, so callers may pass either.
bool isOpen(const Dataset *ds, int row)
{
    const Field *f = ds && ds->isActive() ? ds->findField(QStringLiteral("operativa")) : nullptr;
    return f && ds->loadedValue(row, f->index()).toInt() == 1
           && !ds->loadedValue(row, f->index()).isNull();
}

// Open periods keep their sky blue even on the selected row.
class OpenPeriodDelegate : public QStyledItemDelegate {
public:
    OpenPeriodDelegate(Dataset *ds, QObject *parent) : QStyledItemDelegate(parent), ds_(ds) {}

protected:
    // Without the selected state the view paints the row's own background, which the model's
    // rowStyle gives, and not the highlight colour.
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (isOpen(ds_, index.row()))
            option->state &= ~QStyle::State_Selected;
    }

private:
    // Not owned; may be null, which isOpen allows for.
    Dataset *ds_;
};

} // namespace

TfrmDispoMezzi::TfrmDispoMezzi(QWidget *parent) : QDialog(parent), ui(new Ui::TfrmDispoMezzi)
{
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(true);

    auto action = [this](const char *name, const QString &text, QStyle::StandardPixmap icon) {
        auto *a = new QAction(style()->standardIcon(icon), text, this);
        a->setObjectName(QString::fromLatin1(name));
        addAction(a);
        return a;
    };
    acnClose = action("acnClose", QStringLiteral("Close"), QStyle::SP_DialogCloseButton);
    acnNew = action("acnNew", QStringLiteral("Nuovo"), QStyle::SP_FileIcon);
    acnModify = action("acnModify", QStringLiteral("Modifica"), QStyle::SP_FileDialogDetailedView);
    acnDelete = action("acnDelete", QStringLiteral("Elimina"), QStyle::SP_TrashIcon);
    acnUndo = action("acnUndo", QStringLiteral("Annulla"), QStyle::SP_DialogCancelButton);
    acnSave = action("acnSave", QStringLiteral("Salva"), QStyle::SP_DialogSaveButton);
    // A button with a default action takes its text, icon and enabled state from it, so setEditing
    // needs to switch only the actions.
    const std::pair<QToolButton *, QAction *> buttons[] = {{ui->sbExit, acnClose},     {ui->btnNew, acnNew},
                                                            {ui->btnModifica, acnModify}, {ui->btnDelete, acnDelete},
                                                            {ui->btnUndo, acnUndo},       {ui->btnSave, acnSave}};
    for (const auto &[b, a] : buttons) {
        b->setDefaultAction(a);
        b->setIconSize(QSize(32, 32));
    }

    lists_ = new LookupLists(this);
    if (frame::ModServ) {
        Binder::bind(this, frame::ModServ);
        lists_->addList(frame::ModServ->TblPark);
        lists_->addList(frame::ModServ->TblColonnine);
        lists_->watch(this);
        // Makes a reader for one column of the current period. The value is read at each call, not
        // now, and is an invalid variant when the query is closed or empty.
        auto column = [this](const char *name) {
            return [this, name] {
                const Query *q = query();
                return q && q->isActive() && !q->isEmpty() ? q->value(QString::fromLatin1(name)) : QVariant();
            };
        };
        lists_->addChoice(QStringLiteral("mezzo"), QStringLiteral("Mezzo"), QStringLiteral("park"),
                          QStringLiteral("cod_auto"), column("mezzo"));
        lists_->addChoice(QStringLiteral("posizione"), QStringLiteral("Colonnina"), QStringLiteral("colonnine"),
                          QStringLiteral("colonnina"), column("posizione"));
    }

    // The grid: titles, centred columns, open periods in bold on sky blue.
    Dataset *ds = query();
    // When the grid has no model of this kind the cast gives null, and the titles, the colours and
    // the delegate are left out.
    if (auto *model = qobject_cast<FieldGridModel *>(ui->elenco->model())) {
        model->setTitles({QStringLiteral("Giorno"), QStringLiteral("Inizio ore"), QStringLiteral("Fine ore"),
                          QStringLiteral("Ambulanza"), QStringLiteral("Convenzione"), QStringLiteral("Posizione")});
        model->setReadOnly(true);
        // The first five columns are centred on every row; the bold font and the blue are given to
        // open periods only. An empty variant leaves the view's default. `ds` may be null here.
        model->rowStyle = [ds](int row, int column, int role) -> QVariant {
            if (role == Qt::TextAlignmentRole && column < 5)
                return int(Qt::AlignCenter);
            if (!isOpen(ds, row))
                return {};
            if (role == Qt::BackgroundRole)
                return kSkyBlue;
            if (role == Qt::FontRole) {
                QFont f;
                f.setBold(true);
                return f;
            }
            return {};
        };
        // The view does not take ownership of a delegate, so the grid is also made its parent.
        ui->elenco->setItemDelegate(new OpenPeriodDelegate(ds, ui->elenco));
    }
    const QFontMetrics fm(font());
    ui->elenco->verticalHeader()->hide();
    ui->elenco->verticalHeader()->setDefaultSectionSize(fm.height() + 8);
    ui->elenco->horizontalHeader()->setStretchLastSection(true);
    const int dateWidth = fm.horizontalAdvance(QStringLiteral("00/00/0000")) + 24;
    const int columnWidths[] = {dateWidth, fm.horizontalAdvance(QStringLiteral("Inizio ore")) + 24,
                                fm.horizontalAdvance(QStringLiteral("Fine ore")) + 24,
                                fm.horizontalAdvance(QStringLiteral("Ambulanza")) + 24,
                                fm.horizontalAdvance(QStringLiteral("Convenzione")) + 24};
    // The sixth column gets no width because the last section stretches over the space that is
    // left.
    for (int i = 0; i < 5; ++i)
        ui->elenco->horizontalHeader()->resizeSection(i, columnWidths[i]);
    for (QLineEdit *e : {ui->ora_inizio, ui->ora_fine})
        e->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("00.00")) + 24);
    for (QDateEdit *d : {ui->setday, ui->Giorno})
        d->setMinimumWidth(dateWidth + 24);
    ui->COLONNINA->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("CASELLO AUTOSTRADALE LORMEZZO NORD")) + 32);
    ui->MEZZO->setMinimumWidth(fm.horizontalAdvance(QStringLiteral("AMB1 - TRASPORTO DISABILI")) + 32);

    onTriggered(acnClose, [this] { acnCloseExecute(); });
    onTriggered(acnNew, [this] { acnNewExecute(); });
    onTriggered(acnModify, [this] { acnModifyExecute(); });
    onTriggered(acnDelete, [this] { acnDeleteExecute(); });
    onTriggered(acnUndo, [this] { acnUndoExecute(); });
    onTriggered(acnSave, [this] { btnChiudiClick(); });
    // Any day picked shows the whole week it lies in.
    connect(ui->setday, &QDateEdit::dateChanged, this, [this](const QDate &d) { guard([&] { SetWeek(d); }); });
    onClicked(ui->rdiFine, [this] { rdiFineClick(); });
    onClicked(ui->rdiSede, [this] { rdiSedeClick(); });
    onClicked(ui->rdiColonnina, [this] { rdiColonninaClick(); });
    // The write hangs on the operator's click. showConvenzione ticks the same buttons by code, so
    // showing another row does not write to it. The value is copied because the list from
    // contracts() is gone when the click comes.
    for (const auto &[radio, value] : contracts()) {
        const QString v = value;
        onClicked(radio, [this, v] {
            if (pending())
                setColumn(QStringLiteral("convenzione"), v);
        });
    }
    // The contract buttons are refreshed by hand when the current row, the state or the column
    // changes: one column is spread over four buttons.
    if (ds) {
        connect(ds, &Dataset::currentChanged, this, [this] { showConvenzione(); });
        connect(ds, &Dataset::stateChanged, this, [this] { showConvenzione(); });
        connect(ds, &Dataset::fieldChanged, this, [this](const QString &f) {
            if (f.compare(QStringLiteral("convenzione"), Qt::CaseInsensitive) == 0)
                showConvenzione();
        });
    }
    setEditing(false);
}

TfrmDispoMezzi::~TfrmDispoMezzi() { delete ui; }

// Null when there is no data module. The query is the module's, so an edit left by an earlier
// showing can still be in it; FormShow clears it.
Query *TfrmDispoMezzi::query() const { return frame::ModServ ? frame::ModServ->qryOrariDispo : nullptr; }

// True only while a row is in edit or insert. A row posted but not yet sent does not count here,
// so FormCloseQuery asks for updatesPending() as well.
bool TfrmDispoMezzi::pending() const
{
    const Query *q = query();
    return q && q->isEditing();
}

// The one table between buttons and stored values, used for reading, showing and clicking. A new
// contract needs its button and its value here.
QList<std::pair<QRadioButton *, QString>> TfrmDispoMezzi::contracts() const
{
    return {{ui->rdiEST, QStringLiteral("EST")},
            {ui->rdiH16, QStringLiteral("H16")},
            {ui->rdiH24, QStringLiteral("H24")},
            {ui->rdiAGG, QStringLiteral("AGG")}};
}

QString TfrmDispoMezzi::convenzione() const
{
    for (const auto &[radio, value] : contracts())
        if (radio->isChecked())
            return value;
    return {};
}

// A value that matches no button, or no current value, leaves all four unticked. Spaces around the
// stored value are ignored, so "H16 " ticks the H16 button.
void TfrmDispoMezzi::showConvenzione()
{
    const Query *q = query();
    const Field *f = q && q->isActive() ? q->findField(QStringLiteral("convenzione")) : nullptr;
    const QString v = f ? f->asString().trimmed() : QString();
    for (const auto &[radio, value] : contracts()) {
        // Unticking needs the group's exclusivity lifted for a moment.
        radio->setAutoExclusive(false);
        radio->setChecked(value == v);
        radio->setAutoExclusive(true);
    }
}

void TfrmDispoMezzi::decorateLists()
{
    // The lists show the vehicle's type and the post's town beside the key they store.
    auto decorate = [](QComboBox *box, Table *list, const char *keyName, const char *extraName) {
        if (!list || !list->isActive())
            return;
        const Field *key = list->findField(QString::fromLatin1(keyName));
        const Field *extra = list->findField(QString::fromLatin1(extraName));
        if (!key || !extra)
            return;
        // Entry i of the box is matched with row i of the list, up to the shorter of the two. The
        // key is compared before the text is changed, so an entry out of step keeps its plain
        // text. The text is built anew from the key, so a second call does not add the description
        // twice.
        for (int i = 0; i < box->count() && i < list->loadedCount(); ++i) {
            const QString k = list->loadedValue(i, key->index()).toString().trimmed();
            if (box->itemData(i).toString().trimmed() == k)
                box->setItemText(i, k + QStringLiteral(" - ") + list->loadedValue(i, extra->index()).toString().trimmed());
        }
    };
    if (frame::ModServ) {
        decorate(ui->MEZZO, frame::ModServ->TblPark, "cod_auto", "tipo");
        decorate(ui->COLONNINA, frame::ModServ->TblColonnine, "colonnina", "comune");
    }
}

// Browsing and editing exclude each other: New, Modify, Delete and Close work in the first, Undo
// and Save in the second. The day picker is enabled either way, so acnModifyExecute has to disable
// it after this call.
void TfrmDispoMezzi::setEditing(bool editing)
{
    for (QWidget *w : {static_cast<QWidget *>(ui->grpOrari), static_cast<QWidget *>(ui->grpPartenza),
                       static_cast<QWidget *>(ui->grpConvenzione)})
        w->setEnabled(editing);
    for (QAction *a : {acnNew, acnModify, acnDelete, acnClose})
        a->setEnabled(!editing);
    for (QAction *a : {acnUndo, acnSave})
        a->setEnabled(editing);
    // A pending period is stored or dropped before another week is shown.
    ui->setday->setEnabled(!editing);
    ui->Giorno->setEnabled(true);
}

// Outside an edit the value is dropped, so a click on a button cannot start a change by itself.
void TfrmDispoMezzi::setColumn(const QString &column, const QVariant &value)
{
    Query *q = query();
    if (q && q->isEditing())
        q->setValue(column, value);
}

// dayOfWeek() runs from 1 for Monday to 7 for Sunday: a Wednesday goes back 2 days, a Sunday 6,
// and a Monday stays.
QDate TfrmDispoMezzi::mondayOf(const QDate &day) { return day.addDays(1 - day.dayOfWeek()); }

void TfrmDispoMezzi::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    guard([this] { FormShow(); });
    fitOnScreen(this); // after the week's labels took their text
}

void TfrmDispoMezzi::FormShow()
{
    const QDate today = QDate::currentDate();
    {
        // Without the block a changed date would already run SetWeek, before the edit left in the
        // query is cancelled below.
        const QSignalBlocker block(ui->setday);
        ui->setday->setDate(today);
    }
    Query *q = query();
    if (q && q->isActive()) {
        // Both are needed: the first drops the row in edit, the second the changes posted but not
        // sent. SetWeek does nothing while a row is pending, so this has to come before it.
        q->cancel();
        q->cancelUpdates();
    }
    SetWeek(today);
    showPeriodOrToday();
    ui->ora_fine->setEnabled(false);
    lists_->readAgain(); // the vehicles and posts as stored now
    lists_->forgetChoices();
    // Comes after the lists are read again, so that the descriptions match the rows just read.
    decorateLists();
    setEditing(false);
}

void TfrmDispoMezzi::showPeriodOrToday()
{
    const Query *q = query();
    // Needs the week to be open already, as the current row decides what is shown.
    if (q && q->isActive() && q->currentIndex() >= 0)
        return; // the binding shows the period, its day and its end included
    const QSignalBlocker block(ui->Giorno); // the picker only: no row is touched
    ui->Giorno->setDate(QDate::currentDate());
    ui->rdiFine->setChecked(false);
}

void TfrmDispoMezzi::SetWeek(const QDate &day)
{
    Query *q = query();
    // A pending period blocks the change of week, since closing the query below would lose it.
    if (!q || !day.isValid() || pending())
        return;
    monday_ = mondayOf(day);
    ui->Settimana_da->setText(QStringLiteral("Settimana dal ") + monday_.toString(QStringLiteral("dd/MM/yyyy")));
    ui->settimana_al->setText(QStringLiteral("al ") + sunday().toString(QStringLiteral("dd/MM/yyyy")));
    // The query is closed before its text changes, and the bounds are set after the text that
    // names them. Both days are included, so the range covers seven days. The save later opens the
    // query again with these same bounds.
    q->close();
    q->setParamCheck(true);
    q->setSql(QStringLiteral("select * from oraridispo where giorno between :dal and :al"));
    q->setParam(QStringLiteral("dal"), monday_);
    q->setParam(QStringLiteral("al"), sunday());
    q->open();
}

// Starts a period for today with the contract EST and the position SEDE; the start hour is filled
// with the present time only when the new row has none. `operativa` is not set here:
// btnChiudiClick derives it from the end button.
void TfrmDispoMezzi::acnNewExecute()
{
    Query *q = query();
    q->append();
    ui->Giorno->setDate(QDate::currentDate());
    q->setValue(QStringLiteral("convenzione"), QStringLiteral("EST"));
    q->setValue(QStringLiteral("posizione"), QStringLiteral("SEDE"));
    if (q->fieldByName(QStringLiteral("ora_inizio"))->asString().isEmpty())
        q->setValue(QStringLiteral("ora_inizio"), now());
    setEditing(true);
    ui->MEZZO->setFocus();
}

void TfrmDispoMezzi::acnModifyExecute()
{
    Query *q = query();
    // Only the period the grid shows selected is changed. In an empty week an edit would start a
    // new row with no vehicle and no day.
    const QItemSelectionModel *selection = ui->elenco->selectionModel();
    if (!q || !q->isActive() || q->isEmpty() || q->currentIndex() < 0 || !selection || !selection->hasSelection())
        return;
    q->edit();
    setEditing(true);
    // The change statement keeps the day: a period is not moved to another day here.
    ui->Giorno->setEnabled(q->state() != DsState::Edit);
    const Field *open = q->fieldByName(QStringLiteral("operativa"));
    // Only a stored 1 means open; 0 and null both count as ended. The end hour can be typed only
    // for an ended period.
    const bool ended = open->isNull() || open->asInteger() != 1;
    ui->rdiFine->setChecked(ended);
    ui->ora_fine->setEnabled(ended);
}

void TfrmDispoMezzi::rdiFineClick()
{
    if (!pending())
        return;
    // Ending a period at half past two writes operativa 0, no position and the end hour "14.30".
    // The hour box is enabled so that the time can be corrected.
    if (ui->rdiFine->isChecked()) {
        ui->ora_fine->setEnabled(true);
        setColumn(QStringLiteral("operativa"), 0);
        setColumn(QStringLiteral("posizione"), QVariant());
        setColumn(QStringLiteral("ora_fine"), now());
    } else {
        ui->rdiFine->setChecked(false);
        ui->ora_fine->setEnabled(false);
        setColumn(QStringLiteral("ora_fine"), QVariant());
        setColumn(QStringLiteral("posizione"), QStringLiteral("SEDE"));
    }
}

// With SEDE as position no post is to be chosen, so the list of posts is disabled.
void TfrmDispoMezzi::rdiSedeClick()
{
    ui->COLONNINA->setEnabled(false);
    setColumn(QStringLiteral("posizione"), QStringLiteral("SEDE"));
}

void TfrmDispoMezzi::rdiColonninaClick()
{
    ui->COLONNINA->setEnabled(true);
    // Clears the former position, so SEDE does not stay in the row while no post is chosen yet.
    setColumn(QStringLiteral("posizione"), QVariant());
}

bool TfrmDispoMezzi::isNewPeriod() const
{
    // Also a new period kept by a save that failed: it is back in edit, not in insert.
    const Query *q = query();
    // Posting ends the insert state, but the row keeps the status Inserted until the server has
    // taken it. The second test finds such a row, so that it is again written from the controls.
    return q->state() == DsState::Insert
           || (q->currentIndex() >= 0 && q->loadedStatus(q->currentIndex()) == RowStatus::Inserted);
}

// Runs before the row is posted and throws at the first missing value, with the focus moved to its
// control. The day is checked for new periods only, as a changed one keeps its own.
void TfrmDispoMezzi::checkPeriod() const
{
    const Query *q = query();
    const bool inserting = isNewPeriod();
    // A new period is written from the controls, a changed one from its row.
    const QString vehicle = inserting ? chosenCode(ui->MEZZO) : q->fieldByName(QStringLiteral("mezzo"))->asString();
    if (vehicle.trimmed().isEmpty()) {
        ui->MEZZO->setFocus();
        throw FieldRequiredError(QStringLiteral("mezzo"), QStringLiteral("Il campo 'Mezzo' deve avere un valore"));
    }
    // The picker shows no day at its lowest date.
    const QDate day = ui->Giorno->date();
    if (inserting && (!day.isValid() || day == ui->Giorno->minimumDate())) {
        ui->Giorno->setFocus();
        throw FieldRequiredError(QStringLiteral("giorno"), QStringLiteral("Il campo 'Giorno' deve avere un valore"));
    }
}

// The Save action, also run when the dialog closes with a pending period. The order matters:
// check, fill a new row from the controls, post, send, read again. An exception on the way skips
// the closing and opening of the query at the end, which would lose what was typed.
void TfrmDispoMezzi::btnChiudiClick()
{
    Query *q = query();
    if (q->isEditing())
        checkPeriod(); // a refused period stays pending as typed
    if (isNewPeriod()) {
        // A new period takes its values from the controls, as the operator sees them.
        const bool ended = ui->rdiFine->isChecked();
        // An ended period has no position, an open one has SEDE or the code of the post chosen.
        // With the post button ticked and nothing chosen in the list it is empty.
        QString post = QStringLiteral("SEDE");
        if (ended)
            post.clear();
        else if (ui->rdiColonnina->isChecked())
            post = chosenCode(ui->COLONNINA);
        const std::pair<const char *, QVariant> values[] = {
            {"giorno", ui->Giorno->date()},
            {"mezzo", chosenCode(ui->MEZZO)},
            {"ora_inizio", timeText(ui->ora_inizio)},
            {"ora_fine", ended ? timeText(ui->ora_fine) : QString()},
            {"convenzione", convenzione()},
            {"operativa", ended ? 0 : 1},
            {"posizione", post}};
        if (!q->isEditing())
            q->edit(); // a new period kept by a save that failed
        for (const auto &[name, value] : values)
            q->setValue(QString::fromLatin1(name), value);
    }
    // Posting only moves the row into the query's cached changes; applyUpdates below is what sends
    // it to the server.
    if (q->isEditing())
        q->post();
    // One transaction, on a new link when the old one broke meanwhile; a new period goes through
    // the insert statement of the update object with the values above.
    try {
        // A vehicle or post chosen must still be stored, and stays so until the commit.
        frame::ModServ->Database->applyUpdates(
            {q}, [this] { lists_->checkChoices(frame::ModServ->Database, QStringLiteral("Salva")); });
    } catch (const StaleChoiceError &e) {
        // The post above took the row out of edit. It is put back so that the controls accept
        // another choice and the next save finds it.
        if (q->updatesPending() && !q->isEditing())
            q->edit();
        lists_->readAgain(); // to choose again from the lists as stored
        decorateLists();
        messageDlg(e.message(), MsgKind::Warning, mbOK);
        abortSilently();
    } catch (...) {
        if (q->updatesPending() && !q->isEditing())
            q->edit(); // what was typed stays pending, in edit as before the save
        throw;
    }
    // Reached only after the commit. The same week is read again, so a new period whose day lies
    // in another week is stored but does not appear in the grid.
    q->close();
    q->open();
    setEditing(false);
}

void TfrmDispoMezzi::acnDeleteExecute()
{
    if (!frame::AskConfirmation(QStringLiteral("Eliminare la riga selezionata?")))
        return;
    Query *q = query();
    // The deletion is only cached here and reaches the server with applyUpdates below.
    q->deleteRecord();
    for (QWidget *w : {static_cast<QWidget *>(ui->grpOrari), static_cast<QWidget *>(ui->grpPartenza),
                       static_cast<QWidget *>(ui->grpConvenzione)})
        w->setEnabled(false);
    // After the last row of the week is deleted no period is current, so the day picker goes back
    // to today and the end button is unticked.
    showPeriodOrToday();
    try {
        frame::ModServ->Database->applyUpdates({q});
    } catch (...) {
        q->cancelUpdates(); // the row refused by the server shows again
        throw;
    }
}

void TfrmDispoMezzi::acnUndoExecute()
{
    Query *q = query();
    // Drops the row in edit and then the cached changes. A new period kept by a failed save is
    // among the latter, so cancel() alone would leave it in the grid.
    q->cancel();
    q->cancelUpdates();
    showPeriodOrToday();
    ui->ora_fine->setEnabled(false);
    setEditing(false);
}

void TfrmDispoMezzi::acnCloseExecute() { close(); }

// Tells whether the dialog may close. With nothing in edit and nothing unsent it may at once;
// otherwise the period is saved first. `stored` turns true only when the save returns normally, so
// a refusal such as a missing vehicle keeps the dialog open until the period is completed or
// undone.
bool TfrmDispoMezzi::FormCloseQuery()
{
    const Query *q = query();
    if (!q || (!q->isEditing() && !q->updatesPending()))
        return true;
    bool stored = false;
    guard([&] {
        btnChiudiClick();
        stored = true;
    });
    return stored;
}

void TfrmDispoMezzi::closeEvent(QCloseEvent *e)
{
    if (!FormCloseQuery()) {
        e->ignore(); // what was typed stays, with the server's refusal shown
        return;
    }
    // QDialog::closeEvent calls reject() on a visible dialog. The flag makes that call end the
    // dialog; without it reject() would call close() again, and the two would go round in a
    // circle.
    closing_ = true;
    QDialog::closeEvent(e);
    closing_ = false;
}

// Reached in two ways: from Escape, where it starts a close and so the saving, and from within
// closeEvent, where the saving is done and the dialog really ends.
void TfrmDispoMezzi::reject()
{
    // Escape closes as the close box does: a pending period is stored first.
    if (closing_)
        QDialog::reject();
    else
        close();
}

} // namespace registries
