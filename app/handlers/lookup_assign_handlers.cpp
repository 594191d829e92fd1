#include <algorithm>
#include <string>

#include "app/actions/unit_actions.h"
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

// Everything after the unit was stored on the card `card_id`: the cards it
// touched read their items again, and a plain selection also refreshes the
// product detail.
void finish_assignment(MainWindow& window, Session& session, SqliteRepository& database, const std::string& product_id,
                       const std::string& serial_id, const std::string& card_id, const actions::UnitAssigned& assigned,
                       bool selected) {
  window.set_pending_edit_count(assigned.pending_edits);
  reload_card_items(session.board.cards, database, [&](const CardViewModel& card) {
    return card.package_id == card_id || holds_unit(card, product_id, serial_id);
  });
  if (selected) {
    if (const std::string product = window.get_detail_product_id(); !product.empty())
      show_detail_units(window, database, product, session.board.cards.models());
  }
  reset_lookup_dialog(window);
  window.set_lookup_modal_open(false);
  session.board.redraw();
}

UnitCallback make_unit_handler(Session& session, bool force) {
  return [&session, force](const std::string& serial_id, const std::string& product_id, const std::string&) {
    const std::optional<WorkerContext> worker = session.connection.worker();
    auto window = session.window.upgrade();
    if (!window || !worker) return;
    // The card the dialog was opened for, by its key, wherever it is now.
    const CardViewModel* card =
        chosen_card(*window, session, window->get_lookup_card_id(), window->get_lookup_card_index());
    // A unit stored on no card would still count as on one.
    if (!card || card->package_id.empty()) return;
    const std::string card_id = card->package_id;
    SqliteRepository& database = *worker->database;
    if (const auto assigned = actions::assign_unit_to_card(database, product_id, serial_id, card_id, force))
      finish_assignment(*window, session, database, product_id, serial_id, card_id, *assigned, !force);
  };
}

}  // namespace

UnitCallback make_lookup_unit_selected(Session& session) { return make_unit_handler(session, false); }

UnitCallback make_lookup_unit_force_reassign(Session& session) { return make_unit_handler(session, true); }

}  // namespace mw
