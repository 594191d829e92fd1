#include "app/startup/first_board.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fmt/format.h>
#include <QImage>
#include <map>
#include <set>

#include "app/board/card_rows.h"
#include "app/board/projection.h"
#include "app/core/today_date.h"
#include "app/dashboard/window_rows.h"
#include "app/remote/discord_avatars.h"
#include "app/session/session.h"
#include "app/session/sync_complete.h"
#include "app/sync/sync_thread.h"
#include "app/window/main_window.h"
#include "tests/app/projected_cards.h"
#include "tests/app/session_fixture.h"
#include "tests/service/db_test_support.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

// The cards a worker makes of stored cards of these names and statuses.
std::vector<CardViewModel> cards_of(std::vector<std::pair<std::string, std::string>> named) {
  std::vector<CardSnapshot> snapshots;
  for (auto& [name, status] : named)
    snapshots.push_back(CardSnapshot{.card_id = name, .recipient_name = name, .shipment_status = std::move(status)});
  return test::project_board_cards(
      std::move(snapshots), "store",
      std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()));
}

class FirstBoard : public ::testing::Test, protected test::SessionFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window);
    connection.generation = 1;
    window->on_sync_cards_updated(make_on_sync_cards_updated(session));
  }

  std::vector<std::string> board_names() const {
    std::vector<std::string> names;
    for (const CardViewModel& card : session.board.cards) names.push_back(card.recipient_name);
    return names;
  }

  void sync(std::vector<CardViewModel> cards) {
    make_on_sync_complete(session, connection.generation)(
        SyncOutcome{.changes = test::every_card_changed(std::move(cards)), .status = 2});
  }
};

// A returned card is marked for archiving by a sync's pass, and archived at
// once by the start-up pass.
TEST_F(FirstBoard, TheStoredCardsBecomeTheBoardWithTheStartUpArchivePass) {
  make_on_first_board(session,
                      1)({.changes = test::every_card_changed(cards_of({{"Ada", "Delivered"}, {"Bo", "Returned"}}))});
  EXPECT_EQ(board_names(), (std::vector<std::string>{"Ada", "Bo"}));
  EXPECT_EQ(session.board.cards[1].archive_state, ArchiveState::Archived);
  EXPECT_EQ(window->get_cards().rows().size(), 1u);  // the archived card is hidden
  EXPECT_EQ(window->get_hidden_archived_count(), 1);

  // The client's first sync result replaces it, as it always did.
  sync(cards_of({{"Ada", "Delivered"}, {"Cy", "Delivered"}}));
  EXPECT_EQ(board_names(), (std::vector<std::string>{"Ada", "Cy"}));
}

TEST_F(FirstBoard, ASyncResultThatLandedFirstIsNotOverwritten) {
  sync(cards_of({{"Ada", "Delivered"}, {"Bo", "Returned"}}));
  ASSERT_EQ(session.board.cards[1].archive_state, ArchiveState::ToBeArchived);

  make_on_first_board(session, 1)({.changes = test::every_card_changed(cards_of({{"Old", "Delivered"}}))});
  EXPECT_EQ(board_names(), (std::vector<std::string>{"Ada", "Bo"}));
  EXPECT_EQ(window->get_cards().rows().size(), 1u);
  // The start-up pass still ran once, over the newer board.
  EXPECT_EQ(session.board.cards[1].archive_state, ArchiveState::Archived);
  EXPECT_EQ(session.board.dashboard.archive.state_of("Bo"), ArchiveState::Archived);
}

