#include "app/session/sync_complete.h"

#include "app/dashboard/sidebar.h"
#include "app/session/land_board.h"
#include "app/session/picker_rows.h"
#include "app/session/session.h"
#include "app/window/main_window.h"

namespace mw {
namespace {

// An open sidebar shows the stored recipient as this sync left it.
void reload_open_sidebar(MainWindow& window, SqliteRepository* database, std::string_view store_slug) {
  if (!window.get_sidebar_visible()) return;
  const std::string recipient_id = window.get_sidebar_recipient_id();
  if (recipient_id.empty()) return;
  if (database) load_sidebar_recipient(window, *database, recipient_id, store_slug);
}

}  // namespace

SyncCompleteCallback make_on_sync_complete(Session& session, std::uint64_t generation) {
  return [&session, generation](SyncOutcome outcome) {
    if (session.connection.generation() != generation) return;
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    const std::string store_slug =
        session.connection.config() ? session.connection.config()->shopify_store_slug : std::string();
    w->set_connection_status(outcome.status);
    if (outcome.pending_count) w->set_pending_edit_count(*outcome.pending_count);
    session.board.synced_generation = generation;
    // Unread cards (no changes) leave the board as it is.
    land_board(session, std::move(outcome.changes), Landing::SyncResult, std::move(outcome.products));
    // The sync thread wrote the cycle's recipients before this result: an
    // open picker lists them now, also when it opened before they were known.
    refresh_open_picker(*w, session);
    reload_open_sidebar(*w, session.connection.database(), store_slug);
  };
}

std::function<void()> make_on_sync_cards_updated(Session& session) {
  return [&session] { land_board(session, std::nullopt, Landing::Again); };
}

}  // namespace mw
