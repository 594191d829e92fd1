// An action a card tile raises names its card by key as well as by row: the
// handler acts on that card wherever the board has moved it since, and on
// nothing, with a warning, once it has left the board. Without a key (the
// debug bridge) the row decides which card it is.
#include <gtest/gtest.h>
#include <QTest>

#include <map>

#include "app/handlers/archive_handlers.h"
#include "app/handlers/link_handlers.h"
#include "app/handlers/lookup_handlers.h"
#include "app/handlers/recipient_picker_handlers.h"
#include "app/window/main_window.h"
#include "tests/app/board/test_support.h"
#include "tests/app/fake_xdg_open.h"
#include "tests/app/session_fixture.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

constexpr const char* kGone = "warning: That card is no longer on the board. Nothing was changed.";

class CardKeys : public ::testing::Test, protected test::SessionFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window);
    session.board.dashboard.archive = ArchiveStore::load(env.root() / "archive_store.json");
  }

  // Each card's order, whose page names the card it was opened for.
  const std::map<std::string, std::string> kOrderIds = {{"Ann", "1001"}, {"Bo", "1002"}};

  // Ann and Bo on the board, Ann's row first.
  void show() {
    std::vector<CardViewModel> cards;
    const auto slug = std::make_shared<const std::string>("s1");
    for (const char* name : {"Ann", "Bo"}) {
      CardViewModel card = test::board_card(name, std::string("k-") + name, "Delivered");
      card.store_slug.value = slug;
      test::set_shopify_order_id(card, kOrderIds.at(name));
      card.is_unassigned = true;
      cards.push_back(std::move(card));
    }
    test::show_board(*window, session, std::move(cards));
    window->set_toast_visible(false);
    window->set_picker_card_id("");
    window->set_lookup_card_id("");
    session.board.archive_undo.clear();
    opened_before = xdg_open.opened().size();
  }
  std::string toast() const {
    if (!window->get_toast_visible()) return "-";
    return std::string(window->get_toast_is_warning() ? "warning: " : "") + window->get_toast_message();
  }

  test::TempEnv env;
  test::FakeXdgOpen xdg_open{env};
  std::size_t opened_before = 0;
};

TEST_F(CardKeys, ATileActionFindsItsCardByKeyOrChangesNothing) {
  const struct {
    const char* name;
    CardAction action;
    // The card the action was done to since `show`; empty for none.
    std::function<std::string()> done;
  } cases[] = {
      {"archive", make_card_archive(session),
       [&] { return session.board.archive_undo.empty() ? "" : session.board.archive_undo[0]; }},
      {"open order", make_card_open_shopify_order(session),
       [&] {
         // The page is handed over on a worker; a card that is gone says so at once.
         (void)QTest::qWaitFor([&] { return xdg_open.opened().size() > opened_before || toast() == kGone; }, 5000);
         const std::vector<std::string> opened = xdg_open.opened();
         if (opened.size() <= opened_before) return std::string();
         const std::string id = opened.back().substr(opened.back().rfind('/') + 1);
         for (const auto& [name, order] : kOrderIds)
           if (order == id) return name;
         return id;
       }},
      {"pick recipient", make_pick_recipient_clicked(session), [&] { return window->get_picker_card_id(); }},
      {"add item", make_card_add_item(session), [&] { return window->get_lookup_card_id(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    show();
    c.action(0, "k-Bo");  // raised from Ann's row before a re-sort moved Bo's card
    EXPECT_TRUE(c.done().ends_with("Bo")) << c.done();
    EXPECT_EQ(toast().find("warning"), std::string::npos);

    show();
    c.action(0, "k-Cy");  // a card no longer on the board
    EXPECT_EQ(c.done(), "");
    EXPECT_EQ(toast(), kGone);

    show();
    c.action(1, "");  // the bridge: by row
    EXPECT_TRUE(c.done().ends_with("Bo")) << c.done();

    // A row written in its place since (as shown notes are) still names its
    // card.
    show();
    ASSERT_TRUE(window->get_cards().set_row(1, *window->get_cards().row(1)));
    c.action(1, "");
    EXPECT_TRUE(c.done().ends_with("Bo")) << c.done();
  }
}

}  // namespace
}  // namespace mw