// The start-up pass made on the first board's worker: the cards land with
// the states it gave them and the store it wrote becomes the session's,
// unless the session's store changed after the copy; the pass then runs
// again over the session's own records.
TEST_F(FirstBoard, TheWorkersStartUpArchivePassLandsWithTheBoard) {
  test::TempEnv env;
  for (const bool changed_since : {false, true}) {
    SCOPED_TRACE(changed_since ? "changed since the copy" : "as copied");
    const std::filesystem::path file = env.root() / (changed_since ? "changed" : "copied") / "archive_store.json";
    Session local{window->as_weak(), ArchiveStore::load(file)};
    test::ConnectionWiring(local).generation = 1;
    mw::FirstBoard first{.changes = test::every_card_changed(cards_of({{"Ada", "Delivered"}, {"Bo", "Returned"}}))};
    pass_archive_at_startup(first, local.board.dashboard.archive, local.board.dashboard.archive.change_count(),
                            now_seconds());
    ASSERT_TRUE(first.archive);
    EXPECT_EQ(first.changes->changed[1].archive_state, ArchiveState::Archived);
    if (changed_since) local.board.dashboard.archive.archive("Cy", now_seconds());

    make_on_first_board(local, 1)(std::move(first));
    EXPECT_EQ(local.board.cards[1].archive_state, ArchiveState::Archived);
    EXPECT_EQ(window->get_cards().rows().size(), 1u);
    EXPECT_EQ(local.board.dashboard.archive.state_of("Bo"), ArchiveState::Archived);
    EXPECT_EQ(local.board.dashboard.archive.state_of("Cy"),
              changed_since ? ArchiveState::Archived : ArchiveState::Active);
    EXPECT_EQ(ArchiveStore::load(file).records(), local.board.dashboard.archive.records());
  }
}

TEST_F(FirstBoard, AReplacedClientsStoredCardsAreDropped) {
  const FirstBoardCallback replaced = make_on_first_board(session, 1);
  connection.generation = 2;  // a settings save connected another client
  replaced({.changes = test::every_card_changed(cards_of({{"Old", "Delivered"}}))});
  EXPECT_TRUE(session.board.cards.empty());
  EXPECT_TRUE(window->get_cards().rows().empty());
}

TEST_F(FirstBoard, StoredCardsForAGoneWindowAreDropped) {
  const FirstBoardCallback on_first_board = make_on_first_board(session, 1);
  window.reset();
  on_first_board({.changes = test::every_card_changed(cards_of({{"Ada", "Delivered"}}))});
  EXPECT_TRUE(session.board.cards.empty());
}

// A large store's first screenful shows before the rest of its board is
// read: exactly the cards the board then shows first, in its order, however
// the newest cards tie, go undated, share their names or are archived.
class FirstPage : public test::DbTest, protected test::SessionFixture {
 protected:
  void SetUp() override {
    test::DbTest::SetUp();
    ASSERT_TRUE(window);
    connection.generation = 1;
    window->on_sync_cards_updated(make_on_sync_cards_updated(session));
  }

  // Forty cards: thirteen names, every seventh returned, every fifth
  // undated, the others updated in tying groups out of card order.
  void store_cards() {
    for (int i = 0; i < 40; ++i) {
      ASSERT_TRUE(repo->upsert_card(Card{
          .card_id = fmt::format("c{:02}", i),
          .recipient_name = fmt::format("N{}", i % 13),
          .shipment_status = i % 7 == 0 ? "Returned" : "Delivered",
          .last_updated_at = i % 5 == 4 ? std::nullopt : std::optional<std::int64_t>(1000 + (i * 7) % 40 / 3),
      }));
    }
  }

  std::vector<std::string> shown_keys() const {
    std::vector<std::string> keys;
    for (const CardData& row : window->get_cards().rows()) keys.push_back(row.package_id);
    return keys;
  }
};

TEST_F(FirstPage, ShowsTheFirstCardsOfTheBoardThatLandsAfterIt) {
  store_cards();
  const LockedList<CardSnapshot> none;
  for (const std::size_t limit : {4u, 9u, 16u, 30u}) {
    SCOPED_TRACE(limit);
    Session local{window->as_weak(), ArchiveStore()};
    test::ConnectionWiring(local).generation = 1;
    // An earlier run marked N3's cards; the start-up pass archives them.
    local.board.dashboard.archive.archive("N3", now_seconds());
    std::optional<mw::FirstPage> page = read_first_page(*repo, "s", limit);
    ASSERT_TRUE(page);
    const std::vector<std::size_t> order = first_page_order(*page, local.board.dashboard.archive, now_seconds());
    show_first_page(local, 1, *page, order);
    const std::vector<std::string> first = shown_keys();
    EXPECT_FALSE(first.empty());

    auto board = read_first_board(*repo, none, "s");
    ASSERT_TRUE(board);
    pass_archive_at_startup(*board, local.board.dashboard.archive, local.board.dashboard.archive.change_count(),
                            now_seconds());
    make_on_first_board(local, 1)(std::move(*board));
    const std::vector<std::string> landed = shown_keys();
    ASSERT_GE(landed.size(), first.size());
    EXPECT_EQ(first, std::vector<std::string>(landed.begin(), landed.begin() + static_cast<long>(first.size())));
  }
}

