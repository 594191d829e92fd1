#include "app/handlers/item_handlers.h"

#include <algorithm>

#include "app/dashboard/item_commands.h"
#include "app/dashboard/item_squares.h"
#include "app/handlers/card_issue_edits.h"
#include "app/window/main_window.h"
#include "platform/text.h"
#include "service/api/product_refs.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// The item a square stands for: its trimmed name, and its serial when the
// square carries one.
struct RemovedItem {
  std::string name;
  std::optional<std::string> serial;
};

RemovedItem removed_item(const CardData& row, int square_index) {
  if (square_index < 0 || static_cast<std::size_t>(square_index) >= row.item_squares.size()) return {};
  const ItemSquare& square = row.item_squares[static_cast<std::size_t>(square_index)];
  RemovedItem item{.name = std::string(text::trim(square.display_name)), .serial = std::nullopt};
  if (!square.item_id.empty()) item.serial = square.item_id;
  return item;
}

// Each row of the card loses its own square at the index; the rest become
// plain squares.
void drop_square(std::vector<CardData>& rows, std::string_view key, int square_index) {
  for (CardData& row : rows) {
    if (row.recipient_name != key) continue;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < row.item_squares.size(); ++i)
      if (static_cast<int>(i) != square_index) kept.push_back(row.item_squares[i].display_name);
    if (kept.empty()) row.active_item_id.clear();
    set_card_items(row, kept);
  }
}

// Takes the item's product reference (by serial, else by product id) and
// name off the stored card. Nothing is written when no reference matched.
void remove_stored_item(SqliteRepository& database, std::string_view card_id, const RemovedItem& item) {
  auto stored = database.get_card(card_id);
  if (!stored || !*stored) return;
  Card card = std::move(**stored);
  std::vector<ProductRef> refs = product_refs_from_json(card.product_refs_json);
  const auto removed = item.serial ? std::erase_if(refs, [&](const ProductRef& ref) { return ref.serial_id == item.serial; })
                                   : std::erase_if(refs, [&](const ProductRef& ref) { return ref.product_id == item.name; });
  if (removed == 0) return;
  card.product_refs_json = product_refs_to_json(refs);
  std::erase(card.product_names, item.name);
  (void)database.upsert_card(card);
  queue_card_issue_edits(database, card);
}

void set_remove_confirming(std::vector<CardData>& rows, std::string_view key, bool confirming) {
  for (CardData& row : rows)
    if (row.recipient_name == key) row.remove_confirming = confirming;
}

// The first square of the row showing the item, or -1.
int item_index(const CardData& row, std::string_view item_id) {
  const auto found = std::ranges::find(row.item_squares, item_id, &ItemSquare::item_id);
  return found == row.item_squares.end() ? -1 : static_cast<int>(found - row.item_squares.begin());
}

}  // namespace

std::function<void(int)> make_card_remove_item(Session& session) {
  return [&session](int index) {
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    const std::optional<CardData> row = card_row(*window, index);
    if (!row) return;
    set_remove_confirming(session.all_cards, row->recipient_name, !row->remove_confirming);
    redraw_board(*window, session);
  };
}

std::function<void(int)> make_card_confirm_remove_item(Session& session) {
  return [&session](int index) {
    const std::shared_ptr<ServiceClient> client = session.client;
    LookupCatalogue& lookup_catalogue = session.lookup_catalogue;
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    const std::optional<CardData> row = card_row(*window, index);
    if (!row) return;
    clear_card_items(session.all_cards, row->recipient_name);
    set_remove_confirming(session.all_cards, row->recipient_name, false);
    lookup_catalogue.clear();
    (void)run_item_command(*client, RemoveItem{row->recipient_name, row->active_item_id});
    redraw_board(*window, session);
  };
}

std::function<void(int, int)> make_card_remove_single_item(Session& session) {
  return [&session](int index, int square_index) {
    const std::shared_ptr<ServiceClient> client = session.client;
    const std::optional<WorkerContext> worker = session.worker;
    LookupCatalogue& lookup_catalogue = session.lookup_catalogue;
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    const std::optional<CardData> row = card_row(*window, index);
    if (!row) return;
    const RemovedItem item = removed_item(*row, square_index);
    drop_square(session.all_cards, row->recipient_name, square_index);
    lookup_catalogue.clear();
    if (worker) remove_stored_item(*worker->database, row->package_id, item);
    if (!item.name.empty()) (void)run_item_command(*client, RemoveItem{row->recipient_name, item.name});
    redraw_board(*window, session);
  };
}

std::function<void(int, const std::string&)> make_card_item_clicked(Session& session) {
  return [&session](int index, const std::string& item_id) {
    const WeakWindow& window = session.window;
    const std::optional<WorkerContext> worker = session.worker;
    MainWindow* w = window.upgrade();
    if (!w || !worker) return;
    SqliteRepository& database = *worker->database;
    // A missing row reads as empty texts, so the dialog still opens.
    const std::optional<CardData> row = card_row(*w, index);
    const CardData empty_row;
    const CardData& card = row ? *row : empty_row;
    auto unit = database.get_serial_instance(item_id);
    const bool found = unit && *unit;
    std::string product_name;
    if (found) {
      if (auto product = database.get_product((**unit).product_id); product && *product) product_name = (**product).name;
      const SerialInstance& u = **unit;
      if (u.assigned_card_id == card.package_id) {
        w->set_state_modal_serial(item_id);
        w->set_state_modal_current_state(u.state);
        w->set_state_modal_product_name(product_name);
        w->set_state_modal_offer_unassign(true);
        w->set_state_modal_unit_assigned(true);
        w->set_state_modal_visible(true);
        return;
      }
    }
    // No such unit (or a plain product square), or a unit that is not on
    // this card: offer to take the item off the card.
    w->set_delete_modal_title(found ? product_name : item_id);
    w->set_delete_modal_unit_serial(found ? item_id : "");
    w->set_delete_modal_assigned_to(found ? (**unit).assigned_card_id.value_or("") : "");
    w->set_delete_modal_card_name(card.recipient_name);
    w->set_delete_modal_card_index(index);
    w->set_delete_modal_item_index(item_index(card, item_id));
    w->set_delete_modal_open(true);
  };
}

}  // namespace mw
