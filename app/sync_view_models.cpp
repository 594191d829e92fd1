#include "app/sync_view_models.h"

#include "app/dashboard/card_details.h"
#include "app/dashboard/projection.h"
#include "service/db/repository.h"

namespace mw {

std::optional<std::int32_t> read_pending_count(SharedDatabase& database) {
  std::lock_guard lock(database.mutex);
  if (!database.repository) return std::nullopt;
  auto count = database.repository->count_pending_edits();
  return count ? static_cast<std::int32_t>(*count) : 0;
}

std::vector<CardViewModel> synced_card_view_models(const std::vector<CardSnapshot>& snapshots,
                                                   std::string_view store_slug, SharedDatabase& database,
                                                   std::chrono::sys_seconds now) {
  std::vector<CardViewModel> cards = project_cards(snapshots, store_slug, now);
  std::lock_guard lock(database.mutex);
  if (database.repository) {
    fill_card_issue_links(cards, *database.repository);
    attach_card_notes(cards, *database.repository, now.time_since_epoch().count());
  }
  return cards;
}

}  // namespace mw