TEST_F(FirstPage, ASmallStoreHasNone) {
  for (const char* id : {"a", "b"}) ASSERT_TRUE(repo->upsert_card(Card{.card_id = id, .recipient_name = id}));
  EXPECT_FALSE(read_first_page(*repo, "s", 2));
  EXPECT_TRUE(read_first_page(*repo, "s", 1));
}

// The page is only a start's: once a board landed, for a replaced client
// or in another view it shows nothing.
TEST_F(FirstPage, ShowsNothingOverABoardOrAnotherView) {
  store_cards();
  std::optional<mw::FirstPage> page = read_first_page(*repo, "s", 9);
  ASSERT_TRUE(page);
  const std::vector<std::size_t> order = first_page_order(*page, session.board.dashboard.archive, now_seconds());
  ASSERT_FALSE(order.empty());

  show_first_page(session, 2, *page, order);  // a client that was replaced
  EXPECT_TRUE(shown_keys().empty());
  session.board.dashboard.discovery.select_tab(mode_index(ViewMode::ByRecipient));
  show_first_page(session, 1, *page, order);
  EXPECT_TRUE(shown_keys().empty());
  session.board.dashboard.discovery.select_tab(mode_index(ViewMode::ByStatusUpdated));

  make_on_first_board(session, 1)({.changes = test::every_card_changed(cards_of({{"Ada", "Delivered"}}))});
  show_first_page(session, 1, *page, order);
  EXPECT_EQ(shown_keys(), (std::vector<std::string>{"Ada"}));
}

// A board read that fails after its page showed lands no cards: the page
// goes with it, so the window never shows cards the session does not hold.
TEST_F(FirstPage, GoesWhenTheBoardCannotBeRead) {
  store_cards();
  std::optional<mw::FirstPage> page = read_first_page(*repo, "s", 9);
  ASSERT_TRUE(page);
  show_first_page(session, 1, *page, first_page_order(*page, session.board.dashboard.archive, now_seconds()));
  ASSERT_FALSE(shown_keys().empty());
  make_on_first_board(session, 1)(mw::FirstBoard{});
  EXPECT_TRUE(shown_keys().empty());
}

