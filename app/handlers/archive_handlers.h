#pragma once
// The handlers that archive and unarchive cards by hand, undo the last
// archive from the toast, and show or hide archived cards. The archive store
// saves itself; the handlers mirror its states into the board rows (matched
// by the card key, the row's `recipient_name`) and redraw; the session keeps
// the key of the card archived last for the toast's Undo. UI thread only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/handlers/board_cells.h"

namespace mw {

CardAction make_card_archive(Session& session);
CardAction make_card_archive_now(Session& session);
CardAction make_card_unarchive(Session& session);
std::function<void()> make_toast_undo(Session& session);
std::function<void()> make_toggle_show_archived(Session& session);

}  // namespace mw
