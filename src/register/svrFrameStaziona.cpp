/*
 * Sets up the entry frame for a standby and connects its controls. The constructor builds the
 * controls, binds them to the service module, puts the transport part in its unticked state, sizes
 * the edits and connects the handlers last. The vehicle choice, the address edits and the other
 * buttons pass their work to the shared helper in common. The transport tick box is handled here,
 * as it changes just what the operator can see and press.
 */
#include "register/svrFrameStaziona.h"

#include "ui_svrFrameStaziona.h"

#include "platform/Binder.h"
#include "platform/Dataset.h"
#include "platform/Dialogs.h"
#include "register/FrameMetrics.h"
#include "register/ServiceFrameCommon.h"
#include "register/dmServizi.h"

namespace reg {

using namespace platform;

TFrameStaziona::TFrameStaziona(QWidget *owner, TdmdServizi *dm)
    : QWidget(owner), ui(new Ui::TFrameStaziona), dmServizio(dm), common(new ServiceFrameCommon(this, dm))
{
    ui->setupUi(this);
    Binder::bind(this, dmServizio);

    ui->chkTrasportato->setChecked(false);
    // Called by hand, because wire() has not run yet and setChecked() emits no clicked signal.
    chkTrasportatoClick(); // the destination hidden, the persons button disabled
    ui->luogo_indirizzo->hide();

    fitTimeEdits(this);
    fitEdit(ui->INDIRIZZO, QStringLiteral("VIA DEI MILLE"));
    fitEdit(ui->luogo_civico_indirizzo, QStringLiteral("000/A"), true);
    fitEdit(ui->KM, QStringLiteral("000000"), true);
    fitEdit(ui->BOLLA, QStringLiteral("000000"), true);
    fitEdit(ui->COSTO, QStringLiteral("00000,00"));

    wire();
    ui->lblScheda->setText(dmServizio->TblServizi->fieldByName(QStringLiteral("num"))->asString());
}

TFrameStaziona::~TFrameStaziona() { delete ui; }

void TFrameStaziona::wire()
{
    ServiceFrameCommon *c = common;
    for (QComboBox *crew : {ui->CS, ui->AUTISTA, ui->MILITE, ui->MILITE2, ui->CENTRALINO})
        c->CleanComboBox(crew);
    c->onChoice(ui->MEZZO, [this] { common->MEZZOClick(ui->MEZZO); });
    for (QLineEdit *e : {ui->INDIRIZZO, ui->luogo_civico_indirizzo}) {
        ServiceFrameCommon::upperCase(e);
        // Leaving either edit passes both to genLuogo, so street and number are handled as a pair
        // whichever was changed.
        c->onLeave(e, [this] { common->genLuogo(QStringLiteral("luogo"), ui->INDIRIZZO, ui->luogo_civico_indirizzo); });
    }
    onClicked(ui->SpeedButton15, [this] { SpeedButton15Click(); });
    onClicked(ui->btnOspedaliTo, [this] { common->btnOspedaliToClick(ui->BOLLA); });
    onClicked(ui->Btntrasp, [this] { common->BtntraspClick(ui->Btntrasp); });
    onClicked(ui->chkTrasportato, [this] { chkTrasportatoClick(); });
}

void TFrameStaziona::chkTrasportatoClick()
{
    const bool on = ui->chkTrasportato->isChecked();
    // The casts give the braced list one element type, without which the range-for could not
    // deduce it.
    for (QWidget *w : {static_cast<QWidget *>(ui->lblOspedale), static_cast<QWidget *>(ui->destinaz_ospedale),
                       static_cast<QWidget *>(ui->btnOspedaliTo), static_cast<QWidget *>(ui->lblDestinazCitta),
                       static_cast<QWidget *>(ui->destinaz_citta_ospedale)})
        w->setVisible(on);
    ui->Btntrasp->setEnabled(on);
}

void TFrameStaziona::SpeedButton15Click() { common->SpeedButton15Click(); }

} // namespace reg
