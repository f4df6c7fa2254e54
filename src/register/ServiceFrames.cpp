#include "register/ServiceFrames.h"

#include "register/svrFrame118.h"

namespace reg {

QWidget *createServiceFrame(int typeCode, QWidget *owner, TdmdServizi *dm)
{
    switch (typeCode) {
    case 1:
        return new TFrame118(owner, dm);
    default:
        return nullptr;
    }
}

} // namespace reg
