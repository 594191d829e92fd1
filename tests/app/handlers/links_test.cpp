// The card's link and message handlers against a real window, with a fake
// xdg-open that logs every link it is handed.
#include "app/handlers/link_handlers.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <algorithm>

#include "app/window/main_window.h"
#include "app/window/toast.h"
#include "tests/app/board/test_support.h"
#include "tests/app/fake_xdg_open.h"
#include "tests/app/session_fixture.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

constexpr const char* kOrder = "https://admin.shopify.com/store/s1/orders/42";

class LinkHandlers : public ::testing::Test, protected test::SessionFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window);
    CardViewModel ann = test::board_card("Ann", "k-ann");
    ann.store_slug.value = std::make_shared<const std::string>("s1");
    test::set_shopify_customer_id(ann, "7");
    test::set_shopify_order_id(ann, "42");
    ann.github_issue_number = 3;
    test::set_discord_user_id(ann, "81234");
    test::set_email(ann, "ann@example.com");
    show({ann, test::board_card("", "k-none")});
  }

  // Ann's card as the only one, changed.
  void show_ann(const std::function<void(CardViewModel&)>& change) {
    CardViewModel ann = session.board.cards[0];
    change(ann);
    show({ann});
  }
  void show(std::vector<CardViewModel> cards) {
    test::show_board(*window, session, std::move(cards));
    ASSERT_EQ(window->get_cards().rows()[0].recipient_name, "Ann");
  }

  WeakWindow weak() const { return window->as_weak(); }
  std::string toast() const {
    if (!window->get_toast_visible()) return "-";
    return std::string(window->get_toast_is_warning() ? "warning: " : "") + window->get_toast_message();
  }

  test::TempEnv env;
  test::FakeXdgOpen xdg_open{env};
};

TEST_F(LinkHandlers, StorePagesOpenTheRowsLinks) {
  make_card_open_shopify_customer(session)(0, "");
  make_card_open_shopify_order(session)(0, "");
  make_card_start_return(session)(0);
  // Each page is handed over on a worker of its own, in no fixed order.
  ASSERT_TRUE(QTest::qWaitFor([&] { return xdg_open.opened().size() == 3; }, 5000));
  std::vector<std::string> opened = xdg_open.opened();
  std::ranges::sort(opened);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://admin.shopify.com/store/s1/customers/7", kOrder,
                                              std::string(kOrder) + "/return"}));
  EXPECT_EQ(toast(), "-");

  // Empty fields and missing rows open nothing, not even a bare "/return".
  for (int index : {1, 2, -1}) {
    make_card_open_shopify_customer(session)(index, "");
    make_card_open_shopify_order(session)(index, "");
    make_card_start_return(session)(index);
    make_card_open_discord_dm(session)(index, "");
    make_card_copy_email(session)(index, "");
    make_card_open_github_issue(session)(index, "");
  }
  QTest::qWait(100);
  EXPECT_EQ(xdg_open.opened().size(), 3u);
  EXPECT_EQ(toast(), "-");
}

TEST_F(LinkHandlers, AFailedOpenerBecomesAWarningToast) {
  xdg_open.refuse("https://admin");
  make_card_start_return(session)(0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return toast() != "-"; }, 5000));
  EXPECT_EQ(toast(), "warning: Failed to open Shopify URL: xdg-open failed with exit code 4");
  EXPECT_FALSE(window->get_toast_has_undo());

  show_ann([](CardViewModel& ann) { test::set_discord_user_id(ann, "12 34"); });
  make_card_open_discord_dm(session)(0, "");
  EXPECT_EQ(toast(), "warning: Failed to open Discord DM: not a Discord user id");
}

// The store's pages are handed over off the UI thread: the handler returns
// while the opener, held by a slow link handler, is still running, and its
// failure once let go still comes back as the toast. (A handler that waited
// for the opener would return only after giving up on it, and then have no
// answer to show.)
TEST_F(LinkHandlers, StorePagesReturnBeforeTheOpenerDoes) {
  xdg_open.hold();
  xdg_open.refuse("https://admin");
  make_card_open_shopify_customer(session)(0, "");
  ASSERT_TRUE(QTest::qWaitFor([&] { return xdg_open.opened().size() == 1; }, 5000));
  EXPECT_TRUE(xdg_open.finished().empty());
  EXPECT_EQ(toast(), "-");
  xdg_open.release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return toast() != "-"; }, 5000));
  EXPECT_EQ(toast(), "warning: Failed to open Shopify URL: xdg-open failed with exit code 4");
}

TEST_F(LinkHandlers, DiscordOpensTheDirectMessage) {
  make_card_open_discord_dm(session)(0, "");
  EXPECT_EQ(xdg_open.opened(), (std::vector<std::string>{"discord://-/users/81234"}));
  EXPECT_EQ(toast(), "-");
}

// The page is made from the card's issue number, so it is always one of
// GitHub's (the host check itself: Openers.StoredPagesOpenOnlyOnTheirHosts).
TEST_F(LinkHandlers, TheIssuePageOpensOffTheUiThread) {
  make_card_open_github_issue(session)(0, "");
  EXPECT_TRUE(QTest::qWaitFor([&] { return !xdg_open.opened().empty(); }, 5000));
  EXPECT_EQ(xdg_open.opened(), (std::vector<std::string>{"https://github.com/Harbrook/lumet-dispatch/issues/3"}));
  EXPECT_EQ(toast(), "-");
}

TEST_F(LinkHandlers, CopyingTheEmailShowsAShortToastThatAlsoHidesALaterOne) {
  make_card_copy_email(session)(0, "");
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "ann@example.com");
  EXPECT_EQ(toast(), "Copied to clipboard");
  EXPECT_FALSE(window->get_toast_has_undo());

  // A toast shown before the copy's timer fires is hidden with it, long
  // before its own five seconds.
  show_toast(weak(), "Archived Ann. Undo?", true, false);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !window->get_toast_visible(); }, 3000));
}

TEST_F(LinkHandlers, TheWarningNamesTheRowsRecipient) {
  make_card_view_warning(session)(0, "");
  EXPECT_EQ(toast(), "warning: Ann: Some products are being returned while others are not. Check Shopify for details.");
  make_card_view_warning(session)(1, "");
  EXPECT_EQ(toast(), "warning: : Some products are being returned while others are not. Check Shopify for details.");
  window->set_toast_visible(false);
  make_card_view_warning(session)(2, "");
  EXPECT_EQ(toast(), "-");
}

TEST_F(LinkHandlers, AWindowThatIsGoneGetsNothing) {
  Session gone{WeakWindow{}};
  make_card_start_return(gone)(0);
  for (const auto& make : {make_card_open_shopify_customer, make_card_open_shopify_order, make_card_open_github_issue,
                           make_card_open_discord_dm, make_card_copy_email, make_card_view_warning})
    make(gone)(0, "");
  QTest::qWait(100);
  EXPECT_TRUE(xdg_open.opened().empty());
  EXPECT_EQ(toast(), "-");
}

}  // namespace
}  // namespace mw
