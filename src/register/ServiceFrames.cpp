/*
 * Turns a service type code into a newly made frame; codes 5 and 7 share the ambulance frame,
 * which tells them apart later by the current row of the type table.
 */
#include "register/ServiceFrames.h"

#include "register/svrFrame118.h"
#include "register/svrFrameTraspoDisab.h"
#include "register/svrFrameTrasporto.h"
#include "register/svrFrameTrasportoAmbu.h"

namespace reg {

QWidget *createServiceFrame(int typeCode, QWidget *owner, TdmdServizi *dm)
{
    switch (typeCode) {
    case 1:
        return new TFrame118(owner, dm);
    case 3:
        return new TFrameTrasporto(owner, dm);
    case 5:
    case 7:
        return new TFrameTrasportoAmbu(owner, dm);
    case 6:
        return new TFrameTrasportoDisabili(owner, dm);
    default:
        return nullptr;
    }
}

} // namespace reg
