#pragma once
// The recipient picker's rows: which recipients it offers, and writing them
// into the window from the session's current recipients. The rows follow the
// recipients: the picker's opening and search write them, and so do a sync
// result and a client replacement that land while the picker is open, so a
// picker opened before the client in use knew its recipients (the first
// configuration, a settings save) shows them when they land. UI thread only.

#include <string_view>
#include <vector>

#include "app/board/rows.h"
#include "app/sync/sync_cycle.h"

namespace mw {

class MainWindow;
struct Session;

// The recipients the picker offers, in list order: those not yet linked to a
// store customer whose lower-cased name contains the lower-cased `query` (an
// empty query keeps them all).
std::vector<PickerRecipient> picker_rows(const std::vector<ProjectRecipientEntry>& entries, std::string_view query);

// Writes `picker-recipients` from the session's recipients (none without a
// configuration) and the picker's query as last given.
void show_picker_rows(MainWindow& window, const Session& session);

// The same when the picker is open; nothing when it is closed.
void refresh_open_picker(MainWindow& window, const Session& session);

}  // namespace mw
