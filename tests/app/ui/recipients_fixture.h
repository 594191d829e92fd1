#pragma once
// The recipient grid and the recipient picker inside a shown window. The
// picker is opened and filtered by the application's own handlers over a
// fixed recipient list; the other callbacks the components reach are logged
// as one line each ("tile Bob", "assign 1 anna closed", "search jo").

#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>
#include <QQuickItem>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/handlers/recipient_picker_handlers.h"
#include "tests/app/board/test_support.h"
#include "tests/app/session_fixture.h"
#include "tests/app/shown_window.h"

namespace mw::test {

class RecipientTest : public ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    if (HasFatalFailure()) return;
    recipients->replace({{"anna", "anna", "I1", false},
                         {"Joanne", "Joanne", "I2", false},
                         {"Linked", "Linked", "I3", true},
                         {"Bo Lee", "Bo Lee", "I4", false}});
    session = std::make_unique<Session>(window->as_weak());
    test::ConnectionWiring(*session).recipients = recipients;
    window->on_pick_recipient_clicked(make_pick_recipient_clicked(*session));
    auto search = make_recipient_search_changed(*session);
    window->on_recipient_search_changed([this, search](const std::string& text) {
      raised.push_back("search " + text);
      search(text);
    });
    window->on_tile_clicked([this](const std::string& key) { raised.push_back("tile " + key); });
    window->on_assign_recipient([this](int index, const std::string& id) {
      raised.push_back("assign " + std::to_string(index) + " " + id + state_when_raised());
    });
    window->on_create_recipient([this](int index, const std::string& name) {
      raised.push_back("create " + std::to_string(index) + " [" + name + "]" + state_when_raised());
    });
    // As the application's Escape does: close the picker, nothing more.
    window->on_esc_pressed([this] {
      raised.push_back("esc");
      window->set_show_recipient_picker(false);
    });
  }

  // Cards whose unassigned customer names are `customers`, and opens the
  // picker for row `index` as a card's menu does.
  void open_picker_for(int index, std::vector<std::string> customers = {"Cust A", "Cust B"}) {
    std::vector<CardViewModel> cards;
    for (std::string& name : customers) {
      CardViewModel card = board_card(name, "k-" + name);
      card.is_unassigned = true;
      test::set_unassigned_customer_name(card, name);
      cards.push_back(std::move(card));
    }
    show_board(*window, *session, std::move(cards));
    window->invoke_pick_recipient_clicked(index, "");
    settle();
  }

  QString text_of(const char* name) const { return item(name) ? item(name)->property("text").toString() : QString(); }
  QString picker_text(const char* name) const { return state->property(name).toString(); }
  // Geometry relative to the picker's panel (400, 140).
  QRectF in_panel(const char* name) const { return geometry(name).translated(-400, -140); }
  QPointF centre_of(const char* name) const { return geometry(name).center(); }
  void click_on(const char* name) {
    ASSERT_NE(item(name), nullptr) << name;
    click(centre_of(name));
    settle();
  }
  QString focused_name() const { return root->activeFocusItem() ? root->activeFocusItem()->objectName() : QString(); }

  std::shared_ptr<RecipientList> recipients = std::make_shared<RecipientList>();
  std::unique_ptr<Session> session;
  std::vector<std::string> raised;

 private:
  // Whether the picker was already closed and its search emptied when a
  // choice reached the application.
  std::string state_when_raised() const {
    return std::string(window->get_show_recipient_picker() ? " open" : " closed") +
           (picker_text("picker_search_text").isEmpty() ? "" : " searching");
  }
};

}  // namespace mw::test
