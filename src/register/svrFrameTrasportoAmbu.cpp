/*
 * Builds the ambulance transport frame, binds it to the service module and passes the origin,
 * destination, copy and cost commands to a TransportFrame made with TransportKind::Ambulance.
 */
#include "register/svrFrameTrasportoAmbu.h"

#include "ui_svrFrameTrasportoAmbu.h"

#include "platform/Binder.h"
#include "platform/Dataset.h"
#include "register/TransportFrame.h"
#include "register/dmServizi.h"

namespace reg {

TFrameTrasportoAmbu::TFrameTrasportoAmbu(QWidget *owner, TdmdServizi *dm) : QWidget(owner), ui(new Ui::TFrameTrasportoAmbu), dmServizio(dm)
{
    ui->setupUi(this);
    platform::Binder::bind(this, dmServizio);
    logic = new TransportFrame(this, dmServizio, TransportKind::Ambulance);
    ui->lblScheda->setText(dmServizio->TblServizi->fieldByName(QStringLiteral("num"))->asString());
}

// This frees just the structure of pointers that ui refers to; the controls themselves are
// children of the frame and are destroyed by QWidget.
TFrameTrasportoAmbu::~TFrameTrasportoAmbu() { delete ui; }

void TFrameTrasportoAmbu::rdiFromIndirizzoClick() { logic->rdiFromIndirizzoClick(); }
void TFrameTrasportoAmbu::rdiFromOspedaleClick() { logic->rdiFromOspedaleClick(); }
void TFrameTrasportoAmbu::rdiToIndirizzoClick() { logic->rdiToIndirizzoClick(); }
void TFrameTrasportoAmbu::rdiToOspedaleClick() { logic->rdiToOspedaleClick(); }
void TFrameTrasportoAmbu::CopyFromModel() { logic->CopyFromModel(); }
void TFrameTrasportoAmbu::CalcolaCosto() { logic->CalcolaCosto(); }

} // namespace reg
