#include "app/board/projection.h"

#include <memory>
#include <system_error>
#include <unordered_set>

#include "app/board/shopify_links.h"
#include "integrations/discord/avatar_fetcher.h"
#include "platform/text.h"
#include "platform/unicode_case.h"

namespace mw {
namespace {

bool is_stale(const std::optional<std::chrono::sys_seconds>& last_updated_at, std::chrono::sys_seconds now) {
  return last_updated_at && now > *last_updated_at && now - *last_updated_at > kStaleAfter;
}

std::optional<std::string> avatar_path(const CardSnapshot& snapshot, const AvatarFiles& avatars) {
  if (!snapshot.discord_user_id || !avatars.cache_path) return std::nullopt;
  const auto path = avatars.cache_path(*snapshot.discord_user_id);
  if (!path || !avatars.exists || !avatars.exists(*path)) return std::nullopt;
  return text::to_utf8_lossy(path->native());
}

}  // namespace

AvatarFiles cached_avatar_files(const std::optional<std::filesystem::path>& folder) {
  if (!folder) return {};
  auto present = std::make_shared<std::unordered_set<std::filesystem::path::string_type>>();
  std::error_code error;
  for (std::filesystem::directory_iterator it(*folder, error), end; !error && it != end; it.increment(error)) {
    std::error_code type_error;
    if (it->is_regular_file(type_error)) present->insert(it->path().filename().native());
  }
  auto cache_path = [folder = *folder](std::string_view user_id) {
    return discord::avatar_cache_path(folder, user_id);
  };
  auto exists = [present = std::move(present)](const std::filesystem::path& path) {
    return present->contains(path.filename().native());
  };
  return AvatarFiles{.cache_path = std::move(cache_path), .exists = std::move(exists)};
}

std::optional<std::string> item_status_label(std::string_view status) {
  if (status == "In Transit") return "Shipped";
  if (status == "Delivered") return "Delivered";
  if (status == "Return Underway") return "Returning";
  if (status == "Returned") return "Returned";
  return std::nullopt;
}

ItemStatus item_status_of(const CardViewModel& card) {
  auto label = item_status_label(card.status);
  if (!label) return {};
  return ItemStatus{.label = std::move(*label),
                    .date = std::string(card.status_date().value_or("")),
                    .products = card.product_names.list()};
}

namespace {

using SharedSlug = std::shared_ptr<const std::string>;

// The card's extras as the snapshot gives them (a card keeps no block of
// them when every one is empty).
template <class Snapshot>
CardExtras extras_of(Snapshot&& snapshot) {
  return CardExtras{
      .vision_rx_od = std::forward<Snapshot>(snapshot).vision_rx_od,
      .vision_rx_os = std::forward<Snapshot>(snapshot).vision_rx_os,
      .recipient_product_names = std::forward<Snapshot>(snapshot).recipient_product_names,
      .product_shopify_urls = std::forward<Snapshot>(snapshot).recipient_product_shopify_urls,
      .unassigned_customer_name = std::forward<Snapshot>(snapshot).unassigned_customer_name.value_or(""),
  };
}

// One body for both projections: members of a snapshot handed over as an
// rvalue are moved out, which spares a sync result at 10,000 cards most of
// its copies. Only the members read here move; the store's completion reads
// the others afterwards.
template <class Snapshot>
CardViewModel project(Snapshot&& snapshot, const SharedSlug& store_slug, std::chrono::sys_seconds now,
                      const AvatarFiles& avatars) {
  CardViewModel vm;
  vm.status = snapshot.shipment_status.value_or("Missing");
  vm.warning = snapshot.partial_data ? CardWarning::PartialData : CardWarning::None;
  vm.is_stale = is_stale(snapshot.last_updated_at, now);
  vm.last_updated_at = snapshot.last_updated_at;
  // Only the ids are kept: the links are made when a row or the bridge reads them.
  const auto id = [](const std::optional<std::string>& text) { return text ? present_or_none(*text) : std::nullopt; };
  const std::optional<std::string> avatar = avatar_path(snapshot, avatars);
  vm.texts =
      CardTexts({snapshot.shipment_status_date, snapshot.discord_user_id, snapshot.email, snapshot.discord_username,
                 avatar, id(snapshot.shopify_customer_id), id(snapshot.shopify_order_id)});
  if (!vm.shopify_customer_id().empty() || !vm.shopify_order_id().empty()) vm.store_slug.value = store_slug;
  vm.is_unassigned = snapshot.is_unassigned;
  vm.package_id = snapshot.card_id;  // also the recipient's id
  vm.recipient_name = std::forward<Snapshot>(snapshot).recipient_name;
  vm.product_names = std::forward<Snapshot>(snapshot).product_names;
  vm.product_refs = board_product_refs(std::forward<Snapshot>(snapshot).product_refs);
  vm.set_purpose(std::forward<Snapshot>(snapshot).purpose, std::forward<Snapshot>(snapshot).purpose_color);
  vm.set_extras(extras_of(std::forward<Snapshot>(snapshot)));
  return vm;
}

template <class Snapshot>
void complete(CardViewModel& vm, Snapshot&& snapshot, std::chrono::sys_seconds now) {
  vm.github_issue_number = snapshot.github_issue_number;
  vm.has_unassigned_units = snapshot.has_unassigned_units;
  vm.partial_return_warning = snapshot.partial_return_warning;
  vm.notes = NoteRows(snapshot.notes, now.time_since_epoch().count());
  vm.item_facts = std::forward<Snapshot>(snapshot).item_facts;
}

CardViewModel project_card(CardSnapshot snapshot, const SharedSlug& store_slug, std::chrono::sys_seconds now,
                           const AvatarFiles& avatars) {
  CardViewModel vm = project(std::move(snapshot), store_slug, now, avatars);
  complete(vm, std::move(snapshot), now);  // reads only what the projection left
  return vm;
}

}  // namespace

CardViewModel project_board_card(CardSnapshot snapshot, std::string_view store_slug, std::chrono::sys_seconds now,
                                 const AvatarFiles& avatars) {
  // The cards of one read share one copy of the slug; a thread keeps the last
  // one it made, so a reader that projects card by card shares it too.
  thread_local SharedSlug last;
  if (!last || *last != store_slug) last = std::make_shared<const std::string>(store_slug);
  return project_card(std::move(snapshot), last, now, avatars);
}

DbResult<BoardChanges> read_board_changes(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned,
                                          std::string_view store_slug, std::chrono::sys_seconds now,
                                          const BoardPrints* shown, const AvatarFiles& avatars) {
  BoardChangesBuilder changes(shown, static_cast<std::size_t>(database.count_cards().value_or(0)) + unassigned.size());
  auto read = for_each_card_snapshot(database, unassigned, [&](CardSnapshot&& snapshot) {
    changes.add(project_board_card(std::move(snapshot), store_slug, now, avatars));
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return std::move(changes).finish();
}

}  // namespace mw
