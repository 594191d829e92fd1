/*
 * Checks the way of a card from its stored row through a snapshot to the board's view model, and
 * how a row made from an order keeps what the stored card already holds. The fixture's tests fill
 * a test database through `repo` and mostly read it back with board(), which completes the
 * snapshots and projects them at a fixed time. The round trip, the merge and the calendar date are
 * tested on plain values without a store.
 */
#include <gtest/gtest.h>

#include <map>

#include "app/board/item_squares.h"
#include "app/board/projection.h"
#include "app/core/card_snapshot.h"
#include "app/core/today_date.h"
#include "app/sync/card_merge.h"
#include "app/sync/sync_thread.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

using namespace std::chrono;

TEST(CardSnapshot, MapsAStoredCardWithItsRecipientAndBack) {
  const Card card{.card_id = "Ann",
                  .recipient_id = "Ann",
                  .recipient_name = "Ann",
                  .shopify_order_id = "5001",
                  .shipment_status = "Packing",
                  .last_updated_at = 1'700'000'000,
                  .product_names = {"Lens"},
                  .product_refs_json = R"([{"product_id":"P","serial_id":"S","product_name":"Lens"}])",
                  .github_issue_number = 4,
                  .notes = {{"2026-01-01", "hi", "octo"}}};
  // The recipient's lists are comma-separated text: "Lens, Case" becomes two trimmed names, and an
  // empty text becomes an empty list, not a list with one empty name.
  const Recipient recipient{.recipient_id = "Ann",
                            .purpose = "Beta",
                            .product_names = "Lens, Case",
                            .product_shopify_urls = "",
                            .discord_user_id = "42"};
  const CardSnapshot s = card_snapshot_from_rows(card, &recipient);
  EXPECT_EQ(s.product_refs, (std::vector<ProductRef>{{"P", "S", "Lens"}}));
  EXPECT_EQ(s.recipient_product_names, (std::vector<std::string>{"Lens", "Case"}));
  EXPECT_TRUE(s.recipient_product_shopify_urls.empty());
  EXPECT_EQ(s.purpose, "Beta");
  EXPECT_EQ(s.discord_user_id, "42");
  EXPECT_EQ(s.last_updated_at, sys_seconds(seconds(1'700'000'000)));

  Card back = to_card_row(s);
  // A row made from a snapshot has no issue number even when the stored card had one. It is put
  // back by hand here so that the rest can be compared as a whole.
  EXPECT_EQ(back.github_issue_number, std::nullopt);
  back.github_issue_number = 4;
  EXPECT_EQ(back, card);
}

TEST(CardSnapshot, UnassignedCardsHaveNoRecipientAndBadReferencesReadAsNone) {
  // "[{]" is not valid JSON. It reads as no references instead of failing, and comes out as "[]"
  // on the way back, so the broken text doesn't survive a round trip.
  const Card card{.card_id = "unassigned:order:7", .is_unassigned = true, .product_refs_json = "[{]"};
  const CardSnapshot s = card_snapshot_from_rows(card, nullptr);
  EXPECT_TRUE(s.product_refs.empty());
  EXPECT_EQ(s.recipient_name, "");
  EXPECT_EQ(s.purpose, std::nullopt);
  const Card back = to_card_row(s);
  EXPECT_EQ(back.recipient_id, std::nullopt);
  EXPECT_EQ(back.recipient_name, "");
  EXPECT_EQ(back.product_refs_json, "[]");
  EXPECT_EQ(back.last_updated_at, std::nullopt);
}

// Completing snapshots from the store in bulk: return flags, issue links,
// notes and the facts behind each item square.
class CardDetails : public test::DbTest {
 protected:
  // The base set-up has to run first, as `repo` is used right after it. Each test therefore starts
  // with product "p" and the card "Bob".
  void SetUp() override {
    test::DbTest::SetUp();
    ASSERT_TRUE(repo->upsert_product(Product{.product_id = "p", .name = "Headset", .image_url = "https://x/h.png"}));
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = "Bob"}));
  }
  // Stores where a unit is, apart from which cards refer to it: `card` sets the assignment, while
  // card_with() writes the references. A card can thus list a serial that is assigned elsewhere,
  // which is what several checks below rest on.
  void unit(const std::string& serial, const std::string& state, std::optional<std::string> card) {
    ASSERT_TRUE(repo->upsert_serial_instance(
        SerialInstance{.serial_id = serial, .product_id = "p", .state = state, .assigned_card_id = card}));
  }
  void card_with(const std::string& id, std::vector<std::string> serials, std::vector<std::string> names = {}) {
    std::vector<ProductRef> refs;
    for (const auto& s : serials) refs.push_back(ProductRef{.product_id = "p", .serial_id = s});
    ASSERT_TRUE(repo->upsert_card(
        Card{.card_id = id, .product_names = std::move(names), .product_refs_json = product_refs_to_json(refs)}));
  }
  // The completed snapshots as the board's view models, by card id.
  std::map<std::string, CardViewModel> board() {
    // The key is copied before the view model is moved from, since a pair builds its first member
    // before its second. A failed read is recorded as a test failure, and the cards read so far
    // are still returned.
    std::map<std::string, CardViewModel> out;
    const auto read = for_each_card_snapshot(*repo, unassigned, [&](CardSnapshot&& snapshot) {
      CardViewModel vm = project_board_card(std::move(snapshot), "s", kNow, {});
      out.emplace(vm.package_id, std::move(vm));
    });
    EXPECT_TRUE(read) << debug_form(read.error());
    return out;
  }

  // Noon UTC on 5 March 2024, which makes a note dated 2024-03-04 one day old whenever the tests
  // run.
  static constexpr sys_seconds kNow{seconds{1709640000}};
  // Stays empty in these tests, so the snapshots come from the store alone.
  LockedList<CardSnapshot> unassigned;
};

