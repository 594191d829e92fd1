// The unit state dialog for a unit on a card, the delete-item dialog for a
// unit that belongs to another card, and the delete-item dialog for a
// product whose name is longer than the panel, with the pointer on it.
#include <QQuickWindow>
#include <QTest>

#include "tests/app/screenshots/scene.h"
#include "tests/app/window_test_app.h"

namespace {
using mw::CardData;
using mw::ItemSquare;
using mw::MainWindow;

void fill_board(MainWindow& window) {
  window.set_cards(
      {CardData{.recipient_name = "Ada Lovelace",
                .status_pill = "Delivered",
                .item_squares = {ItemSquare{.item_id = "LK-0042", .display_name = "Lens Kit", .initials = "LK"},
                                 ItemSquare{.item_id = "TC-0007", .display_name = "Travel Case", .initials = "TC"}},
                .item_display_label = "Lens Kit, Travel Case",
                .package_id = "card-1"},
       CardData{.recipient_name = "Grace Hopper", .status_pill = "Processing", .package_id = "card-2"}});
}

const bool unit_state = mw::test::register_scene("unit_state.png", [](MainWindow& window) {
  fill_board(window);
  window.set_state_modal_serial("LK-0042");
  window.set_state_modal_current_state("Delivered");
  window.set_state_modal_product_name("Lens Kit");
  window.set_state_modal_offer_unassign(true);
  window.set_state_modal_unit_assigned(true);
  window.set_state_modal_visible(true);
  // The pointer rests on the dimmed board, not on a state button.
  QTest::mouseMove(window.quick_window(), QPoint(1100, 700));
  mw::test::settle();
});

const bool delete_item = mw::test::register_scene("delete_item.png", [](MainWindow& window) {
  fill_board(window);
  window.set_delete_modal_title("Travel Case");
  window.set_delete_modal_unit_serial("TC-0007");
  window.set_delete_modal_assigned_to("Grace Hopper");
  window.set_delete_modal_card_name("Ada Lovelace");
  window.set_delete_modal_card_index(0);
  window.set_delete_modal_item_index(1);
  window.set_delete_modal_open(true);
  mw::test::settle();
});
const bool delete_long_title = mw::test::register_scene("delete_long_title.png", [](MainWindow& window) {
  fill_board(window);
  window.set_delete_modal_title("Drift Controller WIDEBAND STUDIO EDITION WITH TWO DOCKS AND A CASE");
  window.set_delete_modal_unit_serial("DC-0031");
  window.set_delete_modal_assigned_to("Grace Hopper");
  window.set_delete_modal_card_name("Ada Lovelace");
  window.set_delete_modal_card_index(0);
  window.set_delete_modal_item_index(0);
  window.set_delete_modal_open(true);
  mw::test::settle();
  mw::test::show_tip_of(window, "delete-title");
});
}  // namespace
