#include "register/ServiceFrames.h"

namespace reg {

QWidget *createServiceFrame(int typeCode, QWidget *owner, TdmdServizi *dm)
{
    (void)typeCode;
    (void)owner;
    (void)dm;
    return nullptr;
}

} // namespace reg
