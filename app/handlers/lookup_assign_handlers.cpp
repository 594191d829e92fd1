#include <algorithm>
#include <string>

#include "app/actions/assignment.h"
#include "app/actions/pending_edit_flusher.h"
#include "app/board/item_squares.h"
#include "app/dashboard/lookup_helpers.h"
#include "app/dashboard/product_detail.h"
#include "app/handlers/lookup_card_updates.h"
#include "app/handlers/lookup_handlers.h"
#include "app/window/main_window.h"
#include "platform/log.h"
#include "service/db/repository.h"

namespace mw {
namespace {

using UnitCallback = std::function<void(const std::string&, const std::string&, const std::string&)>;

// The state the unit is stored in now: an assignment's cascade may have
// stored the card's status over the state the assignment wrote.
std::string stored_state(SqliteRepository& database, const std::string& product_id, const std::string& serial_id,
                         std::string state) {
  if (auto unit = database.get_product_unit(product_id, serial_id); unit && *unit) return std::move((**unit).state);
  return state;
}

// Everything after the unit was stored on the card `card_id` in `state`,
// moved from `previous_card` when it sat on another card: the card it left
// loses its reference, so no unit is on two cards and no sync undoes the
// move. A plain selection also refreshes the product detail.
void finish_assignment(MainWindow& window, Session& session, SqliteRepository& database, const std::string& serial_id,
                       const std::string& product_id, const std::string& card_id,
                       const std::optional<std::string>& previous_card, const std::string& state, bool selected) {
  queue_unit_state_edit(database, product_id, serial_id, stored_state(database, product_id, serial_id, state),
                        card_id.empty() ? std::nullopt : std::optional<std::string>{card_id});
  window.set_pending_edit_count(static_cast<int>(database.count_pending_edits().value_or(0)));

  const auto product = database.get_product(product_id);
  const std::string product_name = product && *product ? (**product).name : product_id;
  (void)edit_stored_card(database, card_id, [&](Card& card) {
    record_product_on_card(card, product_name, ProductRef{product_id, serial_id, product_name});
    return true;
  });
  if (previous_card && !previous_card->empty() && *previous_card != card_id)
    (void)remove_stored_card_item(database, *previous_card,
                                  CardItem{.serial = serial_id, .name = product_name, .product_id = product_id});

  reload_card_items(session.board, database, [&](const CardViewModel& card) {
    return card.package_id == card_id || holds_item(card, serial_id);
  });
  if (selected) {
    if (const std::string product = window.get_detail_product_id(); !product.empty())
      show_detail_units(window, database, product, session.board.models());
  }
  reset_lookup_dialog(window);
  window.set_lookup_modal_open(false);
  redraw_board(window, session);
}

// Puts the unit on the card and gives the state it is stored in; none, with
// the reason logged, when nothing was stored.
using AssignStep = std::optional<std::string> (*)(SqliteRepository&, const std::string& product_id,
                                                  const std::string& serial_id, const std::string& card_id);

std::optional<std::string> assign_if_free(SqliteRepository& database, const std::string& product_id,
                                          const std::string& serial_id, const std::string& card_id) {
  const AssignOutcome outcome = try_assign_unit(database, product_id, serial_id, card_id, now_unix_secs_text());
  if (const auto* assigned = std::get_if<AssignOutcome::Assigned>(&outcome.value)) return assigned->state;
  if (const auto* move = std::get_if<AssignOutcome::NeedsReassignment>(&outcome.value)) {
    logf("[lookup-unit-selected] NeedsReassignment: unit {} is {} on card {}", serial_id, move->current_state,
         move->current_card_id);
  } else {
    logf("[lookup-unit-selected] Unit {} not found", serial_id);
  }
  return std::nullopt;
}

std::optional<std::string> assign_by_force(SqliteRepository& database, const std::string& product_id,
                                           const std::string& serial_id, const std::string& card_id) {
  auto state = force_assign_unit(database, product_id, serial_id, card_id, now_unix_secs_text());
  if (state) return std::move(*state);
  logf("[lookup-unit-force-reassign] Failed to force assign unit {}: {}", serial_id, state.error());
  return std::nullopt;
}

UnitCallback make_unit_handler(Session& session, AssignStep assign, bool selected) {
  return [&session, assign, selected](const std::string& serial_id, const std::string& product_id, const std::string&) {
    const std::optional<WorkerContext> worker = session.worker;
    auto window = session.window.upgrade();
    if (!window || !worker) return;
    // The card the dialog was opened for, by its key, wherever it is now.
    const std::optional<CardData> card =
        chosen_card(*window, session, window->get_lookup_card_id(), window->get_lookup_card_index());
    // A unit stored on no card would still count as on one.
    if (!card || card->package_id.empty()) return;
    const std::string& card_id = card->package_id;
    SqliteRepository& database = *worker->database;
    std::optional<std::string> previous_card;
    if (auto unit = database.get_product_unit(product_id, serial_id); unit && *unit)
      previous_card = (**unit).assigned_card_id;
    const std::optional<std::string> state = assign(database, product_id, serial_id, card_id);
    if (state)
      finish_assignment(*window, session, database, serial_id, product_id, card_id, previous_card, *state, selected);
  };
}

}  // namespace

UnitCallback make_lookup_unit_selected(Session& session) { return make_unit_handler(session, assign_if_free, true); }

UnitCallback make_lookup_unit_force_reassign(Session& session) {
  return make_unit_handler(session, assign_by_force, false);
}

}  // namespace mw
