/*
 * Links the unit state dialog and the item delete dialog to the database and the board. Opening
 * the state dialog reads the unit, records its product id and serial in session.state_dialog_unit
 * and fills the window. Confirming reads that pair back to learn which product's unit is meant,
 * stores the change through the unit actions, then refreshes what shows it. The delete handler
 * finds its card and item again from keys the window kept. The returned handlers hold the session
 * by reference, so it must outlive them, and they do nothing without a window and a database.
 */
#include "app/handlers/unit_dialog_handlers.h"

#include <algorithm>

#include "app/actions/unit_actions.h"
#include "app/board/item_squares.h"
#include "app/dashboard/product_detail.h"
#include "app/handlers/lookup_card_updates.h"
#include "app/handlers/product_handlers.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"
#include "platform/log.h"
#include "service/api/product_refs.h"
#include "service/db/repository.h"

namespace mw {
namespace {

bool is_assigned(const SerialInstance& unit) { return unit.assigned_card_id && !unit.assigned_card_id->empty(); }

// The square the dialog was opened for: by its item id, or by its index when
// no id was recorded.
const ItemSquare* chosen_square(const std::vector<ItemSquare>& squares, const std::string& item_id, int item_index) {
  // A recorded id that matches nothing gives nullptr instead of trying the index, which may have
  // shifted: with squares A, B, C and B gone, index 1 would now pick C. The result points into
  // `squares`, so that vector must outlive it.
  if (!item_id.empty()) {
    const auto found = std::ranges::find(squares, item_id, &ItemSquare::item_id);
    return found == squares.end() ? nullptr : &*found;
  }
  if (item_index < 0 || static_cast<std::size_t>(item_index) >= squares.size()) return nullptr;
  return &squares[static_cast<std::size_t>(item_index)];
}

// The product of the unit the state dialog shows: the one it was opened for;
// a confirmation without one (the bridge may raise it for any serial) takes
// a unit with the serial. "" when there is none.
std::string dialog_product(const Session& session, SqliteRepository& repository, const std::string& serial) {
  // The recorded pair counts only when its serial is the confirmed one; a pair left by an earlier
  // opening for another serial is passed over.
  if (session.state_dialog_unit && session.state_dialog_unit->second == serial) return session.state_dialog_unit->first;
  auto unit = repository.get_serial_instance(serial);
  return unit && *unit ? (**unit).product_id : std::string();
}

}  // namespace

std::function<void(const std::string&, const std::string&)> make_on_product_change_unit_state(Session& session) {
  return [&session](const std::string& product_id, const std::string& serial) {
    const WeakWindow& window_handle = session.window;
    const std::optional<WorkerContext> context = session.connection.worker();
    MainWindow* window = window_handle.upgrade();
    if (!window || !context) return;
    SqliteRepository& repository = *context->database;
    auto read = repository.get_product_unit(product_id, serial);
    if (!read) {
      logf("[change-unit-state] Failed to read units for product {}", product_id);
      return;
    }
    const std::optional<SerialInstance>& unit = *read;
    if (!unit) {
      logf("[change-unit-state] Unit {} not found in product {}", serial, product_id);
      return;
    }
    const bool assigned = is_assigned(*unit);
    // Recorded only once the unit was found, replacing the pair of the last opening, so the
    // confirmation can tell apart equal serials of different products.
    session.state_dialog_unit.emplace(product_id, serial);
    std::string product_name;
    // A product that cannot be read leaves the name empty; the dialog still opens.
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
  return [&session](const std::string& serial, const std::string& new_state, bool unassign) {
    const std::optional<WorkerContext> context = session.connection.worker();
    MainWindow* window = session.window.upgrade();
    if (!window || !context) return;
    SqliteRepository& repository = *context->database;
    const std::string product_id = dialog_product(session, repository, serial);
    const actions::UnitStateChange change =
        actions::change_unit_state(repository, product_id, serial, new_state, unassign);
    // Tested apart from `stored` and before it, so the cards are reloaded after a release even
    // when the handler then returns early. The previous card is named too, in case its loaded
    // squares do not show the unit.
    if (change.released) {
      session.board.invalidate_lookup();
      reload_card_items(session.board.cards, repository, [&](const CardViewModel& card) {
        return holds_unit(card, product_id, serial) || card.package_id == change.previous_card;
      });
    }
    if (!change.stored) return;
    window->set_pending_edit_count(static_cast<int>(repository.count_pending_edits().value_or(0)));
    // This inner product_id is the product the detail shows now, which may differ from the unit's
    // own.
    if (const std::string product_id = window->get_detail_product_id(); !product_id.empty())
      show_detail_units(*window, repository, product_id, session.board.cards.models());
    // A unit still selected in the detail keeps the board to its cards.
    redraw_keeping_unit(*window, session);
  };
}

std::function<void(int, int)> make_delete_modal_confirmed(Session& session) {
  return [&session](int card_index, int item_index) {
    MainWindow* window = session.window.upgrade();
    SqliteRepository* repository = session.connection.database();
    if (!window || !repository) return;
    // The card and item the dialog was opened for, by the keys recorded then;
    // the indices only stand in when no key was recorded.
    const std::string item_id = window->get_delete_modal_item_id();
    const CardViewModel* card = chosen_card(*window, session, window->get_delete_modal_card_id(), card_index);
    if (!card) return;
    // Copied so that nothing after the reload reads through `card`, which may point into the cards
    // being reloaded.
    const std::string card_id = card->package_id;
    const std::vector<ItemSquare> squares = item_squares_of(*card);
    const ItemSquare* square = chosen_square(squares, item_id, item_index);
    if (!square) {
      warn_item_gone(session.window);
      return;
    }
    // The card is reloaded only when the removal reports success; the lookup reset and the redraw
    // follow either way.
    if (actions::remove_stored_card_item(*repository, card_id, item_of_square(*square)))
      reload_card_items(session.board.cards, *repository, card_id);
    session.board.invalidate_lookup();
    session.board.redraw();
  };
}

}  // namespace mw
