/*
 * Runs the entry page for a doctor's visit at an address, over the current service row. The
 * constructor binds and sizes the controls and then connects them; the handlers go through
 * ServiceFrameCommon, for the vehicle, the address, the map and the four times. No control waits
 * for an outcome here.
 */
#include "register/svrFrameGuardiaMed.h"

#include "ui_svrFrameGuardiaMed.h"

#include "platform/Binder.h"
#include "platform/ElidedValue.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "register/FrameMetrics.h"
#include "register/ServiceFrameCommon.h"
#include "register/dmServizi.h"

namespace reg {

using namespace platform;

// The service row must be current by now, because the sheet number is copied into its label once,
// at the end.
TFrameGuardiaMedica::TFrameGuardiaMedica(QWidget *owner, TdmdServizi *dm)
    : QWidget(owner), ui(new Ui::TFrameGuardiaMedica), dmServizio(dm), common(new ServiceFrameCommon(this, dm))
{
    ui->setupUi(this);
    Binder::bind(this, dmServizio);
    ui->LUOGO->hide();

    dressStampButtons({ui->sbpartenza, ui->sbposto, ui->sbfine, ui->sblibero});
    fitTimeEdits(this);
    fitEdit(ui->INDIRIZZO, QStringLiteral("VIA DEI MILLE"));
    fitEdit(ui->CIVICO, QStringLiteral("000/A"), true);
    fitEdit(ui->KM, QStringLiteral("000000"), true);
    fitEdit(ui->BOLLA, QStringLiteral("000000"), true);

    wire();
    ui->lblScheda->setText(dmServizio->TblServizi->fieldByName(QStringLiteral("num"))->asString());
}

// Frees the Ui holder only; the widgets go with the frame.
TFrameGuardiaMedica::~TFrameGuardiaMedica() { delete ui; }

// Called once, after the binding; a second call would connect the handlers again.
void TFrameGuardiaMedica::wire()
{
    ServiceFrameCommon *c = common;
    for (QComboBox *crew : {ui->AUTISTA, ui->MILITE2, ui->CENTRALINO})
        c->CleanComboBox(crew);
    c->onChoice(ui->MEZZO, [this] { common->MEZZOClick(ui->MEZZO); });
    // The place is made from street and number alone, as this page has no crossroads; leaving
    // either field passes both.
    for (QLineEdit *e : {ui->INDIRIZZO, ui->CIVICO}) {
        ServiceFrameCommon::upperCase(e);
        ElidedValue::install(e); // a long street shown from its start once the focus leaves it
        c->onLeave(e, [this] { common->genLuogo(QStringLiteral("luogo"), ui->INDIRIZZO, ui->CIVICO); });
    }
    onClicked(ui->GetMap, [this] { common->GetMapClick(ui->luogo_citta, ui->INDIRIZZO, ui->CIVICO); });
    onClicked(ui->sbpartenza, [this] { sbpartenzaClick(); });
    onClicked(ui->sbposto, [this] { sbpostoClick(); });
    onClicked(ui->sbfine, [this] { sbfineClick(); });
    onClicked(ui->sblibero, [this] { sbliberoClick(); });
}

// Each button stamps the column of its own row, whatever the outcome.
void TFrameGuardiaMedica::sbpartenzaClick() { common->stampTime(QStringLiteral("ora_part")); }
void TFrameGuardiaMedica::sbpostoClick() { common->stampTime(QStringLiteral("ora_posto")); }
void TFrameGuardiaMedica::sbfineClick() { common->stampTime(QStringLiteral("ora_lib")); }
void TFrameGuardiaMedica::sbliberoClick() { common->stampTime(QStringLiteral("ora_fine")); }

} // namespace reg
