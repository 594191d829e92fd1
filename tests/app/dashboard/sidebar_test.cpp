// The recipient sidebar filled from the store, a card and the avatar cache.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include "app/dashboard/sidebar.h"
#include "app/window/main_window.h"
#include "integrations/discord/avatar_fetcher.h"
#include "service/db/database_path.h"
#include "tests/app/window_test_app.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

// Runs the sidebar loader against a test database and a window, and checks what lands in the
// window's properties and on stderr. Each test stores recipients and, where needed, cards or a
// cached avatar file, calls load, then compares the window with expected values. The window lives
// for the whole test, so values set by hand or left by an earlier load show what the next load
// overwrites and what it leaves alone.
class SidebarLoad : public test::DbTest {
 protected:
  void SetUp() override {
    test::DbTest::SetUp();
    window = test::create_window();
    ASSERT_TRUE(window);
  }

  // Builds the location with the fetcher's own path functions, so the tests follow the cache
  // layout instead of repeating it. Both results are dereferenced unchecked: the database path
  // must be known and user_id must be one that yields a path.
  std::filesystem::path avatar_file(const std::string& user_id) {
    return *discord::avatar_cache_path(discord::avatar_cache_dir(*database_path()), user_id);
  }

  // The picture is 4 pixels wide, which sidebar_state reports as "4"; tests that plant an earlier
  // picture use width 2 or 3 to tell the two apart.
  void write_avatar(const std::string& user_id, QColor color) {
    const std::filesystem::path file = avatar_file(user_id);
    std::filesystem::create_directories(file.parent_path());
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
  }

  // Returns what the loader logged, so an empty string means it reported nothing. The slug
  // "my-store" comes back in the expected customer link.
  std::string load(const std::string& id) {
    testing::internal::CaptureStderr();
    load_sidebar_recipient(*window, *repo, id, "my-store");
    return testing::internal::GetCapturedStderr();
  }

  // Every property the sidebar loader may write, as text, for "nothing
  // changed" checks.
  std::vector<std::string> sidebar_state() const {
    // The order here is the order of every expected list below. The colour appears as the decimal
    // text of its ARGB value and the picture only as its width. The has-recipient flag, the
    // visibility and the purpose editor are checked separately.
    return {window->get_sidebar_recipient_id(),
            window->get_sidebar_name(),
            window->get_sidebar_purpose(),
            std::to_string(window->get_sidebar_purpose_color().value),
            window->get_sidebar_rx_od(),
            window->get_sidebar_rx_os(),
            window->get_sidebar_discord_username(),
            window->get_sidebar_email(),
            window->get_sidebar_shopify_url(),
            window->get_sidebar_link(),
            window->get_sidebar_initial(),
            std::to_string(window->get_sidebar_avatar().width()),
            window->get_sidebar_has_avatar() ? "true" : "false"};
  }

  std::shared_ptr<MainWindow> window;
};

TEST_F(SidebarLoad, FillsEveryPropertyFromTheRecipientItsFirstCardAndTheAvatarCache) {
  // The recipient id doubles as the displayed name, and its first letter in upper case becomes the
  // initial, here "A".
  ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = "ada",
                                               .purpose = "Research",
                                               .purpose_color = "#102030",
                                               .vision_rx_od = "-1.25",
                                               .vision_rx_os = "-1.50",
                                               .discord_username = "ada.l",
                                               .discord_user_id = "4242"}));
  add_recipient("zed");
  // The card that sorts first wins even without an e-mail; another
  // recipient's card before it is skipped.
  ASSERT_TRUE(repo->upsert_card(Card{.card_id = "a-0", .recipient_id = "zed", .email = "zed@x"}));
  // This card has no e-mail while the later c-2 has one, so the empty e-mail expected below proves
  // that fields are not gathered from several cards.
  ASSERT_TRUE(repo->upsert_card(Card{.card_id = "b-1", .recipient_id = "ada", .shopify_customer_id = "777"}));
  ASSERT_TRUE(
      repo->upsert_card(Card{.card_id = "c-2", .recipient_id = "ada", .shopify_customer_id = "888", .email = "ada@x"}));
  write_avatar("4242", Qt::red);
  // A leftover link, to show that the load clears it.
  window->set_sidebar_link("stale");
  window->set_sidebar_visible(false);
  window->set_editing_purpose(true);

  EXPECT_EQ(load("ada"), "");
  // The purpose colour "#102030" gains full opacity and becomes 0xff102030. Customer 777 comes
  // from card b-1, not 888 from c-2.
  EXPECT_EQ(sidebar_state(), (std::vector<std::string>{
                                 "ada", "ada", "Research", std::to_string(0xff102030u), "-1.25", "-1.50", "ada.l", "",
                                 "https://admin.shopify.com/store/my-store/customers/777", "", "A", "4", "true"}));
  // A width of 4 alone would not prove the content, so one pixel is compared as well.
  EXPECT_EQ(window->get_sidebar_avatar().pixelColor(0, 0), QColor(Qt::red));
  // Visibility belongs to the callers; the editor closed because the sidebar
  // now shows another recipient, whose drafts these are not.
  EXPECT_FALSE(window->get_sidebar_visible());
  EXPECT_FALSE(window->get_editing_purpose());
  // A reload of the same recipient (after a sync) keeps an open editor.
  window->set_editing_purpose(true);
  EXPECT_EQ(load("ada"), "");
  EXPECT_TRUE(window->get_editing_purpose());
}

