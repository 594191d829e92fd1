#pragma once
// The unit state dialog and the delete-item dialog in a shown window: opened
// the way the application opens them, with every raise of their callbacks
// logged together with whether the dialog was still open at that moment.

#include "tests/app/shown_window.h"

#include <string>
#include <vector>

namespace mw::test {

class UnitDialogTest : public ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    if (HasFatalFailure()) return;
    window->on_state_modal_confirmed([this](const std::string& serial, const std::string& state, bool unassign) {
      raised.push_back("state " + serial + " " + state + (unassign ? " unassign" : "") +
                       (window->get_state_modal_visible() ? " (still open)" : ""));
    });
    window->on_delete_modal_confirmed([this](int card, int item) {
      raised.push_back("delete " + std::to_string(card) + " " + std::to_string(item) +
                       (window->get_delete_modal_open() ? " (still open)" : ""));
    });
  }

  void open_state_modal(const char* serial, const char* state, bool assigned, bool offer) {
    window->set_state_modal_serial(serial);
    window->set_state_modal_current_state(state);
    window->set_state_modal_product_name("Lens Kit");
    window->set_state_modal_offer_unassign(offer);
    window->set_state_modal_unit_assigned(assigned);
    window->set_state_modal_visible(true);
    settle();
  }
  void open_delete_dialog(const char* title, const char* serial, const char* assigned_to, int card, int item) {
    window->set_delete_modal_title(title);
    window->set_delete_modal_unit_serial(serial);
    window->set_delete_modal_assigned_to(assigned_to);
    window->set_delete_modal_card_name("Ada Lovelace");
    window->set_delete_modal_card_index(card);
    window->set_delete_modal_item_index(item);
    window->set_delete_modal_open(true);
    settle();
  }

  // An element's rectangle relative to the element named `box`.
  QRectF in(const char* box, const char* name) {
    QQuickItem* outer = item(box);
    QQuickItem* found = item(name);
    if (!outer || !found) return {};
    return QRectF(found->mapToItem(outer, QPointF(0, 0)), found->size());
  }
  QString text_of(const char* name) { return item(name) ? item(name)->property("text").toString() : QString(); }
  void click_item(const char* name) {
    QQuickItem* found = item(name);
    ASSERT_NE(found, nullptr) << name;
    click(found->mapToScene(QPointF(found->width() / 2, found->height() / 2)));
    settle();
  }
  // Clicks the middle of `name`, or `elsewhere` (the dimmed window) for none.
  void click_item_or(const char* name, QPointF elsewhere) {
    if (name) return click_item(name);
    click(elsewhere);
    settle();
  }
  static void settle() { test::settle(); }

  std::vector<std::string> raised;
};

}  // namespace mw::test