TEST_F(CardDetails, ReturnFlagsAndIssueLink) {
  card_with("Anna", {"R1", "D1"});
  card_with("C1", {"R1"});
  card_with("C2", {"R1", "R2"});
  card_with("C3", {"D1", "X1", "nope"});
  unit("R1", "Returned", "Anna");
  unit("D1", "Delivered", "Anna");
  unit("R2", "Return Underway", "Anna");
  unit("X1", "Assigned", "Bob");
  ASSERT_TRUE(repo->set_card_issue_number("Anna", 42));
  ASSERT_TRUE(repo->set_card_issue_number("C3", 7));
  std::map<std::string, CardViewModel> cards = board();
  // The warning means that some units have come back and others haven't. Anna has R1 returned and
  // D1 delivered, so it is set. C1 has only R1, and on C2 "Returned" and "Return Underway" both
  // count as coming back, so nothing is left out. C1 and C2 refer to units assigned to Anna: the
  // flag follows the references, not the assignment.
  EXPECT_TRUE(cards["Anna"].partial_return_warning);
  EXPECT_FALSE(cards["C1"].partial_return_warning);
  EXPECT_FALSE(cards["C2"].partial_return_warning);
  EXPECT_FALSE(cards["Anna"].has_unassigned_units);
  // Anna's two units are both assigned to her. On C3, D1 is on Anna, X1 is on Bob and "nope"
  // doesn't exist, so the flag is set.
  EXPECT_TRUE(cards["C3"].has_unassigned_units);
  EXPECT_EQ(cards["Anna"].github_issue_url(), "https://github.com/Harbrook/lumet-dispatch/issues/42");
  EXPECT_FALSE(cards["Bob"].github_issue_url());

  // Each square knows its product and where its unit is stored.
  const std::vector<ItemFacts>& facts = cards["C3"].item_facts;
  // The facts keep the order of the references: D1, X1, "nope".
  ASSERT_EQ(facts.size(), 3u);
  EXPECT_EQ(facts[0].product->name, "Headset");
  EXPECT_TRUE(facts[1].unit_found);
  EXPECT_FALSE(facts[1].unit_on_card);  // on Bob
  EXPECT_FALSE(facts[2].unit_found);
  EXPECT_TRUE(cards["Anna"].item_facts[1].unit_on_card);
}