TEST_F(SidebarLoad, AbsentFieldsGiveEmptyTextsWhiteAndNoAvatar) {
  const std::string id = "ßen";  // full upper-casing makes two letters of ß
  add_recipient(id);
  ASSERT_TRUE(repo->upsert_card(Card{.card_id = "c", .recipient_id = id, .shopify_customer_id = ""}));
  // Black beforehand, so the white expected after the load must have been written by it.
  window->set_sidebar_purpose_color(Argb{0xff000000});
  QImage earlier(2, 2, QImage::Format_ARGB32);
  earlier.fill(Qt::blue);
  window->set_sidebar_avatar(earlier);
  window->set_sidebar_has_avatar(true);

  load(id);
  // An empty customer id gives no link at all, not one ending in a bare slash. The width stays 2
  // because the earlier picture is left in place and only the flag that shows it is cleared.
  EXPECT_EQ(sidebar_state(), (std::vector<std::string>{id, id, "", std::to_string(0xffffffffu), "", "", "", "", "", "",
                                                       "SS", "2", "false"}));

  // An empty id has no first letter to take, so the initial falls back to "?".
  add_recipient("");
  load("");
  EXPECT_EQ(window->get_sidebar_initial(), "?");
}

TEST_F(SidebarLoad, AnAvatarThatCannotLoadKeepsTheEarlierPictureHidden) {
  struct Case {
    const char* what;
    std::optional<std::string> discord_user_id;
  };
  // Each case reaches the same result by another way: no id stored, an id without a cached file, a
  // file that does not decode, an id with path characters, and an empty id. None of them is
  // logged.
  const std::vector<Case> cases = {
      {"no user id", std::nullopt},  {"no file", "11"}, {"not a picture", "12"},
      {"not a Discord id", "../12"}, {"empty id", ""},
  };
  test::write_text(avatar_file("12"), "not a png");
  for (const Case& c : cases) {
    ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = "bo", .discord_user_id = c.discord_user_id}));
    // The picture and flag are set again for each case, since the load before has cleared the
    // flag.
    QImage earlier(3, 3, QImage::Format_ARGB32);
    earlier.fill(Qt::green);
    window->set_sidebar_avatar(earlier);
    window->set_sidebar_has_avatar(true);
    EXPECT_EQ(load("bo"), "") << c.what;
    EXPECT_FALSE(window->get_sidebar_has_avatar()) << c.what;
    EXPECT_EQ(window->get_sidebar_avatar().width(), 3) << c.what;
  }
}

// A name without a stored recipient (an unassigned customer's tile) shows
// alone: nothing of the recipient shown before stays beside it. A recipient
// that cannot be read keeps what the sidebar showed of it, and never puts
// it beside another name.
TEST_F(SidebarLoad, AMissingRecipientShowsItsNameAloneAndAnUnreadableOneOnlyLogs) {
  ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = "ada",
                                               .purpose = "Research",
                                               .vision_rx_od = "-1",
                                               .discord_username = "a",
                                               .discord_user_id = "9"}));
  ASSERT_TRUE(
      repo->upsert_card(Card{.card_id = "c", .recipient_id = "ada", .shopify_customer_id = "7", .email = "a@x"}));
  write_avatar("9", Qt::red);
  load("ada");
  ASSERT_TRUE(window->get_sidebar_has_recipient());
  const std::vector<std::string> ada = sidebar_state();

  // A missing recipient is logged, yet the sidebar still moves to the requested name. The width of
  // 4 is ada's picture, still held but hidden by the false flag.
  EXPECT_EQ(load("nobody"), "[sidebar] Recipient 'nobody' not found in SQLite\n");
  EXPECT_EQ(sidebar_state(), (std::vector<std::string>{"nobody", "nobody", "", std::to_string(0xffffffffu), "", "", "",
                                                       "", "", "", "N", "4", "false"}));
  EXPECT_FALSE(window->get_sidebar_has_recipient());

  // Brings ada back before the table goes, so that the failing load that follows is for the
  // recipient already on show.
  load("ada");
  exec("DROP TABLE recipients");
  EXPECT_EQ(load("ada"),
            "[sidebar] SQLite error reading recipient 'ada': SqliteFailure { code: 1, message: \"no such table: "
            "recipients\" }\n");
  // The read failed for the same id, so every property stays as it was after the first load.
  EXPECT_EQ(sidebar_state(), ada);
  EXPECT_TRUE(window->get_sidebar_has_recipient());
  // This read fails too, but for another id: ada's details are cleared so they cannot appear under
  // bob's name.
  load("bob");
  EXPECT_EQ(window->get_sidebar_name(), "bob");
  EXPECT_FALSE(window->get_sidebar_has_recipient());
  EXPECT_EQ(window->get_sidebar_rx_od(), "");
}

TEST_F(SidebarLoad, UnreadableCardsCountAsNone) {
  ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = "ada", .purpose = "Research"}));
  ASSERT_TRUE(
      repo->upsert_card(Card{.card_id = "c", .recipient_id = "ada", .shopify_customer_id = "7", .email = "a@x"}));
  load("ada");
  ASSERT_EQ(window->get_sidebar_email(), "a@x");

  // Only reading cards breaks; the recipients table is intact. The purpose therefore still loads,
  // while the e-mail and customer link shown before are emptied rather than kept.
  exec("DROP TABLE card_product_names");
  EXPECT_EQ(load("ada"), "");  // not reported
  EXPECT_EQ(window->get_sidebar_purpose(), "Research");
  EXPECT_EQ(window->get_sidebar_email(), "");
  EXPECT_EQ(window->get_sidebar_shopify_url(), "");
}

}  // namespace
}  // namespace mw
