#include "registries/UntSoci.h"

#include "ui_UntSoci.h"

#include "frame/Schema.h"
#include "frame/UntCommon.h"
#include "frame/UntException.h"
#include "frame/dmMod.h"
#include "platform/AheadCount.h"
#include "platform/ColumnFitter.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/PendingEdits.h"
#include "platform/WindowedModel.h"
#include "registries/LoggedCount.h"
#include "registries/UntSociExport.h"

#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QHideEvent>
#include <QShowEvent>
#include <QTableView>
#include <QToolButton>

namespace registries {

using namespace platform;

namespace {

Table *membersTable() { return frame::ModServ ? frame::ModServ->TblSoci : nullptr; }
frame::TModServ *mod() { return frame::ModServ; }

// The members stored, kept by the main data module for as long as it lives: each opening of the
// registry follows the members' log from where the last one left it, so that only the first one
// counts them. None without a module.
LoggedCount *membersCount() { return mod() ? LoggedCount::keptBy(mod(), mod()->Database, LoggedCount::members()) : nullptr; }

// A card number that another member holds: the member is kept as typed.
struct CardTaken {
    int card;
};

Query *listQuery(QObject *owner, const char *name, const QString &sql, const QString &table, const UpdateSql &u)
{
    auto *q = new Query(mod() ? mod()->Database : nullptr, QString::fromLatin1(name), owner);
    q->setSql(sql);
    q->setCachedUpdates(true);
    q->setUpdateTable(table);
    q->setFieldInfo(schema::table(table).fields);
    q->setUpdateSql(u);
    return q;
}

// A grid over a detail list: editable cells, the list's current row and the grid's kept together.
void showList(QTableView *grid, Query *list, const QStringList &columns, const QStringList &titles)
{
    auto *model = new DatasetModel(list, grid);
    model->setColumns(columns);
    model->setTitles(titles);
    model->attachView(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
}

} // namespace

TFrmSoci::TFrmSoci(QWidget *parent) : TFrmSoci(nullptr, parent) {}

std::unique_ptr<TFrmSoci> TFrmSoci::opening(QWidget *parent)
{
    // A first count starts before the frame is built; later ones follow the log when shown.
    LoggedCount *count = membersCount();
    return std::unique_ptr<TFrmSoci>(new TFrmSoci(count ? count->countAhead() : nullptr, parent));
}

TFrmSoci::TFrmSoci(std::unique_ptr<AheadCount> count, QWidget *parent)
    : RegistryForm(membersTable(), QStringLiteral("dtsSociList"), UpdateMode::WhereAll, parent), ui(new Ui::TFrmSoci),
      aheadCount_(std::move(count))
{
    setObjectName(QStringLiteral("FrmSoci"));
    setCaptions(QStringLiteral("Gestione Soci"), QStringLiteral("SOCI"), QString());
    searchLabel()->hide();
    rdiNome = new QRadioButton(QStringLiteral("NOME"), this);
    rdiNome->setObjectName(QStringLiteral("rdiNome"));
    rdiNome->setChecked(true);
    rdiTessera = new QRadioButton(QStringLiteral("TESSERA"), this);
    rdiTessera->setObjectName(QStringLiteral("rdiTessera"));
    searchLine()->insertWidget(0, rdiTessera);
    searchLine()->insertWidget(0, rdiNome);
    acnSearch->setText(QStringLiteral("&Search"));
    if (auto *b = findChild<QToolButton *>(QStringLiteral("btnSearch")))
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    acnClose->setText(QStringLiteral("&Close"));
    setRowName(QStringLiteral("il socio"), QStringLiteral("NOMINATIVO"));

    const QString byMember = QStringLiteral(" WHERE id_socio= :ID_SOCIO");
    qryFamiliari = listQuery(
        this, "qryFamiliari", QStringLiteral("SELECT * FROM soci_familiari") + byMember, QStringLiteral("soci_familiari"),
        {QStringLiteral("update soci_familiari set ID_SOCIO = :ID_SOCIO, FAMILIARE = :FAMILIARE where ID_FAMILIARI = "
                        ":OLD_ID_FAMILIARI"),
         QStringLiteral("insert into soci_familiari (ID_SOCIO, FAMILIARE) values (:ID_SOCIO, :FAMILIARE)"),
         QStringLiteral("delete from soci_familiari where ID_FAMILIARI = :OLD_ID_FAMILIARI")});
    qryRinnovi = listQuery(
        this, "qryRinnovi", QStringLiteral("SELECT * FROM soci_rinnovi") + byMember + QStringLiteral(" ORDER BY data_rinnovo DESC"),
        QStringLiteral("soci_rinnovi"),
        {QStringLiteral("update soci_rinnovi set ID_SOCIO = :ID_SOCIO, ANNO = :ANNO, QUOTA = :QUOTA, DATA_RINNOVO = "
                        ":DATA_RINNOVO where ID_RINNOVO = :OLD_ID_RINNOVO"),
         QStringLiteral("insert into soci_rinnovi (ID_SOCIO, ANNO, QUOTA, DATA_RINNOVO) values (:ID_SOCIO, :ANNO, :QUOTA, now())"),
         QStringLiteral("delete from soci_rinnovi where ID_RINNOVO = :OLD_ID_RINNOVO")});
    qryCard_ = new Query(mod() ? mod()->Database : nullptr, QStringLiteral("qryCard"), this);
    qryCard_->setReadOnly(true);
    // A new row of a list is the member's from its start: with nothing else typed it is blank.
    for (Query *list : {qryFamiliari, qryRinnovi})
        list->onNewRecord = [this](Dataset &row) {
            if (Table *t = table())
                row.setValue(QStringLiteral("ID_SOCIO"), t->value(QStringLiteral("ID_SOCIO")));
        };
    // Rows of the lists waiting in their caches show beside the member's and keep Salva on.
    for (Query *list : {qryFamiliari, qryRinnovi}) {
        connect(list, &Dataset::stateChanged, this, [this] { stateChange(); });
        connect(list, &Dataset::rowsReset, this, [this] { stateChange(); });
    }
    new DataSource(QStringLiteral("dtsFamiliari"), qryFamiliari, this);
    new DataSource(QStringLiteral("dtsRinnovi"), qryRinnovi, this);

    // The members list: card number, highest first, read a page at a time.
    TableDef listDef{QStringLiteral("soci"), {}};
    for (const char *col : {"ID_SOCIO", "TESSERA", "NOMINATIVO", "DATA_DI_NASCITA"})
        listDef.fields << *schema::table(QStringLiteral("soci")).find(QString::fromLatin1(col));
    qrySoci = new Table(mod() ? mod()->Database : nullptr, QStringLiteral("qrySoci"), listDef, this);
    qrySoci->setReadOnly(true);
    qrySoci->setWindow(50);
    qrySoci->setFetchOnOpen(false);

    auto *details = new QTabWidget(this);
    ui->setupUi(details);
    PageDettagli = details;
    VALIDITA = ui->VALIDITA;
    FamList = ui->FamList;
    RinnList = ui->RinnList;
    btnAddFamiliare = ui->btnAddFamiliare;
    btnDelFamiliare = ui->btnDelFamiliare;
    btnAddRinnovo = ui->btnAddRinnovo;
    btnDelRinnovo = ui->btnDelRinnovo;
    VALIDITA->setAutoFillBackground(true);

    const QFontMetrics fm = fontMetrics();
    auto width = [&fm](int chars, QChar c) { return fm.horizontalAdvance(QString(chars, c)) + 14; };
    fitEditsToColumns(details);
    for (QLineEdit *e : {ui->TESSERA, ui->VALIDITA, ui->ZONA, ui->CAP}) {
        e->setMinimumWidth(width(7, QLatin1Char('0')));
        e->setMaximumWidth(width(10, QLatin1Char('0')));
    }
    ui->PROVINCIA->setMinimumWidth(width(3, QLatin1Char('N')));
    ui->PROVINCIA->setMaximumWidth(width(4, QLatin1Char('N')));
    for (QLineEdit *e : {ui->NATOIL, ui->DATA_TESSERAMENTO})
        e->setMinimumWidth(width(10, QLatin1Char('0')));
    // A town as long as its column (40 capitals and spaces) shows whole beside the province, zone
    // and postcode, or the date of birth.
    for (QLineEdit *e : {ui->CITTA, ui->NATOA})
        e->setMinimumWidth(width(36, QLatin1Char('N')));
    setDetails(details, {ui->TabGen, ui->TabFamiliari, ui->TabRinnovi}, ui->NOMINATIVO);

    showList(FamList, qryFamiliari, {QStringLiteral("FAMILIARE")}, {QStringLiteral("Familiare")});
    FamList->setColumnWidth(0, width(60, QLatin1Char('N')));
    showList(RinnList, qryRinnovi, {QStringLiteral("DATA_RINNOVO"), QStringLiteral("ANNO"), QStringLiteral("QUOTA")},
             {QStringLiteral("Data rinnovo"), QStringLiteral("Anno Rinnovato"), QStringLiteral("Quota (€)")});
    RinnList->setColumnWidth(0, width(19, QLatin1Char('0')));
    RinnList->setColumnWidth(1, fm.horizontalAdvance(QStringLiteral("Anno Rinnovato")) + 24);
    RinnList->setColumnWidth(2, fm.horizontalAdvance(QStringLiteral("Quota (€)")) + 40);

    exportPage = new TFrmSociExport(this);
    PAGESOCI->addTab(exportPage, QStringLiteral("Estrazione"));

    onClicked(btnAddFamiliare, [this] { btnAddFamiliareClick(); });
    onClicked(btnAddRinnovo, [this] { btnAddRinnovoClick(); });
    onClicked(btnDelFamiliare, [this] { btnDelFamiliareClick(); });
    onClicked(btnDelRinnovo, [this] { btnDelRinnovoClick(); });

    listModel_ = new WindowedModel(qrySoci, this);
    listModel_->setColumns({QStringLiteral("ID_SOCIO"), QStringLiteral("TESSERA"), QStringLiteral("NOMINATIVO"),
                            QStringLiteral("DATA_DI_NASCITA")});
    listModel_->setTitles({QStringLiteral("ID"), QStringLiteral("Tessera"), QStringLiteral("Nominativo"),
                           QStringLiteral("Data di nascita")});
    listModel_->setOrderField(QStringLiteral("TESSERA"), true);
    listModel_->setReadOnly(true);
    setListModel(listModel_);
    // The grid shows the list from the first time "Elenco" is shown: over 100,000 members a grid
    // sets up a row of its header for each, which an opening on "Dettagli" does without.
    connect(PAGESOCI, &QTabWidget::currentChanged, this, [this] {
        if (PAGESOCI->currentWidget() == tablista)
            guard([this] { showListGrid(); });
    });
    setMinimumSize(fm.horizontalAdvance(QString(95, QLatin1Char('n'))), fm.height() * 36);
}

TFrmSoci::~TFrmSoci() { delete ui; }

void TFrmSoci::showListGrid()
{
    if (DBGrid1->model() == listModel_)
        return;
    listModel_->attachView(DBGrid1);
    const QFontMetrics fm = fontMetrics();
    auto width = [&fm](int chars, QChar c) { return fm.horizontalAdvance(QString(chars, c)) + 14; };
    // The columns as wide as the values in sight need, as designed where there is more room.
    ColumnFitter::install(DBGrid1, {width(7, QLatin1Char('0')), width(8, QLatin1Char('0')), width(30, QLatin1Char('N')),
                                    fm.horizontalAdvance(QStringLiteral("Data di nascita")) + 24});
    // The list's current member, current in the grid as it would be had the grid shown it all along.
    const int row = listModel_->rowOfCurrent();
    if (row >= 0)
        listModel_->holdingView([&] { DBGrid1->setCurrentIndex(listModel_->index(row, 0)); });
}

// ---------------------------------------------------------------- the member's details

void TFrmSoci::showValidity(const QVariant &year)
{
    const bool none = !year.isValid() || year.isNull();
    VALIDITA->setText(none ? QString() : year.toString());
    QColor colour = Qt::black;
    if (!none)
        colour = year.toInt() < QDate::currentDate().year() ? QColor(255, 0, 0) : QColor(0, 255, 0);
    QPalette p = VALIDITA->palette();
    p.setColor(QPalette::Base, colour);
    p.setColor(QPalette::Window, colour);
    p.setColor(QPalette::Text, Qt::black);
    VALIDITA->setPalette(p);
}

void TFrmSoci::LoadMemberDetails(int key)
{
    qryFamiliari->close();
    qryRinnovi->close();
    qryFamiliari->setParam(QStringLiteral("ID_SOCIO"), key);
    qryRinnovi->setParam(QStringLiteral("ID_SOCIO"), key);
    qryFamiliari->open();
    qryRinnovi->open();
    // The latest renewal, first in the list as read, gives the validity.
    showValidity(qryRinnovi->isEmpty() ? QVariant() : qryRinnovi->value(QStringLiteral("ANNO")));
    Field *renewed = qryRinnovi->fieldByName(QStringLiteral("DATA_RINNOVO"));
    renewed->setReadOnly(true); // the server stamps it
    renewed->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
}

void TFrmSoci::CloseMemberQueries()
{
    qryFamiliari->close();
    qryRinnovi->close();
    qrySoci->close();
}

void TFrmSoci::OpenMemberQueries()
{
    qryFamiliari->open();
    qryRinnovi->open();
    openList();
}

void TFrmSoci::RefreshMemberQueries()
{
    CloseMemberQueries();
    OpenMemberQueries();
}

QVariant TFrmSoci::selectedKey() const
{
    if (!qrySoci->isActive() || qrySoci->currentIndex() < 0)
        return {};
    return qrySoci->value(QStringLiteral("ID_SOCIO"));
}

void TFrmSoci::openList()
{
    if (qrySoci->isActive())
        return;
    qrySoci->open();
    std::optional<int> counted;
    if (LoggedCount *members = membersCount())
        counted = members->count(std::move(aheadCount_)); // made ahead (opening()) for the first showing only
    listModel_->refresh(counted);
    // The member table holds the same rows: it takes the list's count rather than counting again.
    if (Table *t = table(); t && t->isActive())
        t->setServerCount(listModel_->serverRows());
    listModel_->moveTableTo(0); // the highest card number, as a list read afresh starts
}

void TFrmSoci::reopenList()
{
    qrySoci->close();
    openList();
}

void TFrmSoci::LocateSelectedRow()
{
    const QVariant key = selectedKey();
    if (key.isValid() && !key.isNull())
        table()->locate(QStringLiteral("ID_SOCIO"), key, LocateOptions{false, false});
    LoadMemberDetails(key.isValid() && !key.isNull() ? key.toInt() : -1);
}

// ---------------------------------------------------------------- commands

int TFrmSoci::nextCardNumber()
{
    qryCard_->close();
    qryCard_->setSql(QStringLiteral("SELECT MAX(TESSERA) AS highest FROM soci"));
    qryCard_->open();
    const int highest = qryCard_->value(QStringLiteral("highest")).toInt(); // an empty table: 0
    qryCard_->close();
    return highest + 1;
}

void TFrmSoci::checkCardNumber(bool lock)
{
    // The member being edited and every other member whose change waits in the cache.
    Table *t = table();
    const int cardIndex = t->fieldByName(QStringLiteral("TESSERA"))->index();
    const int idIndex = t->fieldByName(QStringLiteral("ID_SOCIO"))->index();
    QList<std::pair<QVariant, QVariant>> cards;
    if (t->isEditing())
        cards.append({t->value(QStringLiteral("TESSERA")), t->value(QStringLiteral("ID_SOCIO"))});
    const RowPtr current = t->isEditing() ? t->loadedRow(t->currentIndex()) : RowPtr();
    for (const RowPtr &row : t->pendingRows())
        if (row != current && (row->status == RowStatus::Inserted || row->status == RowStatus::Modified))
            cards.append({row->values[cardIndex], row->values[idIndex]});
    for (const auto &[card, id] : cards) {
        if (!card.isValid() || card.isNull())
            continue; // the post names the empty column
        qryCard_->close();
        // Inside the save's transaction the read also locks the number until the member is written.
        qryCard_->setSql(
            QStringLiteral("SELECT COUNT(*) AS holders FROM soci WHERE TESSERA = :TESSERA AND ID_SOCIO <> :ID_SOCIO")
            + (lock ? QStringLiteral(" FOR UPDATE") : QString()));
        qryCard_->setParam(QStringLiteral("TESSERA"), card);
        qryCard_->setParam(QStringLiteral("ID_SOCIO"), id.isNull() ? QVariant(-1) : id);
        qryCard_->open();
        const int holders = qryCard_->value(QStringLiteral("holders")).toInt();
        qryCard_->close();
        if (holders > 0)
            throw CardTaken{card.toInt()};
    }
}

static void refuseCard(const CardTaken &taken)
{
    messageDlg(QStringLiteral("Il numero di tessera %1 è già assegnato a un altro socio.\nIndicare un altro numero.")
                   .arg(taken.card),
               MsgKind::Warning, mbOK);
}

void TFrmSoci::newRecord()
{
    EnableDetails();
    showDetailsPage();
    const int card = nextCardNumber(); // what the server holds now, not the list as last read
    Table *t = table();
    t->insert();
    t->setValue(QStringLiteral("TRATTAMENTO_DATI"), 1);
    t->setValue(QStringLiteral("TESSERA"), card);
    LoadMemberDetails(-1);
    ui->NOMINATIVO->setFocus();
}

void TFrmSoci::modifyRecord()
{
    RegistryForm::modifyRecord();
    ui->NOMINATIVO->setFocus();
}

void TFrmSoci::discardEdits()
{
    DisableDetails();
    for (Dataset *ds : std::initializer_list<Dataset *>{table(), qryFamiliari, qryRinnovi}) {
        if (ds->isActive())
            ds->cancel();
        ds->cancelUpdates();
    }
    LocateSelectedRow();
}

void TFrmSoci::undoChanges()
{
    if (!frame::AskConfirmation(QStringLiteral("Annullare le modifiche ?")))
        return;
    discardEdits();
}

bool TFrmSoci::holdsPendingEdits() const
{
    return RegistryForm::holdsPendingEdits() || editsPending({qryFamiliari, qryRinnovi});
}

void TFrmSoci::detailsPageLeft()
{
    if (table() && table()->isEditing())
        discardEdits();
}

void TFrmSoci::saveChanges()
{
    Table *t = table();
    const QList<Dataset *> all{t, qryFamiliari, qryRinnovi};
    DisableDetails();
    bool posted = false;
    int pending = 0;
    QList<RefusedChange> refused;
    try {
        for (Dataset *ds : all)
            ds->checkRefused(); // a value refused in any of them keeps all three as typed
        // Every pending change of the three is written, also rows posted earlier by a move in a
        // grid or kept from a save that failed. Inside the transaction the card check also locks
        // the number until the member is written.
        refused = frame::ModServ->Database->applyUpdatesDroppingRefused(all, [&] {
            if (t->isEditing() || t->updatesPending())
                checkCardNumber(true);
            for (Dataset *ds : all)
                if (ds->isActive() && ds->isEditing())
                    ds->post();
            posted = true;
            pending = 0;
            for (Dataset *ds : all)
                pending += ds->pendingCount();
        });
    } catch (const CardTaken &taken) {
        EnableDetails(); // the member stays as typed: the operator gives another number
        refuseCard(taken);
        abortSilently();
    } catch (const std::exception &e) {
        if (!posted && !dynamic_cast<const ConnectionLostError *>(&e)) {
            EnableDetails(); // a row refused by its post stays in edit, its message names the column
            throw;
        }
        // The pending changes are kept, the rows as before the attempt: the retry writes them once.
        if (!posted)
            EnableDetails();
        frame::reportKeptWriteFailure(this, e);
    }
    const QVariant key = t->value(QStringLiteral("ID_SOCIO"));
    RefreshMemberQueries();
    LoadMemberDetails(key.isNull() ? -1 : key.toInt());
    tellRefused(refused, pending > 0); // counted in the round that wrote
}

QList<Dataset *> TFrmSoci::cachedDatasets() const { return {table(), qryFamiliari, qryRinnovi}; }

bool TFrmSoci::currentRowWaits() const
{
    return RegistryForm::currentRowWaits() || qryFamiliari->updatesPending() || qryRinnovi->updatesPending();
}

void TFrmSoci::shownRowGone()
{
    RefreshMemberQueries();
    const QVariant key = table()->currentIndex() >= 0 ? table()->value(QStringLiteral("ID_SOCIO")) : QVariant();
    LoadMemberDetails(key.isValid() && !key.isNull() ? key.toInt() : -1);
}

bool TFrmSoci::outcomeUnknown() const
{
    return RegistryForm::outcomeUnknown() || qryFamiliari->outcomeUnknown() || qryRinnovi->outcomeUnknown();
}

QString TFrmSoci::rowName(const RefusedChange &c) const
{
    if (c.dataset == qryFamiliari)
        return QStringLiteral("il familiare \"") + readText(c, QStringLiteral("FAMILIARE")) + u'"';
    if (c.dataset == qryRinnovi)
        return QStringLiteral("il rinnovo dell'anno ") + readText(c, QStringLiteral("ANNO"));
    return RegistryForm::rowName(c);
}

void TFrmSoci::afterDeleteWrite() { reopenList(); } // the lists still show the deleted member

void TFrmSoci::search()
{
    Table *t = table();
    if (!t->isActive())
        return;
    if (rdiNome->isChecked()) {
        t->locate(QStringLiteral("NOMINATIVO"), edSearch->text(), LocateOptions{true, true});
    } else {
        // Not a whole number: the data layer's conversion message, and nothing moves.
        const QVariant card = t->fieldByName(QStringLiteral("TESSERA"))->coerce(edSearch->text());
        t->locate(QStringLiteral("TESSERA"), card, LocateOptions{false, false});
    }
    const QVariant key = t->currentIndex() >= 0 ? t->value(QStringLiteral("ID_SOCIO")) : QVariant();
    LoadMemberDetails(key.isValid() && !key.isNull() ? key.toInt() : -1);
}

void TFrmSoci::addDetailRow(Query *list, QTableView *grid)
{
    Table *t = table();
    // A new member is written at once, so that its rows have its key; so is one whose writing here
    // failed or lost its answer (the write first finds out what the server stored).
    const bool unwritten = t->currentIndex() >= 0 && t->value(QStringLiteral("ID_SOCIO")).isNull();
    if (t->state() == DsState::Insert || unwritten) {
        try {
            if (t->state() == DsState::Insert) // an unwritten one had its number checked then
                checkCardNumber(false);
        } catch (const CardTaken &taken) {
            refuseCard(taken);
            abortSilently();
        }
        t->post();
        try {
            frame::ModServ->Database->applyUpdates({t});
        } catch (const std::exception &e) {
            frame::reportKeptWriteFailure(this, e);
        }
        t->locate(QStringLiteral("ID_SOCIO"), t->value(QStringLiteral("ID_SOCIO")), LocateOptions{false, false});
        t->edit();
    }
    if (list->isActive() && list->isEditing())
        list->post();
    list->append(); // with the member's key (onNewRecord)
    grid->setFocus();
}

void TFrmSoci::removeDetailRow(Query *list)
{
    if (!frame::AskConfirmation(QStringLiteral("Eliminare la riga selezionata?")))
        return;
    list->deleteRecord();
    try {
        frame::ModServ->Database->applyUpdates({list});
    } catch (const std::exception &e) {
        frame::reportKeptWriteFailure(this, e);
    }
}

// ---------------------------------------------------------------- showing

void TFrmSoci::showEvent(QShowEvent *e)
{
    if (!e->spontaneous()) {
        resize(size().expandedTo(minimumSizeHint())); // every value whole, as its layout asks
        if (QWidget *owner = parentWidget())
            move(owner->window()->geometry().center() - rect().center());
        else
            centreOnScreen(this);
    }
    RegistryForm::showEvent(e);
    if (!e->spontaneous())
        exportPage->setDefaultFile();
}

void TFrmSoci::hideEvent(QHideEvent *e)
{
    RegistryForm::hideEvent(e);
    if (!e->spontaneous())
        guard([this] { CloseMemberQueries(); });
}

} // namespace registries
