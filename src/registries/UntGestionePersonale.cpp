#include "registries/UntGestionePersonale.h"

#include "ui_UntGestionePersonale.h"

#include "frame/dmMod.h"
#include "platform/ColumnFitter.h"
#include "platform/Dialogs.h"
#include "platform/WindowedModel.h"
#include "registries/LoggedCount.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>

namespace registries {

TFrmInsertVol *FrmInsertVol = nullptr;

using namespace platform;

namespace {

Table *staffTable() { return frame::ModServ ? frame::ModServ->TblGestVol : nullptr; }

} // namespace

TFrmInsertVol::TFrmInsertVol(QWidget *parent)
    : RegistryForm(staffTable(), QStringLiteral("dtsVolunteer"), UpdateMode::WhereKey, parent),
      ui(new Ui::TFrmInsertVol)
{
    setObjectName(QStringLiteral("FrmInsertVol"));
    setCaptions(QStringLiteral("Gestione PErsaonle"), QStringLiteral("PERSONALE"), QStringLiteral("NOME :"));
    auto *details = new QTabWidget(this);
    ui->setupUi(details);
    PageVol = details;
    M = ui->M;
    F = ui->F;

    // Edits as wide as their columns, in the font's capitals; dates as wide as a date.
    fitEditsToColumns(details);
    const QFontMetrics fm = fontMetrics();
    for (QComboBox *c : details->findChildren<QComboBox *>())
        c->setMinimumWidth(fm.horizontalAdvance(QString(22, QLatin1Char('N'))));

    setDetails(details, {ui->TabGen, ui->TabSocio, ui->TabTurni, ui->TabNote}, ui->COGNOME);
    setSearchField(QStringLiteral("cognome"));
    setRowName(QStringLiteral("la persona"), QStringLiteral("cognome"));

    followCurrentRow([this] { dtsVolunteerDataChange(); });

    // The list of every person by name, read a page at a time.
    if (frame::ModServ) {
        useWindowedGrid();
        count_ = LoggedCount::keptBy(this, frame::ModServ->Database, LoggedCount::staff());
        listModel_ = new WindowedModel(frame::ModServ->qryVolunteerList, this);
        listModel_->setColumns({QStringLiteral("id"), QStringLiteral("tessera"), QStringLiteral("cognome"),
                                QStringLiteral("grado")});
        listModel_->setTitles({QStringLiteral("id"), QStringLiteral("tessera"), QStringLiteral("cognome"),
                               QStringLiteral("grado")});
        listModel_->setOrderField(QStringLiteral("cognome"));
        listModel_->setPageSize(50); // about two screens: the first page is read at each opening
        listModel_->setReadOnly(true);
        setListModel(listModel_);
        listModel_->attachView(DBGrid1);
        ColumnFitter::install(DBGrid1); // the columns as wide as the names in sight, within the page
    }
}

TFrmInsertVol::~TFrmInsertVol()
{
    if (FrmInsertVol == this)
        FrmInsertVol = nullptr;
    delete ui;
}

void TFrmInsertVol::showEvent(QShowEvent *e)
{
    if (!e->spontaneous() && !sized_) {
        // Sized when first shown: measuring every page is not work for the program's start.
        sized_ = true;
        const QFontMetrics fm = fontMetrics();
        resize(sizeHint().expandedTo(QSize(fm.horizontalAdvance(QString(70, QLatin1Char('N'))), fm.height() * 34)));
    }
    if (!e->spontaneous())
        centreOnScreen(this);
    RegistryForm::showEvent(e);
}

void TFrmInsertVol::dtsVolunteerDataChange()
{
    Table *t = table();
    if (!t || t->state() != DsState::Browse)
        return;
    const Field *f = t->findField(QStringLiteral("sesso"));
    if (f && f->asString() == QLatin1String("M"))
        M->setChecked(true);
    else
        F->setChecked(true);
}

QVariant TFrmInsertVol::selectedKey() const
{
    Table *list = frame::ModServ ? frame::ModServ->qryVolunteerList : nullptr;
    if (!list || !list->isActive() || list->currentIndex() < 0)
        return {};
    return list->value(QStringLiteral("id"));
}

void TFrmInsertVol::openList()
{
    Table *list = frame::ModServ->qryVolunteerList;
    Table *staff = table();
    if (list->isActive()) {
        // Already open: not read again, the list keeps its position; the count says who is stored now.
        if (staff && staff->isActive())
            staff->setServerCount(count_->count());
        return;
    }
    list->open();
    listModel_->refresh(count_->count());
    // The registry table holds the same rows: it takes the list's count rather than counting again.
    if (staff && staff->isActive())
        staff->setServerCount(listModel_->serverRows());
    listModel_->moveTableTo(0); // the first person by name, as a list read afresh starts
}

void TFrmInsertVol::reopenList()
{
    Table *list = frame::ModServ->qryVolunteerList;
    list->close();
    openList();
    // The service forms offer whom the registry now holds as active.
    frame::ModServ->ActiveStaffChanged();
}

void TFrmInsertVol::fillDefaults()
{
    Table *t = table();
    t->setValue(QStringLiteral("servizio"), 1);
    t->setValue(QStringLiteral("aspett"), 0);
    t->setValue(QStringLiteral("dimiss"), 0);
    t->setValue(QStringLiteral("serv_int"), 1);
    t->setValue(QStringLiteral("indisposto"), 0);
    t->setValue(QStringLiteral("patente"), QStringLiteral("0"));
}

void TFrmInsertVol::beforePostRow()
{
    Table *t = table();
    if (t->isEditing())
        t->setValue(QStringLiteral("sesso"), M->isChecked() ? QStringLiteral("M") : QStringLiteral("F"));
}

} // namespace registries