// Two products' units with one serial on one card: each square reads its
// own product's unit, whichever of the two the store lists first.
TEST_F(CardDetails, ASerialTwoProductsShareGivesEachSquareItsOwnUnit) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "q", .name = "Strap"}));
  // Each round swaps which product's unit is on Anna and uses a new serial, so units left from the
  // first round can't match in the second. In round one p/SN-X is on Anna and q/SN-X on Bob, so
  // only the square for q is dimmed. A lookup by serial alone would give both squares the same
  // unit and the same dimming.
  for (const auto& [on_card, serial] : {std::pair{"p", "SN-X"}, std::pair{"q", "SN-Y"}}) {
    SCOPED_TRACE(on_card);
    const std::string elsewhere = std::string(on_card) == "p" ? "q" : "p";
    const std::vector<ProductRef> refs = {{.product_id = "p", .serial_id = serial},
                                          {.product_id = "q", .serial_id = serial}};
    ASSERT_TRUE(repo->upsert_card(Card{.card_id = "Anna", .product_refs_json = product_refs_to_json(refs)}));
    for (const auto& [product, card] : {std::pair{std::string(on_card), "Anna"}, std::pair{elsewhere, "Bob"}})
      ASSERT_TRUE(repo->upsert_serial_instance(
          SerialInstance{.serial_id = serial, .product_id = product, .state = "Assigned", .assigned_card_id = card}));
    const CardViewModel anna = board()["Anna"];
    ASSERT_EQ(anna.item_facts.size(), 2u);
    CardData row;
    build_item_squares(row, anna);
    ASSERT_EQ(row.item_squares.size(), 2u);
    for (const ItemSquare& square : row.item_squares) {
      EXPECT_EQ(square.item_id, unit_item_id(square.product_id, serial));
      EXPECT_EQ(square.is_dimmed, square.product_id == elsewhere) << square.product_id;
    }
    EXPECT_TRUE(anna.has_unassigned_units);
  }
}

TEST_F(CardDetails, NotesNewestFirstAndSquaresWithoutReferenceByName) {
  // The card has a name but no reference, so the product is found by name, with outer spaces and
  // letter case ignored: " headset " leads to "Headset", product "p".
  card_with("Anna", {}, {" headset "});
  ASSERT_TRUE(repo->insert_note("Anna", Note{.note_date = "2024-03-04", .content = "first"}));
  ASSERT_TRUE(repo->insert_note("Anna", Note{.note_date = "2024-03-05", .content = "second", .author = "octo"}));
  std::map<std::string, CardViewModel> cards = board();
  ASSERT_EQ(cards["Anna"].notes.size(), 2u);
  // The notes were inserted oldest first, so this order comes from the read. The note stored
  // without an author is shown as written by "You".
  EXPECT_EQ(cards["Anna"].notes[0].content(), "second");
  EXPECT_EQ(cards["Anna"].notes[0].author(), "octo");
  EXPECT_EQ(cards["Anna"].notes[1].author(), "You");
  EXPECT_EQ(cards["Anna"].notes[1].relative_time(), "1d ago");
  ASSERT_EQ(cards["Anna"].item_facts.size(), 1u);
  EXPECT_FALSE(cards["Anna"].item_facts[0].has_reference);
  EXPECT_EQ(cards["Anna"].item_facts[0].product->product_id, "p");
}

TEST_F(CardDetails, TheOutcomeCountsQueuedEditsAndAFailedCountReadGivesZero) {
  ASSERT_TRUE(repo->enqueue_pending_edit("card", "Bob", "note", "{}"));
  SyncOutcome outcome = sync_outcome(*repo, unassigned, true, false);
  EXPECT_EQ(outcome.pending_count, 1);
  EXPECT_EQ(outcome.status, kStatusConnectedWithoutShopify);
  ASSERT_TRUE(outcome.changes);
  // The one snapshot is Bob, from the set-up.
  EXPECT_EQ(outcome.changes->size(), 1u);
  // With the table gone the count can't be read, yet an outcome is still made. A pending count of
  // 0 can therefore also mean that the read failed.
  exec("DROP TABLE pending_edits");
  EXPECT_EQ(sync_outcome(*repo, unassigned, false, true).pending_count, 0);
}

