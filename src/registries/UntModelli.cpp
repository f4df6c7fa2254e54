/*
 * Runs the dialog that edits transport templates on top of RegistryForm, with one table serving as
 * both the list and the edited row. The journey's leg is held by two radio buttons: a change of
 * current row sets them from `viaggio`, and posting a row writes them back. Two buttons open the
 * hospital picker and copy the chosen place and town into the row being edited. The client table
 * is opened when the dialog is shown and closed when it is hidden. Without the main data module
 * there is no table, and the list is not built.
 */
#include "registries/UntModelli.h"

#include "ui_UntModelli.h"

#include "frame/dmMod.h"
#include "platform/DatasetModel.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "register/UntOspedale.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QHideEvent>
#include <QShowEvent>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>

#include <memory>

namespace registries {

TFrmModelli *FrmModelli = nullptr;

using namespace platform;

namespace {

// Passed to the base constructor, so it must work before any member of the form exists; null when
// there is no data module.
Table *templatesTable() { return frame::ModServ ? frame::ModServ->TblModelli : nullptr; }

} // namespace

TFrmModelli::TFrmModelli(QWidget *parent)
    : RegistryForm(templatesTable(), QStringLiteral("dtsVolunteer"), UpdateMode::WhereChanged, parent),
      ui(new Ui::TFrmModelli)
{
    setObjectName(QStringLiteral("FrmModelli"));
    // Giving the hints explicitly replaces the default set: the title bar has a close button but
    // none to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setCaptions(QStringLiteral("Gestione Modelli"), QStringLiteral("MODELLI"), QStringLiteral("Cerca :"));
    auto *details = new QGroupBox(this);
    ui->setupUi(details);
    grpModifica = details;
    rdiAndata = ui->rdiAndata;
    rdiRitorno = ui->rdiRitorno;

    // Edits as wide as their columns; times, numbers and the postcode as wide as they can be.
    const QFontMetrics fm = fontMetrics();
    // Pixels for `chars` copies of `c` plus 14 to spare: width(5, '0') is five zeros in the form's
    // font and 14 pixels.
    auto width = [&fm](int chars, QChar c) { return fm.horizontalAdvance(QString(chars, c)) + 14; };
    fitEditsToColumns(details);
    for (QLineEdit *e : {ui->ora_serv, ui->ora_fine})
        e->setMinimumWidth(width(5, QLatin1Char('0')));
    ui->CAP->setMinimumWidth(width(6, QLatin1Char('0')));
    ui->km->setMinimumWidth(width(6, QLatin1Char('0')));
    ui->costo->setMinimumWidth(width(9, QLatin1Char('0')));
    ui->RICHIEDENTE->setMinimumWidth(width(30, QLatin1Char('N')));

    setDetails(details, {details}, ui->IDENTIFICATIVO);
    setSearchField(QStringLiteral("identificativo"));
    setRowName(QStringLiteral("il modello"), QStringLiteral("identificativo"));
    setNewRowAppended(true);
    setSearchOnEnter(false);
    acnClose->setText(QStringLiteral("&Uscita"));

    connect(ui->btnOspedaliFrom, &QToolButton::clicked, this, [this] { guard([this] { btnOspedaliFromClick(); }); });
    connect(ui->btnOspedaliTo, &QToolButton::clicked, this, [this] { guard([this] { btnOspedaliToClick(); }); });

    followCurrentRow([this] { dtsVolunteerDataChange(); });
    if (Table *t = table()) {

        // The list is the registry itself: selecting a row makes it the current template.
        auto *model = new DatasetModel(t, DBGrid1);
        model->setColumns({QStringLiteral("id"), QStringLiteral("identificativo"), QStringLiteral("viaggio"),
                           QStringLiteral("nominativo")});
        model->setTitles({QStringLiteral("id"), QStringLiteral("Identificativo"), QStringLiteral("Viaggio di"),
                          QStringLiteral("Nome e Cognome")});
        model->setReadOnly(true);
        // The list shows the current template selected, wherever it became current.
        model->attachView(DBGrid1);
        // Columns as wide as their titles and the values they hold; the name takes the rest.
        QHeaderView *header = DBGrid1->horizontalHeader();
        header->setSectionResizeMode(QHeaderView::ResizeToContents);
        // Must follow the call for all sections, which would otherwise undo it. Section 3 is
        // `nominativo` by its place in setColumns, so the index changes if the columns are
        // reordered.
        header->setSectionResizeMode(3, QHeaderView::Stretch);
    }
    // Roomy, and never less than its layout needs: no row of the details is squeezed.
    setMinimumSize(QSize(fm.horizontalAdvance(QString(90, QLatin1Char('n'))), fm.height() * 36).expandedTo(minimumSizeHint()));
}

TFrmModelli::~TFrmModelli()
{
    if (FrmModelli == this)
        FrmModelli = nullptr;
    delete ui;
}

void TFrmModelli::showEvent(QShowEvent *e)
{
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored; they neither move the dialog nor open the table.
    if (!e->spontaneous()) {
        centreOnScreen(this);
        guard([] {
            if (frame::ModServ && !frame::ModServ->tblCliente->isActive())
                frame::ModServ->tblCliente->open(); // the requesting clients of the lookup
        });
    }
    RegistryForm::showEvent(e);
}

void TFrmModelli::hideEvent(QHideEvent *e)
{
    RegistryForm::hideEvent(e);
    if (!e->spontaneous() && frame::ModServ)
        guard([] { frame::ModServ->tblCliente->close(); });
}

void TFrmModelli::dtsVolunteerDataChange()
{
    // Leaving the buttons alone during an edit matters because beforePostRow stores whatever they
    // show.
    Table *t = table();
    if (!t || t->state() != DsState::Browse)
        return;
    const Field *f = t->findField(QStringLiteral("viaggio"));
    // Any value but exactly "ANDATA", also an empty one, shows as the return leg, and the next
    // post of that row stores "RITORNO".
    if (f && f->asString() == QLatin1String("ANDATA"))
        rdiAndata->setChecked(true);
    else
        rdiRitorno->setChecked(true);
}

void TFrmModelli::fillDefaults() { table()->setValue(QStringLiteral("bolla"), QStringLiteral("False")); }

void TFrmModelli::beforePostRow()
{
    Table *t = table();
    if (t->isEditing())
        t->setValue(QStringLiteral("viaggio"), rdiAndata->isChecked() ? QStringLiteral("ANDATA") : QStringLiteral("RITORNO"));
}

// For the departure button the hospital's `ospedale` goes to `luogo` and its `paese` to
// `luogo_citta`.
void TFrmModelli::pickHospital(const QString &placeColumn, const QString &townColumn)
{
    Table *t = table();
    auto *picker = new reg::TFrmOspedali(this);
    reg::FrmOspedali = picker;
    std::unique_ptr<reg::TFrmOspedali> owned(picker);
    picker->setListSource(frame::ModServ->findChild<DataSource *>(QStringLiteral("DsrOspedali")));
    const int result = picker->exec();
    reg::FrmOspedali = nullptr;
    // Without an edited row the choice is dropped.
    if (result != reg::TFrmOspedali::mrYes || !t->isEditing())
        return;
    // The dialog returns only yes or no; the hospital itself is read from the current row of
    // TblOspedali.
    Table *hospitals = frame::ModServ->TblOspedali;
    t->setValue(placeColumn, hospitals->value(QStringLiteral("ospedale")));
    t->setValue(townColumn, hospitals->value(QStringLiteral("paese"))); // cut to the column's width
}

} // namespace registries
