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

// An absent date counts as the empty text.
std::string_view status_date(const CardSnapshot& snapshot) {
  return snapshot.shipment_status_date ? std::string_view(*snapshot.shipment_status_date) : std::string_view();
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

std::string contact_text(const std::optional<std::string>& discord_username) {
  if (!discord_username || discord_username->empty()) return "No contact info";
  return "@" + *discord_username;
}

std::string recipient_initial(std::string_view name) {
  if (name.empty()) return "?";
  return text::first_char_upper_full(name);
}

std::optional<std::string> item_status_label(std::string_view status) {
  if (status == "In Transit") return "Shipped";
  if (status == "Delivered") return "Delivered";
  if (status == "Return Underway") return "Returning";
  if (status == "Returned") return "Returned";
  return std::nullopt;
}

ItemStatus item_squares_for(const std::vector<const CardSnapshot*>& snapshots) {
  const CardSnapshot* chosen = nullptr;
  std::string chosen_label;
  for (const CardSnapshot* snapshot : snapshots) {
    if (!snapshot->shipment_status) continue;
    auto label = item_status_label(*snapshot->shipment_status);
    if (!label) continue;
    if (!chosen || !(status_date(*snapshot) < status_date(*chosen))) {
      chosen = snapshot;
      chosen_label = std::move(*label);
    }
  }
  if (!chosen) return {};
  return ItemStatus{
      .label = std::move(chosen_label),
      .date = chosen->shipment_status_date.value_or(""),
      .products = chosen->product_names,
  };
}

namespace {

// One body for both projections: members of a snapshot handed over as an
// rvalue are moved out, which spares a sync result at 10,000 cards most of
// its copies. Only the members read here move; the store's completion reads
// the others afterwards.
template <class Snapshot>
CardViewModel project(Snapshot&& snapshot, std::string_view store_slug, std::chrono::sys_seconds now,
                      const AvatarFiles& avatars) {
  ItemStatus items = item_squares_for({&snapshot});
  CardViewModel vm;
  vm.recipient_id = snapshot.card_id;
  vm.status = snapshot.shipment_status.value_or("Missing");
  vm.status_date = snapshot.shipment_status_date;
  vm.warning = snapshot.partial_data ? CardWarning::PartialData : CardWarning::None;
  vm.is_stale = is_stale(snapshot.last_updated_at, now);
  vm.last_updated_at = snapshot.last_updated_at;
  vm.contact_secondary = contact_text(snapshot.discord_username);
  vm.recipient_initial = recipient_initial(snapshot.recipient_name);
  if (snapshot.shopify_customer_id) {
    vm.shopify_customer_url = shopify_customer_admin_url(store_slug, *snapshot.shopify_customer_id);
  }
  if (snapshot.shopify_order_id) {
    vm.shopify_order_url = shopify_order_admin_url(store_slug, *snapshot.shopify_order_id);
  }
  vm.avatar_path = avatar_path(snapshot, avatars);
  vm.is_unassigned = snapshot.is_unassigned;
  vm.item_status_label = std::move(items.label);
  vm.item_status_date = std::move(items.date);
  vm.item_status_products = std::move(items.products);
  vm.package_id = snapshot.card_id;
  vm.recipient_name = std::forward<Snapshot>(snapshot).recipient_name;
  vm.product_names = std::forward<Snapshot>(snapshot).product_names;
  vm.product_refs = std::forward<Snapshot>(snapshot).product_refs;
  vm.discord_user_id = std::forward<Snapshot>(snapshot).discord_user_id;
  vm.email = std::forward<Snapshot>(snapshot).email;
  vm.unassigned_customer_name = std::forward<Snapshot>(snapshot).unassigned_customer_name.value_or("");
  vm.purpose_color = std::forward<Snapshot>(snapshot).purpose_color;
  vm.purpose_label = std::forward<Snapshot>(snapshot).purpose;
  vm.vision_rx_od = std::forward<Snapshot>(snapshot).vision_rx_od;
  vm.vision_rx_os = std::forward<Snapshot>(snapshot).vision_rx_os;
  vm.recipient_product_names = std::forward<Snapshot>(snapshot).recipient_product_names;
  vm.product_shopify_urls = std::forward<Snapshot>(snapshot).recipient_product_shopify_urls;
  vm.discord_username = std::forward<Snapshot>(snapshot).discord_username;
  return vm;
}

template <class Snapshot>
void complete(CardViewModel& vm, Snapshot&& snapshot, std::chrono::sys_seconds now) {
  if (snapshot.github_issue_number)
    vm.github_issue_url = std::string(kCardIssuesUrl) + std::to_string(*snapshot.github_issue_number);
  vm.has_unassigned_units = snapshot.has_unassigned_units;
  vm.partial_return_warning = snapshot.partial_return_warning;
  vm.notes.reserve(snapshot.notes.size());
  for (const Note& note : snapshot.notes) vm.notes.push_back(NoteRow::from_note(note, now.time_since_epoch().count()));
  vm.item_facts = std::forward<Snapshot>(snapshot).item_facts;
}

}  // namespace

CardViewModel project_board_card(CardSnapshot snapshot, std::string_view store_slug, std::chrono::sys_seconds now,
                                 const AvatarFiles& avatars) {
  CardViewModel vm = project(std::move(snapshot), store_slug, now, avatars);
  complete(vm, std::move(snapshot), now);  // reads only what the projection left
  return vm;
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
