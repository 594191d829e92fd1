/*
 * Checks three helpers on plain values, with no window or database: the conversion between stored
 * card rows and snapshots, the UTC date text, and the merge of a stored card into a row built from
 * an order. The merge changes its first argument, the order's row, and takes from the second what
 * was kept locally. The order_row helper builds both sides, so the cases differ just in
 * references, names and status.
 */
#include <gtest/gtest.h>

#include "app/card_snapshot.h"
#include "app/sync/card_merge.h"
#include "app/today_date.h"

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
  const Recipient recipient{.recipient_id = "Ann",
                            .purpose = "Beta",
                            .product_names = "Lens, Case",
                            .product_shopify_urls = "",
                            .discord_user_id = "42"};
  const CardSnapshot s = card_snapshot_from_rows(card, &recipient);
  EXPECT_EQ(s.product_refs, (std::vector<ProductRef>{{"P", "S", "Lens"}}));
  // The recipient's single text "Lens, Case" becomes two names, split at the comma and without the
  // space after it.
  EXPECT_EQ(s.recipient_product_names, (std::vector<std::string>{"Lens", "Case"}));
  EXPECT_TRUE(s.recipient_product_shopify_urls.empty());
  EXPECT_EQ(s.purpose, "Beta");
  EXPECT_EQ(s.discord_user_id, "42");
  EXPECT_EQ(s.last_updated_at, sys_seconds(seconds(1'700'000'000)));

  Card back = to_card_row(s);
  // A snapshot does not carry the issue number, so it is put back by hand before the whole rows
  // are compared; the other fields must survive the round trip by themselves.
  EXPECT_EQ(back.github_issue_number, std::nullopt);
  back.github_issue_number = 4;
  EXPECT_EQ(back, card);
}

TEST(CardSnapshot, UnassignedCardsHaveNoRecipientAndBadReferencesReadAsNone) {
  // The reference text is broken JSON. It reads as no references and is written back as "[]", so
  // the broken text does not come through the round trip.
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

TEST(TodayDate, IsTheUtcCalendarDate) {
  const std::vector<std::pair<sys_days, std::string>> cases = {
      {2024y / February / 29, "2024-02-29"},
      {2023y / December / 31, "2023-12-31"},
      {2000y / March / 1, "2000-03-01"},
      {1969y / July / 20, "1970-01-01"},
  };
  for (const auto& [day, text] : cases) {
    // One minute before midnight shows that the day is cut off, not rounded, and that no local
    // zone is applied: 2024-02-29 23:59 must not turn into 1 March. The 1969 case shows that a
    // time before the epoch gives 1970-01-01.
    EXPECT_EQ(utc_date_text(system_clock::time_point(day) + hours(23) + minutes(59)), text) << text;
  }
}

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
  // Each case holds the stored references, the order's references and the result. The order's own
  // come first and the stored ones that are kept follow. Stored text that does not parse adds
  // nothing.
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
  for (const Case& c : cases) {
    Card row = order_row(c.new_refs, {}, "Delivered");
    merge_stored_card(row, order_row(c.old_refs, {}, "Packing"));
    EXPECT_EQ(row.product_refs_json, c.merged) << c.old_refs;
  }

  Card row = order_row("[]", {"Case"}, "Delivered");
  // Stored names are checked against the names the order brought, not against those just added:
  // "Case" is already there and is skipped, while both "Lens" entries are appended, giving Case,
  // Lens, Lens.
  Card old = order_row("[]", {"Lens", "Case", "Lens"}, "Return Underway");
  old.notes = {{"2026-01-01", "hi", std::nullopt}};
  merge_stored_card(row, old);
  EXPECT_EQ(row.product_names, (std::vector<std::string>{"Case", "Lens", "Lens"}));
  EXPECT_EQ(row.shipment_status, "Return Underway");
  EXPECT_EQ(row.notes, old.notes);

  // These stored statuses give way to the order's "Packing", unlike "Return Underway" above, which
  // outlasts the order's "Delivered".
  for (const std::string status : {"Preparing", "Delivered", "In Transit"}) {
    Card order = order_row("[]", {}, "Packing");
    merge_stored_card(order, order_row("[]", {}, status));
    EXPECT_EQ(order.shipment_status, "Packing") << status;
  }
}

}  // namespace
}  // namespace mw
