#pragma once

#include <initializer_list>

namespace platform {

class Dataset;

// Whether any of `datasets` holds an edit not yet stored or discarded: a row in edit or insert
// (typed into or not), or changes waiting in its cache.
bool editsPending(std::initializer_list<const Dataset *> datasets);

// A window that edits shared or cached data does not close while it holds such edits: a save
// made later for another reason would write them unseen. Its exit, its close box and Escape all
// keep it open as it is; this gives the program's warning "Modifiche in corso. Salvare o annullare
// prima di chiudere" (its one button "OK") and true when `pending`, false (no word) otherwise.
bool refuseCloseWhilePending(bool pending);

} // namespace platform