TEST(TodayDate, IsTheUtcCalendarDate) {
  const std::vector<std::pair<sys_days, std::string>> cases = {
      {2024y / February / 29, "2024-02-29"},
      {2023y / December / 31, "2023-12-31"},
      {2000y / March / 1, "2000-03-01"},
      {1969y / July / 20, "1970-01-01"},
  };
  // Adding 23:59 shows that the time of day is cut off and never rounds up to the next date. The
  // first case is a leap day, and the last lies before 1970 and is held at 1970-01-01.
  for (const auto& [day, text] : cases) {
    EXPECT_EQ(utc_date_text(system_clock::time_point(day) + hours(23) + minutes(59)), text) << text;
  }
}

// Builds either side of a merge: the row from the order, which is changed in place, and the stored
// card passed as second argument.
Card order_row(std::string refs, std::vector<std::string> names, std::string status) {
  return {.card_id = "Ann",
          .shipment_status = std::move(status),
          .product_names = std::move(names),
          .product_refs_json = std::move(refs)};
}

TEST(CardMerge, KeepsLocalReferencesNamesNotesAndReturnStatuses) {
  struct Case {
    std::string old_refs;
    std::string new_refs;
    std::string merged;
  };
  const std::vector<Case> cases = {
      // A unit reference the order lacks stays.
      {R"([{"product_id":"P","serial_id":"S","product_name":null}])", "[]",
       R"([{"product_id":"P","serial_id":"S","product_name":null}])"},
      // A product-only reference stays unless the order has the same product without unit.
      {R"([{"product_id":"P","serial_id":null,"product_name":null}])",
       R"([{"product_id":"P","serial_id":"S","product_name":null}])",
       R"([{"product_id":"P","serial_id":"S","product_name":null},{"product_id":"P","serial_id":null,"product_name":null}])"},
      {R"([{"product_id":"P","serial_id":null,"product_name":"old"}])",
       R"([{"product_id":"P","serial_id":null,"product_name":"new"}])",
       R"([{"product_id":"P","serial_id":null,"product_name":"new"}])"},
      // A unit matches by serial alone.
      {R"([{"product_id":"P","serial_id":"S","product_name":null}])",
       R"([{"product_id":"Q","serial_id":"S","product_name":null}])",
       R"([{"product_id":"Q","serial_id":"S","product_name":null}])"},
      {"not json", "[]", "[]"},
  };
  // The order's references come first and the kept ones follow, so P with unit S stands before the
  // stored P without a unit. Stored text that can't be parsed adds nothing and doesn't stop the
  // merge.
  for (const Case& c : cases) {
    Card row = order_row(c.new_refs, {}, "Delivered");
    merge_stored_card(row, order_row(c.old_refs, {}, "Packing"));
    EXPECT_EQ(row.product_refs_json, c.merged) << c.old_refs;
  }

  Card row = order_row("[]", {"Case"}, "Delivered");
  Card old = order_row("[]", {"Lens", "Case", "Lens"}, "Return Underway");
  old.notes = {{"2026-01-01", "hi", std::nullopt}};
  merge_stored_card(row, old);
  // Stored names that the order lacks are added behind its own, repeats included: "Case" is
  // already there and is skipped, while both "Lens" entries stay.
  EXPECT_EQ(row.product_names, (std::vector<std::string>{"Case", "Lens", "Lens"}));
  // A return under way is known only to the stored card, so it outlasts the order's "Delivered".
  EXPECT_EQ(row.shipment_status, "Return Underway");
  EXPECT_EQ(row.notes, old.notes);

  // Statuses that aren't about a return give way to the order's, even where that looks like a step
  // back, as from "Delivered" to "Packing".
  for (const std::string status : {"Preparing", "Delivered", "In Transit"}) {
    Card order = order_row("[]", {}, "Packing");
    merge_stored_card(order, order_row("[]", {}, status));
    EXPECT_EQ(order.shipment_status, "Packing") << status;
  }
}

}  // namespace
}  // namespace mw
