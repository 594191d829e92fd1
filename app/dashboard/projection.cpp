/*
 * Turns stored card snapshots into the view models that the board shows. `project_card` derives
 * the display texts, links, avatar path and item status from one snapshot, and `project_cards`
 * does so for a list in the same order. `complete_from_store` is a separate second step that adds
 * the issue link, item facts and notes to a card already projected. The current time and the
 * avatar file checks are passed in, so nothing here reads the clock or the disk by itself.
 */
#include "app/dashboard/projection.h"

#include "app/dashboard/shopify_links.h"
#include "platform/text.h"
#include "platform/unicode_case.h"

namespace mw {
namespace {

bool is_stale(const std::optional<std::chrono::sys_seconds>& last_updated_at, std::chrono::sys_seconds now) {
  // A card without a date is never stale, nor is one dated in the future. An age of exactly
  // `kStaleAfter` is still fresh.
  return last_updated_at && now > *last_updated_at && now - *last_updated_at > kStaleAfter;
}

std::optional<std::string> avatar_path(const CardSnapshot& snapshot, const AvatarFiles& avatars) {
  // Both members of `avatars` are callables that may be unset; without either one the card simply
  // has no avatar.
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

std::string contact_text(const std::optional<std::string>& discord_username) {
  if (!discord_username || discord_username->empty()) return "No contact info";
  return "@" + *discord_username;
}

std::string recipient_initial(std::string_view name) {
  if (name.empty()) return "?";
  return text::first_char_upper_full(name);
}

std::optional<std::string> item_status_label(std::string_view status) {
  // The match is exact, letter case included: "in transit" gives no label, and such a snapshot is
  // then passed over by `item_squares_for`.
  if (status == "In Transit") return "Shipped";
  if (status == "Delivered") return "Delivered";
  if (status == "Return Underway") return "Returning";
  if (status == "Returned") return "Returned";
  return std::nullopt;
}

// Picks the snapshot with the latest status date among those whose status has a label. Others do
// not compete, however recent they are. The result is empty when none qualifies.
ItemStatus item_squares_for(const std::vector<const CardSnapshot*>& snapshots) {
  const CardSnapshot* chosen = nullptr;
  std::string chosen_label;
  for (const CardSnapshot* snapshot : snapshots) {
    if (!snapshot->shipment_status) continue;
    auto label = item_status_label(*snapshot->shipment_status);
    if (!label) continue;
    // "Not earlier" rather than "later", so on a tie the later snapshot in the list wins: with the
    // dates "03", "07" and "07" the third is chosen. Dates compare as text, and an absent one
    // sorts before any other.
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

CardViewModel project_card(const CardSnapshot& snapshot, std::string_view store_slug, std::chrono::sys_seconds now,
                           const AvatarFiles& avatars) {
  // An absent status reads "Missing" on the card itself, while the item label further down works
  // from the snapshot and stays empty.
  CardViewModel vm =
      CardViewModel::make(snapshot.card_id, snapshot.recipient_name, snapshot.shipment_status.value_or("Missing"),
                          snapshot.shipment_status_date, snapshot.product_names);
  vm.product_refs = snapshot.product_refs;
  vm.warning = snapshot.partial_data ? CardWarning::PartialData : CardWarning::None;
  vm.is_stale = is_stale(snapshot.last_updated_at, now);
  vm.last_updated_at = snapshot.last_updated_at;
  vm.discord_user_id = snapshot.discord_user_id;
  vm.contact_secondary = contact_text(snapshot.discord_username);
  vm.recipient_initial = recipient_initial(snapshot.recipient_name);
  if (snapshot.shopify_customer_id) {
    vm.shopify_customer_url = shopify_customer_admin_url(store_slug, *snapshot.shopify_customer_id);
  }
  if (snapshot.shopify_order_id) {
    vm.shopify_order_url = shopify_order_admin_url(store_slug, *snapshot.shopify_order_id);
  }
  vm.email = snapshot.email;
  // The card id doubles as the package id, the key by which `show_changed_card` finds a card's
  // row.
  vm.package_id = snapshot.card_id;
  vm.is_unassigned = snapshot.is_unassigned;
  vm.unassigned_customer_name = snapshot.unassigned_customer_name.value_or("");
  vm.purpose_color = snapshot.purpose_color;
  vm.purpose_label = snapshot.purpose;
  vm.vision_rx_od = snapshot.vision_rx_od;
  vm.vision_rx_os = snapshot.vision_rx_os;
  vm.recipient_product_names = snapshot.recipient_product_names;
  vm.product_shopify_urls = snapshot.recipient_product_shopify_urls;
  vm.discord_username = snapshot.discord_username;
  vm.avatar_path = avatar_path(snapshot, avatars);
  ItemStatus items = item_squares_for({&snapshot});
  vm.item_status_label = std::move(items.label);
  vm.item_status_date = std::move(items.date);
  vm.item_status_products = std::move(items.products);
  return vm;
}

// Call it once per projected card: the notes are appended to those already in `vm`, so a second
// call would list them twice. Without an issue number the link is left as it was.
void complete_from_store(CardViewModel& vm, const CardSnapshot& snapshot, std::chrono::sys_seconds now) {
  if (snapshot.github_issue_number)
    vm.github_issue_url = std::string(kCardIssuesUrl) + std::to_string(*snapshot.github_issue_number);
  vm.has_unassigned_units = snapshot.has_unassigned_units;
  vm.partial_return_warning = snapshot.partial_return_warning;
  vm.item_facts = snapshot.item_facts;
  vm.notes.reserve(snapshot.notes.size());
  for (const Note& note : snapshot.notes) vm.notes.push_back(NoteRow::from_note(note, now.time_since_epoch().count()));
}

std::vector<CardViewModel> project_cards(const std::vector<CardSnapshot>& snapshots, std::string_view store_slug,
                                         std::chrono::sys_seconds now, const AvatarFiles& avatars) {
  std::vector<CardViewModel> rows;
  rows.reserve(snapshots.size());
  for (const CardSnapshot& snapshot : snapshots) rows.push_back(project_card(snapshot, store_slug, now, avatars));
  return rows;
}

}  // namespace mw
