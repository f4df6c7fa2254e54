#include "platform/PendingEdits.h"

#include "platform/Dataset.h"
#include "platform/Dialogs.h"

namespace platform {

bool editsPending(std::initializer_list<const Dataset *> datasets)
{
    for (const Dataset *ds : datasets)
        if (ds && ds->isActive() && (ds->isEditing() || ds->updatesPending()))
            return true;
    return false;
}

bool refuseCloseWhilePending(bool pending)
{
    if (pending)
        messageDlg(QStringLiteral("Modifiche in corso. Salvare o annullare prima di chiudere"), MsgKind::Warning, mbCancel);
    return pending;
}

} // namespace platform
