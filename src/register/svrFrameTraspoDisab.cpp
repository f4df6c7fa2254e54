/*
 * Builds the frame for transports of disabled people, binds its controls to the service module and
 * forwards the address, hospital, copy and cost commands to a TransportFrame created for
 * TransportKind::Disabled.
 */
#include "register/svrFrameTraspoDisab.h"

#include "ui_svrFrameTraspoDisab.h"

#include "platform/Binder.h"
#include "platform/Dataset.h"
#include "register/TransportFrame.h"
#include "register/dmServizi.h"

namespace reg {

TFrameTrasportoDisabili::TFrameTrasportoDisabili(QWidget *owner, TdmdServizi *dm) : QWidget(owner), ui(new Ui::TFrameTrasportoDisabili), dmServizio(dm)
{
    ui->setupUi(this);
    platform::Binder::bind(this, dmServizio);
    // logic has no value before this line, so the forwarding methods and transport() may be used
    // only after it is set.
    logic = new TransportFrame(this, dmServizio, TransportKind::Disabled);
    ui->lblScheda->setText(dmServizio->TblServizi->fieldByName(QStringLiteral("num"))->asString());
}

TFrameTrasportoDisabili::~TFrameTrasportoDisabili() { delete ui; }

void TFrameTrasportoDisabili::rdiFromIndirizzoClick() { logic->rdiFromIndirizzoClick(); }
void TFrameTrasportoDisabili::rdiFromOspedaleClick() { logic->rdiFromOspedaleClick(); }
void TFrameTrasportoDisabili::rdiToIndirizzoClick() { logic->rdiToIndirizzoClick(); }
void TFrameTrasportoDisabili::rdiToOspedaleClick() { logic->rdiToOspedaleClick(); }
void TFrameTrasportoDisabili::CopyFromModel() { logic->CopyFromModel(); }
void TFrameTrasportoDisabili::CalcolaCosto() { logic->CalcolaCosto(); }

} // namespace reg
