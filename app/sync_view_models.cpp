/*
 * Supplies the data half of a sync result, the pending-edit count and the completed card view
 * models, and copes with having no repository.
 */
#include "app/sync_view_models.h"

#include "app/dashboard/card_details.h"
#include "app/dashboard/projection.h"
#include "service/db/repository.h"

namespace mw {

std::optional<std::int32_t> read_pending_count(SqliteRepository* database) {
  if (!database) return std::nullopt;
  auto count = database->count_pending_edits();
  return count ? static_cast<std::int32_t>(*count) : 0;
}

std::vector<CardViewModel> synced_card_view_models(const std::vector<CardSnapshot>& snapshots,
                                                   std::string_view store_slug, SqliteRepository* database,
                                                   std::chrono::sys_seconds now) {
  std::vector<CardViewModel> cards = project_cards(snapshots, store_slug, now);
  if (database) {
    // Both calls fill in `cards` in place, so the projection has to come first.
    fill_card_issue_links(cards, *database);
    // Takes the same `now` as the projection, as whole seconds since the epoch, so both work from
    // one moment.
    attach_card_notes(cards, *database, now.time_since_epoch().count());
  }
  return cards;
}

}  // namespace mw
