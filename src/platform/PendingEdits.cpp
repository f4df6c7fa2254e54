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
    // One neutral button: "Annulla" is also the forms' button that throws edits away.
    if (pending)
        messageDlg(QStringLiteral("Modifiche in corso. Salvare o annullare prima di chiudere"), MsgKind::Warning, mbOK);
    return pending;
}

} // namespace platform