// The program's own readers of the store, the start-up read and the sync
// result, point each card at its recipient's cached avatar, and the window
// shows it on the card and the recipient tile without the readers decoding it.
class CachedAvatars : public test::DbTest, protected test::SessionFixture {
 protected:
  void SetUp() override {
    test::DbTest::SetUp();
    for (const auto& [name, discord_id] : {std::pair{"Ada", "4242"}, std::pair{"Bo", "77"}}) {
      ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = name, .discord_user_id = discord_id}));
      ASSERT_TRUE(repo->upsert_card(Card{.card_id = name, .recipient_id = name, .recipient_name = name}));
    }
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = "Cy", .recipient_name = "Cy"}));  // no recipient
    avatar = *avatar_cache_folder() / "4242.png";                                   // Bo's is not cached
    std::filesystem::create_directories(avatar.parent_path());
    QImage picture(4, 4, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(QString::fromStdString(avatar.string()), "PNG"));
    ASSERT_TRUE(window);
    connection.generation = 1;
    window->on_sync_cards_updated(make_on_sync_cards_updated(session));
  }

  // Each card's avatar file, by name ("" for none).
  static std::map<std::string, std::string> avatars_of(const std::vector<CardViewModel>& cards) {
    std::map<std::string, std::string> out;
    for (const CardViewModel& card : cards) out[card.recipient_name] = card.avatar_path().value_or("");
    return out;
  }
  std::map<std::string, std::string> expected() const { return {{"Ada", avatar.string()}, {"Bo", ""}, {"Cy", ""}}; }

  // What the window shows: each shown card's avatar file, and which
  // recipient tiles have a picture.
  void expect_window_shows_the_avatar() {
    std::map<std::string, std::string> cards;
    for (const CardData& row : window->get_cards().rows()) {
      cards[row.recipient_name] = row.avatar.path.string();
    }
    EXPECT_EQ(cards, expected());
    session.board.dashboard.discovery.select_tab(mode_index(ViewMode::ByRecipient));
    session.board.dashboard.discovery.current_mut().tile_selected = false;
    apply_filters(*window, session.board.cards, session.board.dashboard.discovery);
    std::map<std::string, bool> tiles;
    for (const RecipientTile& tile : window->get_recipient_tiles().rows()) tiles[tile.name] = tile.has_avatar;
    EXPECT_EQ(tiles, (std::map<std::string, bool>{{"Ada", true}, {"Bo", false}, {"Cy", false}}));
  }

  std::filesystem::path avatar;
  LockedList<CardSnapshot> unassigned;
};

TEST_F(CachedAvatars, TheStartUpReadShowsTheCachedAvatar) {
  auto first = read_first_board(*repo, unassigned, "s");
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->changes);
  EXPECT_EQ(avatars_of(first->changes->changed), expected());
  make_on_first_board(session, 1)(std::move(*first));
  expect_window_shows_the_avatar();
}

TEST_F(CachedAvatars, ASyncResultShowsTheCachedAvatar) {
  // Whole, as the first result of a client comes, and as changes to the
  // board the window holds.
  SyncOutcome whole = sync_outcome(*repo, unassigned, true, true, "s");
  ASSERT_TRUE(whole.changes);
  EXPECT_EQ(avatars_of(whole.changes->changed), expected());
  const auto prints = std::make_shared<SharedBoardPrints>();
  session.board.cards.publish_prints_to(prints);
  SyncOutcome changes = sync_outcome(*repo, unassigned, true, true, "s", prints.get());
  ASSERT_TRUE(changes.changes);
  EXPECT_EQ(avatars_of(changes.changes->changed), expected());

  make_on_sync_complete(session, 1)(std::move(changes));
  expect_window_shows_the_avatar();
}

// Without the units every card would lose its item facts: a read that
// cannot see them fails whole, and the board keeps the cards it shows.
TEST_F(CachedAvatars, AStoreWhoseUnitsCannotBeReadLeavesTheBoardAsItIs) {
  make_on_first_board(session, 1)(std::move(read_first_board(*repo, unassigned, "s").value()));
  const auto prints = std::make_shared<SharedBoardPrints>();
  session.board.cards.publish_prints_to(prints);
  exec("ALTER TABLE serial_instances RENAME TO units_gone;");

  EXPECT_FALSE(read_first_board(*repo, unassigned, "s"));
  const std::vector<const SharedBoardPrints*> boards = {nullptr, prints.get()};
  for (const SharedBoardPrints* board : boards) {
    ::testing::internal::CaptureStderr();
    SyncOutcome outcome = sync_outcome(*repo, unassigned, true, true, "s", board);
    EXPECT_THAT(::testing::internal::GetCapturedStderr(),
                ::testing::HasSubstr("[sync_thread] Failed to read the stored cards: SqliteFailure"));
    EXPECT_FALSE(outcome.cards_read);
    EXPECT_EQ(outcome.status, kStatusDisconnected);
    EXPECT_FALSE(outcome.changes);
    make_on_sync_complete(session, 1)(std::move(outcome));
    EXPECT_EQ(avatars_of({session.board.cards.begin(), session.board.cards.end()}), expected());
    expect_window_shows_the_avatar();
    EXPECT_EQ(window->get_connection_status(), kStatusDisconnected);
  }
}

}  // namespace
}  // namespace mw
