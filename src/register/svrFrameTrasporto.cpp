/*
 * Builds the plain transport frame over the service module's row and hands its commands to a
 * TransportFrame; TransportKind::Plain is what selects this frame's variant of the shared logic.
 */
#include "register/svrFrameTrasporto.h"

#include "ui_svrFrameTrasporto.h"

#include "platform/Binder.h"
#include "platform/Dataset.h"
#include "register/TransportFrame.h"
#include "register/dmServizi.h"

namespace reg {

TFrameTrasporto::TFrameTrasporto(QWidget *owner, TdmdServizi *dm) : QWidget(owner), ui(new Ui::TFrameTrasporto), dmServizio(dm)
{
    ui->setupUi(this);
    // The binding comes after setupUi(), which creates the controls, and before logic is set, so
    // nothing run by it may call the forwarding methods below.
    platform::Binder::bind(this, dmServizio);
    logic = new TransportFrame(this, dmServizio, TransportKind::Plain);
    ui->lblScheda->setText(dmServizio->TblServizi->fieldByName(QStringLiteral("num"))->asString());
}

TFrameTrasporto::~TFrameTrasporto() { delete ui; }

void TFrameTrasporto::rdiFromIndirizzoClick() { logic->rdiFromIndirizzoClick(); }
void TFrameTrasporto::rdiFromOspedaleClick() { logic->rdiFromOspedaleClick(); }
void TFrameTrasporto::rdiToIndirizzoClick() { logic->rdiToIndirizzoClick(); }
void TFrameTrasporto::rdiToOspedaleClick() { logic->rdiToOspedaleClick(); }
void TFrameTrasporto::CopyFromModel() { logic->CopyFromModel(); }
void TFrameTrasporto::CalcolaCosto() { logic->CalcolaCosto(); }

} // namespace reg
