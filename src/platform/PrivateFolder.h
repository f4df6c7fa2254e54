#pragma once

#include <QString>

namespace platform {

// This user's own folder for the files of the running program (the single-instance socket, the
// downloaded notices), which no other user can read, write or replace: "sirpalo" in the runtime
// folder $XDG_RUNTIME_DIR when that is the user's own and closed to others, else "sirpalo-<uid>"
// in the system's temporary folder. Made with mode 0700; used only as a real folder (not a
// link) owned by the user. Throws platform::Error when it cannot be had.
QString privateTempFolder();

} // namespace platform
