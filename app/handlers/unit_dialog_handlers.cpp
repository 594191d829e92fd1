#include "app/handlers/unit_dialog_handlers.h"

#include <algorithm>

#include "app/dashboard/assignment.h"
#include "app/dashboard/item_squares.h"
#include "app/dashboard/pending_edit_flusher.h"
#include "app/dashboard/product_detail.h"
#include "app/window/main_window.h"
#include "platform/log.h"
#include "service/api/product_refs.h"
#include "service/db/repository.h"

namespace mw {
namespace {

bool is_assigned(const SerialInstance& unit) { return unit.assigned_card_id && !unit.assigned_card_id->empty(); }

// Rebuilds the row's squares from its stored card; a row without one keeps
// its squares.
void rebuild_row_squares(CardData& row, const std::vector<Card>& stored, SqliteRepository& repository) {
  const auto card = std::ranges::find(stored, row.package_id, &Card::card_id);
  if (card == stored.end()) return;
  CardViewModel scratch;
  scratch.package_id = card->card_id;
  scratch.product_names = card->product_names;
  scratch.product_refs = product_refs_from_json(card->product_refs_json);
  build_item_squares(row, scratch, &repository);
}

bool shows_item(const CardData& row, std::string_view item_id) {
  return std::ranges::any_of(row.item_squares, [&](const ItemSquare& square) { return square.item_id == item_id; });
}

}  // namespace

std::function<void(const std::string&, const std::string&)> make_on_product_change_unit_state(Session& session) {
  return [&session](const std::string& product_id,
                                                                                  const std::string& serial) {
    const WeakWindow& window_handle = session.window;
    const std::optional<WorkerContext> context = session.worker;
    MainWindow* window = window_handle.upgrade();
    if (!window || !context) return;
    SqliteRepository& repository = *context->database;
    auto units = repository.serials_for_product(product_id);
    if (!units) {
      logf("[change-unit-state] Failed to read units for product {}", product_id);
      return;
    }
    const auto unit = std::ranges::find(*units, serial, &SerialInstance::serial_id);
    if (unit == units->end()) {
      logf("[change-unit-state] Unit {} not found in product {}", serial, product_id);
      return;
    }
    const bool assigned = is_assigned(*unit);
    std::string product_name;
    if (auto product = repository.get_product(product_id); product && *product) product_name = (*product)->name;
    window->set_state_modal_serial(serial);
    window->set_state_modal_current_state(unit->state);
    window->set_state_modal_product_name(product_name);
    window->set_state_modal_offer_unassign(assigned);
    window->set_state_modal_unit_assigned(assigned);
    window->set_state_modal_visible(true);
  };
}

std::function<void(const std::string&, const std::string&, bool)> make_state_modal_confirmed(Session& session) {
  return [&session](
             const std::string& serial, const std::string& new_state, bool unassign) {
    const std::optional<WorkerContext> context = session.worker;
    LookupCatalogue& lookup_catalogue = session.lookup_catalogue;
    MainWindow* window = session.window.upgrade();
    if (!window || !context) return;
    SqliteRepository& repository = *context->database;
    const bool release = unassign || new_state == "Available";
    std::optional<std::string> card_to_keep;
    if (release) {
      if (auto released = release_unit(repository, serial); !released)
        logf("[state-modal-confirmed] Failed to remove unit {} from card: {}", serial, released.error());
      lookup_catalogue.clear();
      const std::vector<Card> stored = repository.load_cards().value_or(std::vector<Card>{});
      for (CardData& row : session.all_cards)
        if (shows_item(row, serial)) rebuild_row_squares(row, stored, repository);
    } else if (auto unit = repository.get_serial_instance(serial); unit && *unit) {
      card_to_keep = (*unit)->assigned_card_id;
    }
    if (auto stored = repository.set_serial_state(serial, new_state, card_to_keep, std::nullopt); !stored) {
      logf("[state-modal-confirmed] Failed to update state for {}: {}", serial, to_string(stored.error()));
      return;
    }
    queue_unit_state_edit(repository, serial, new_state, card_to_keep);
    window->set_pending_edit_count(static_cast<int>(repository.count_pending_edits().value_or(0)));
    if (const std::string product_id = window->get_detail_product_id(); !product_id.empty())
      window->set_detail_units(detail_unit_rows(repository, product_id, session.all_cards));
    redraw_board(*window, session);
  };
}

std::function<void(int, int)> make_delete_modal_confirmed(Session& session) {
  return [&session](
             int card_index, int item_index) {
    const std::optional<WorkerContext> context = session.worker;
    LookupCatalogue& lookup_catalogue = session.lookup_catalogue;
    MainWindow* window = session.window.upgrade();
    if (!window || card_index < 0 || item_index < 0 || !context) return;
    const std::optional<CardData> row = card_row(*window, card_index);
    if (!row || static_cast<std::size_t>(item_index) >= row->item_squares.size()) return;
    SqliteRepository& repository = *context->database;
    const std::string key = row->package_id;
    const auto position = static_cast<std::size_t>(item_index);

    if (auto stored = repository.load_cards()) {
      if (auto card = std::ranges::find(*stored, key, &Card::card_id); card != stored->end()) {
        if (position < card->product_names.size()) card->product_names.erase(card->product_names.begin() + item_index);
        std::vector<ProductRef> refs = product_refs_from_json(card->product_refs_json);
        if (position < refs.size()) refs.erase(refs.begin() + item_index);
        card->product_refs_json = product_refs_to_json(refs);
        (void)repository.upsert_card(*card);
      }
    }

    // Rows sharing the key are left as they are: the first one shows the
    // card the user acted on.
    if (auto first = std::ranges::find(session.all_cards, key, &CardData::package_id); first != session.all_cards.end())
      if (auto stored = repository.load_cards()) rebuild_row_squares(*first, *stored, repository);
    lookup_catalogue.clear();
    redraw_board(*window, session);
  };
}

}  // namespace mw
