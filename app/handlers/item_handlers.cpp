#include "app/handlers/item_handlers.h"

#include <algorithm>

#include "app/board/item_squares.h"
#include "app/handlers/item_commands.h"
#include "app/handlers/lookup_card_updates.h"
#include "app/window/main_window.h"
#include "platform/text.h"
#include "service/api/product_refs.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// The square at the index, when the card has one.
const ItemSquare* square_at(const std::vector<ItemSquare>& squares, int square_index) {
  if (square_index < 0 || static_cast<std::size_t>(square_index) >= squares.size()) return nullptr;
  return &squares[static_cast<std::size_t>(square_index)];
}

void set_remove_confirming(CardBoard& board, std::string_view key, bool confirming) {
  board.edit_if([key](const CardViewModel& card) { return card.recipient_name == key; },
                [confirming](CardViewModel& card) { card.remove_confirming = confirming; });
}

// The first of the squares showing the item, or -1.
int item_index(const std::vector<ItemSquare>& squares, std::string_view item_id) {
  const auto found = std::ranges::find(squares, item_id, &ItemSquare::item_id);
  return found == squares.end() ? -1 : static_cast<int>(found - squares.begin());
}

// The square clicked, by its item id; a bare serial (the bridge may raise
// one) stands for the first square of a unit with that serial.
const ItemSquare* clicked_square(const std::vector<ItemSquare>& squares, std::string_view item_id) {
  auto found = std::ranges::find(squares, item_id, &ItemSquare::item_id);
  if (found == squares.end()) found = std::ranges::find(squares, item_id, &ItemSquare::serial_id);
  return found == squares.end() || item_id.empty() ? nullptr : &*found;
}

}  // namespace

std::function<void(int)> make_card_remove_item(Session& session) {
  return [&session](int index) {
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    const CardViewModel* card = chosen_card(*window, session, "", index);
    if (!card) return;
    // The key is copied: the edit changes the cards it names.
    const std::string key = card->recipient_name;
    set_remove_confirming(session.board.cards, key, !card->remove_confirming);
    session.board.redraw();
  };
}

std::function<void(int)> make_card_confirm_remove_item(Session& session) {
  return [&session](int index) {
    const std::shared_ptr<ServiceClient> client = session.connection.client();
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    const CardViewModel* card = chosen_card(*window, session, "", index);
    if (!card) return;
    // Every card of the recipient (exact name) loses its items.
    RemoveItem command{card->recipient_name, card->active_item_id()};
    session.board.cards.edit_if([&](const CardViewModel& c) { return c.recipient_name == command.recipient_name; },
                                [](CardViewModel& c) {
                                  clear_items(c);
                                  c.remove_confirming = false;
                                });
    session.board.invalidate_lookup();
    (void)run_item_command(*client, command);
    session.board.redraw();
  };
}

std::function<void(int, int)> make_card_remove_single_item(Session& session) {
  return [&session](int index, int square_index) {
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    const CardViewModel* card = chosen_card(*window, session, "", index);
    if (!card) return;
    const std::vector<ItemSquare> squares = item_squares_of(*card);
    const ItemSquare* square = square_at(squares, square_index);
    if (!square) return;
    // The card and the item are followed by their keys from here on: rows of
    // other cards never lose a square at the same position.
    const std::string card_id = card->package_id;
    const std::string recipient = card->recipient_name;
    const std::string item_id = square->item_id;
    const std::string name(text::trim(square->display_name));
    const actions::CardItem item = item_of_square(*square);
    session.board.cards.edit_if([&](const CardViewModel& c) { return c.package_id == card_id; },
                                [&](CardViewModel& c) { remove_item(c, item_id); });
    session.board.invalidate_lookup();
    if (SqliteRepository* database = session.connection.database())
      (void)actions::remove_stored_card_item(*database, card_id, item);
    if (!name.empty()) (void)run_item_command(*session.connection.client(), RemoveItem{recipient, name});
    session.board.redraw();
  };
}

std::function<void(int, const std::string&, const std::string&)> make_card_item_clicked(Session& session) {
  return [&session](int index, const std::string& item_id, const std::string& card_key) {
    const WeakWindow& window = session.window;
    const std::optional<WorkerContext> worker = session.connection.worker();
    MainWindow* w = window.upgrade();
    if (!w || !worker) return;
    SqliteRepository& database = *worker->database;
    // A missing row reads as an empty card, so the dialog still opens; a
    // card named by its key that has left the board opens nothing.
    const CardViewModel* chosen = chosen_card(*w, session, card_key, index);
    if (!chosen && !card_key.empty()) return;
    const CardViewModel card = chosen ? *chosen : CardViewModel{};
    const std::vector<ItemSquare> squares = item_squares_of(card);
    const ItemSquare* clicked = clicked_square(squares, item_id);
    const std::string id = clicked ? clicked->item_id : item_id;
    const std::optional<SerialInstance> unit = unit_of_square(database, clicked, item_id);
    const bool found = unit.has_value();
    // A unit's square goes by its product and serial; its dialogs show the
    // serial alone.
    const std::string serial = clicked && !clicked->serial_id.empty() ? clicked->serial_id : item_id;
    std::string product_name;
    if (found) {
      if (auto product = database.get_product(unit->product_id); product && *product) product_name = (**product).name;
      const SerialInstance& u = *unit;
      if (u.assigned_card_id == card.package_id) {
        session.state_dialog_unit.emplace(u.product_id, u.serial_id);
        w->set_state_modal_serial(u.serial_id);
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
    w->set_delete_modal_title(found ? product_name : serial);
    w->set_delete_modal_unit_serial(found ? serial : "");
    w->set_delete_modal_assigned_to(found ? unit->assigned_card_id.value_or("") : "");
    w->set_delete_modal_card_name(card.recipient_name);
    w->set_delete_modal_card_id(card.package_id);
    w->set_delete_modal_item_id(id);
    w->set_delete_modal_card_index(index);
    w->set_delete_modal_item_index(item_index(squares, id));
    w->set_delete_modal_open(true);
  };
}

}  // namespace mw
