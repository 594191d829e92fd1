#include "app/core/card_snapshot.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

#include "app/core/recipient_fields.h"
#include "integrations/github/project_recipients.h"
#include "platform/text.h"

namespace mw {
namespace {

std::vector<std::string> split_stored_list(const std::string& text) {
  if (text.empty()) return {};
  return github::split_list_field(text);
}

bool is_return_state(std::string_view state) {
  return state == "Return Created" || state == "Return Underway" || state == "Returned";
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// What a card's completion reads of a stored unit: where its serial, its
// product's id and its card's key lie in the index's one buffer of unit
// texts. The rest of the row is dropped as the index is made: the index
// stands while every card is read, beside the board, and 10,000 units as
// strings would cost four times as much.
struct UnitPlace {
  std::uint32_t serial_at = 0;
  std::uint32_t serial_size = 0;
  std::uint32_t product_at = 0;
  std::uint32_t product_size = 0;
  std::uint32_t card_at = 0;
  std::uint32_t card_size = 0;
  bool has_card = false;
  bool returning = false;
};

// The stored products and units, indexed once per sync.
struct StoreIndex {
  std::unordered_map<std::string_view, std::shared_ptr<const Product>> products;
  std::unordered_map<std::string, std::shared_ptr<const Product>> products_by_name;  // as SQLite's NOCASE compares
  std::vector<UnitPlace> units;  // by serial, then product: a unit is its product's serial
  std::string unit_texts;        // every unit's serial, product id and card key, back to back

  explicit StoreIndex(std::vector<Product> all_products) {
    products.reserve(all_products.size());
    for (Product& stored : all_products) {
      auto p = std::make_shared<const Product>(std::move(stored));
      products.try_emplace(p->product_id, p);
      products_by_name.try_emplace(ascii_lower(p->name), p);
    }
  }
  // Each unit as it is read: the rest of the row never outlives its read.
  void add_unit(const SerialInstance& u) {
    const std::string_view card = u.assigned_card_id ? std::string_view(*u.assigned_card_id) : std::string_view();
    // Past four GiB of texts the offsets would wrap: such a unit is left out.
    if (unit_texts.size() + u.serial_id.size() + u.product_id.size() + card.size() >
        std::numeric_limits<std::uint32_t>::max())
      return;
    UnitPlace place{.serial_at = static_cast<std::uint32_t>(unit_texts.size()),
                    .serial_size = static_cast<std::uint32_t>(u.serial_id.size()),
                    .has_card = u.assigned_card_id.has_value(),
                    .returning = is_return_state(u.state)};
    unit_texts += u.serial_id;
    place.product_at = static_cast<std::uint32_t>(unit_texts.size());
    place.product_size = static_cast<std::uint32_t>(u.product_id.size());
    unit_texts += u.product_id;
    place.card_at = static_cast<std::uint32_t>(unit_texts.size());
    place.card_size = static_cast<std::uint32_t>(card.size());
    unit_texts += card;
    units.push_back(place);
  }
  std::string_view serial_of(const UnitPlace& u) const {
    return std::string_view(unit_texts).substr(u.serial_at, u.serial_size);
  }
  std::string_view product_of(const UnitPlace& u) const {
    return std::string_view(unit_texts).substr(u.product_at, u.product_size);
  }
  std::string_view card_of(const UnitPlace& u) const {
    return std::string_view(unit_texts).substr(u.card_at, u.card_size);
  }
  std::pair<std::string_view, std::string_view> key_of(const UnitPlace& u) const {
    return {serial_of(u), product_of(u)};
  }
  // The store hands the units over in serial order already; only the units
  // of products sharing a serial may need putting in product order, and
  // (serial, product) is the store's key, so a sort in place does it without
  // a second list of them.
  void units_read() {
    const auto key = [this](const UnitPlace& u) { return key_of(u); };
    if (!std::ranges::is_sorted(units, std::less<>{}, key)) std::ranges::sort(units, std::less<>{}, key);
  }
  std::shared_ptr<const Product> product(std::string_view id) const {
    const auto it = products.find(id);
    return it == products.end() ? nullptr : it->second;
  }
  std::shared_ptr<const Product> product_named(std::string_view name) const {
    const auto it = products_by_name.find(ascii_lower(name));
    return it == products_by_name.end() ? nullptr : it->second;
  }
  // The product's unit with the serial: another product's unit with the
  // same serial is not it.
  const UnitPlace* unit(std::string_view product_id, std::string_view serial) const {
    const std::pair key{serial, product_id};
    const auto it =
        std::ranges::lower_bound(units, key, std::less<>{}, [this](const UnitPlace& u) { return key_of(u); });
    return it == units.end() || key_of(*it) != key ? nullptr : &*it;
  }
};

// The unit flags and the facts of each item square of one card.
void complete_snapshot(CardSnapshot& s, const StoreIndex& store) {
  std::size_t found = 0, foreign = 0, returning = 0;
  const std::size_t count = std::max(s.product_refs.size(), s.product_names.size());
  s.item_facts.assign(count, ItemFacts{});
  for (std::size_t i = 0; i < count; ++i) {
    ItemFacts& facts = s.item_facts[i];
    if (i < s.product_refs.size()) {
      const ProductRef& ref = s.product_refs[i];
      facts.has_reference = true;
      facts.product = store.product(ref.product_id);
      if (!ref.serial_id) continue;
      const UnitPlace* unit = store.unit(ref.product_id, *ref.serial_id);
      if (!unit) continue;
      facts.unit_found = true;
      facts.unit_on_card = unit->has_card && store.card_of(*unit) == s.card_id;
      ++found;
      if (!facts.unit_on_card) ++foreign;
      if (unit->returning) ++returning;
    } else {
      // A square without a reference is known by its name.
      facts.product = store.product_named(text::trim(s.product_names[i]));
    }
  }
  s.has_unassigned_units = foreign > 0;
  s.partial_return_warning = found >= 2 && returning >= 1 && returning < found;
}

}  // namespace

CardSnapshot card_snapshot_from_rows(Card card, const Recipient* recipient) {
  CardSnapshot s{
      .card_id = std::move(card.card_id),
      .recipient_name = std::move(card.recipient_name).value_or(""),
      .product_names = std::move(card.product_names),
      .product_refs = product_refs_from_json(card.product_refs_json),
      .notes = std::move(card.notes),
      .shopify_customer_id = std::move(card.shopify_customer_id),
      .shopify_order_id = std::move(card.shopify_order_id),
      .shopify_order_name = std::move(card.shopify_order_name),
      .email = std::move(card.email),
      .shipment_status = std::move(card.shipment_status),
      .shipment_status_date = std::move(card.shipment_status_date),
      .unassigned_customer_name = std::move(card.unassigned_customer_name),
      .partial_data = card.partial_data,
      .is_unassigned = card.is_unassigned,
      .github_issue_number = card.github_issue_number,
  };
  if (card.last_updated_at) s.last_updated_at = std::chrono::sys_seconds(std::chrono::seconds(*card.last_updated_at));
  if (recipient) set_recipient_fields(s, recipient_fields(*recipient));
  return s;
}

RecipientFields recipient_fields(const Recipient& stored) {
  return {.product_names = split_stored_list(stored.product_names),
          .product_shopify_urls = split_stored_list(stored.product_shopify_urls),
          .discord_username = stored.discord_username,
          .discord_user_id = stored.discord_user_id,
          .purpose = stored.purpose,
          .purpose_color = stored.purpose_color,
          .vision_rx_od = stored.vision_rx_od,
          .vision_rx_os = stored.vision_rx_os};
}

// Through the stored form, so a card shows a recipient read from the project
// exactly as it would show them read back from the store.
RecipientFields recipient_fields(const github::ProjectRecipient& project) {
  return recipient_fields(stored_recipient(project));
}

void set_recipient_fields(CardSnapshot& snapshot, RecipientFields fields) {
  snapshot.recipient_product_names = std::move(fields.product_names);
  snapshot.recipient_product_shopify_urls = std::move(fields.product_shopify_urls);
  snapshot.discord_username = std::move(fields.discord_username);
  snapshot.discord_user_id = std::move(fields.discord_user_id);
  snapshot.purpose = std::move(fields.purpose);
  snapshot.purpose_color = std::move(fields.purpose_color);
  snapshot.vision_rx_od = std::move(fields.vision_rx_od);
  snapshot.vision_rx_os = std::move(fields.vision_rx_os);
}

Card to_card_row(const CardSnapshot& s) {
  Card card{
      .card_id = s.card_id,
      .recipient_id = s.is_unassigned ? std::nullopt : std::optional<std::string>(s.card_id),
      .recipient_name = s.recipient_name,
      .shopify_order_id = s.shopify_order_id,
      .shopify_order_name = s.shopify_order_name,
      .shopify_customer_id = s.shopify_customer_id,
      .email = s.email,
      .shipment_status = s.shipment_status,
      .shipment_status_date = s.shipment_status_date,
      .partial_data = s.partial_data,
      .is_unassigned = s.is_unassigned,
      .unassigned_customer_name = s.unassigned_customer_name,
      .product_names = s.product_names,
      .product_refs_json = product_refs_to_json(s.product_refs),
      .notes = s.notes,
  };
  if (s.last_updated_at) {
    const auto seconds = s.last_updated_at->time_since_epoch().count();
    card.last_updated_at = seconds < 0 ? 0 : seconds;
  }
  return card;
}

namespace {

// The store's products and units indexed, then `walk(index)`.
template <class Walk>
auto with_store_index(SqliteRepository& database, Walk&& walk) -> decltype(walk(std::declval<const StoreIndex&>())) {
  // Without the units or the products every card would lose its item facts,
  // so a failed read fails the whole read rather than stripping them.
  auto products = database.list_products();
  if (!products) return std::unexpected(std::move(products.error()));
  StoreIndex store(std::move(*products));
  // Sized once: grown by doubling, the list would stand twice at its last step.
  store.units.reserve(static_cast<std::size_t>(database.count_serial_instances().value_or(0)));
  auto units = database.for_each_serial_instance([&](SerialInstance& unit) { store.add_unit(unit); });
  if (!units) return std::unexpected(std::move(units.error()));
  store.units_read();
  return walk(std::as_const(store));
}

}  // namespace

DbResult<void> for_each_card_snapshot(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned,
                                      const std::function<void(CardSnapshot&&)>& visit) {
  return with_store_index(database, [&](const StoreIndex& store) -> DbResult<void> {
    // A kept snapshot is the card its cycle wrote in Step 4; the stored row
    // with its id is that same card as it stands now, with the issue number,
    // notes and items the snapshot never held, so the row stands in its place
    // and the snapshot shows only where no row carries its id. The last of a
    // card id wins, as it did in the store.
    std::vector<CardSnapshot> copies;
    unassigned.append_to(copies);
    std::unordered_map<std::string_view, std::size_t> kept;
    kept.reserve(copies.size());
    for (std::size_t i = 0; i < copies.size(); ++i) kept.insert_or_assign(copies[i].card_id, i);
    auto read = database.for_each_card([&](Card& card, Recipient* recipient) {
      if (const auto copy = kept.find(card.card_id); copy != kept.end()) kept.erase(copy);
      CardSnapshot snapshot = card_snapshot_from_rows(std::move(card), recipient);
      complete_snapshot(snapshot, store);
      visit(std::move(snapshot));
    });
    if (!read) return read;
    std::vector<std::size_t> shown;
    shown.reserve(kept.size());
    for (const auto& [id, i] : kept) shown.push_back(i);
    std::ranges::sort(shown);
    for (const std::size_t i : shown) {
      complete_snapshot(copies[i], store);
      visit(std::move(copies[i]));
    }
    return {};
  });
}

DbResult<NewestCards> for_each_newest_card_snapshot(SqliteRepository& database, std::size_t limit,
                                                    const std::function<void(CardSnapshot&&)>& visit) {
  return with_store_index(database, [&](const StoreIndex& store) {
    return database.for_each_newest_card(limit, [&](Card& card, Recipient* recipient) {
      CardSnapshot snapshot = card_snapshot_from_rows(std::move(card), recipient);
      complete_snapshot(snapshot, store);
      visit(std::move(snapshot));
    });
  });
}

}  // namespace mw
