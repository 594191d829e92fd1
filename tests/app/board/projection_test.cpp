// The card projection: contact line, avatar letter and file, stale flag,
// store links and item status.
#include "app/board/projection.h"

#include <gtest/gtest.h>

#include "app/board/shopify_links.h"
#include "tests/app/projected_cards.h"

namespace mw {
namespace {

using std::chrono::seconds;
using std::chrono::sys_seconds;

// The present moment for the whole file, 2024-03-05T12:00:00Z, handed to the projection so that no
// result depends on the wall clock.
const sys_seconds kNow{seconds{1709640000}};

// The id doubles as the recipient name, so a test can follow a card by either. Leaving the status
// out gives a card whose shipment status is absent, not empty.
CardSnapshot snapshot(std::string id, std::optional<std::string> status = std::nullopt) {
  return CardSnapshot{.card_id = id, .recipient_name = id, .shipment_status = std::move(status)};
}

TEST(Projection, ContactLineAndInitial) {
  EXPECT_EQ(contact_text(std::string("ab12")), "@ab12");
  EXPECT_EQ(contact_text(std::string(" spaced ")), "@ spaced ");
  EXPECT_EQ(contact_text(std::string()), "No contact info");
  EXPECT_EQ(contact_text(std::nullopt), "No contact info");

  EXPECT_EQ(recipient_initial(""), "?");
  EXPECT_EQ(recipient_initial("anna"), "A");
  // These two bytes are U+00DF, whose upper case is two letters, so an initial can be longer than
  // one character. The literal is split because the following "a" would otherwise be read as one
  // more hex digit of the escape.
  EXPECT_EQ(recipient_initial("\xC3\x9F"
                              "ara"),
            "SS");
  // The name is not trimmed first: a leading space is itself the initial.
  EXPECT_EQ(recipient_initial(" Bo"), " ");
  EXPECT_EQ(recipient_initial("\xC3\xA9lise"), "\xC3\x89");
}

TEST(Projection, StaleAfterTwelveHours) {
  // The limit is 43200 seconds and must be passed, not just reached: an age of 43200 is still
  // fresh, 43201 is stale. An update time ahead of now, or none at all, is not stale.
  const struct {
    std::optional<sys_seconds> updated;
    bool stale;
  } cases[] = {
      {kNow - seconds{43200}, false},
      {kNow - seconds{43201}, true},
      {kNow + seconds{60}, false},
      {std::nullopt, false},
  };
  for (const auto& c : cases) {
    CardSnapshot s = snapshot("c");
    s.last_updated_at = c.updated;
    const CardViewModel vm = project_board_card(s, "shop", kNow, {});
    EXPECT_EQ(vm.is_stale, c.stale);
    EXPECT_EQ(vm.last_updated_at, c.updated);
  }
}

TEST(Projection, StatusWarningAndItemStatus) {
  CardViewModel missing = project_board_card(snapshot("c"), "shop", kNow, {});
  EXPECT_EQ(missing.status, "Missing");
  // The "Missing" that stands in for an absent status yields no item label.
  EXPECT_EQ(item_status_of(missing).label, "");

  CardSnapshot shipped = snapshot("c", "In Transit");
  shipped.shipment_status_date = "2024-03-05";
  shipped.product_names = {"A", "B"};
  shipped.partial_data = true;
  const CardViewModel vm = project_board_card(shipped, "shop", kNow, {});
  const ItemStatus items = item_status_of(vm);
  EXPECT_EQ(items.label, "Shipped");
  EXPECT_EQ(items.date, "2024-03-05");
  EXPECT_EQ(items.products, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(vm.warning, CardWarning::PartialData);
  // The snapshot names no package here, and the card id appears as the package id.
  EXPECT_EQ(vm.package_id, "c");

  // Only the status changes; the date and the products are still in the snapshot. Their absence
  // below shows that the status decides whether the item details are given at all.
  shipped.shipment_status = "Return Created";
  const CardViewModel created = project_board_card(shipped, "shop", kNow, {});
  const ItemStatus none = item_status_of(created);
  EXPECT_EQ(none.label, "");
  EXPECT_EQ(none.date, "");
  EXPECT_TRUE(none.products.empty());
}

TEST(Projection, StoreLinks) {
  CardSnapshot s = snapshot("c");
  s.shopify_customer_id = "42";
  s.shopify_order_id = "";
  const CardViewModel vm = project_board_card(s, "harbrook-shop", kNow, {});
  EXPECT_EQ(vm.shopify_customer_url(), "https://admin.shopify.com/store/harbrook-shop/customers/42");
  EXPECT_EQ(vm.shopify_order_url(), std::nullopt);  // an empty id is no page
  EXPECT_FALSE(project_board_card(snapshot("c"), "harbrook-shop", kNow, {}).shopify_customer_url());
  // The next card of the same store shares its slug; a card of another store is another card.
  EXPECT_EQ(project_board_card(s, "harbrook-shop", kNow, {}).store_slug.value, vm.store_slug.value);
  // Both cards come from one snapshot, so the store slug alone has to change the fingerprint.
  EXPECT_NE(card_fingerprint(vm), card_fingerprint(project_board_card(s, "other-shop", kNow, {})));

  // Shopify's ids are digits: stored text that is not makes no link.
  for (const char* id : {"7/../../x?y#z", "..", "", "12 3", "gid://shopify/Order/7", "+7"}) {
    // "+7" and the gid text both contain a usable number, yet they are refused whole instead of
    // being cut down to 7.
    EXPECT_EQ(shopify_order_admin_url("shop", id), std::nullopt) << id;
    EXPECT_EQ(shopify_customer_admin_url("shop", id), std::nullopt) << id;
  }
  // A lone dot would be a path segment meaning the current folder, so it is no store slug even
  // with a valid id.
  EXPECT_EQ(shopify_customer_admin_url(".", "1"), std::nullopt);
  EXPECT_EQ(shopify_order_admin_url("sh op", "7"), "https://admin.shopify.com/store/sh%20op/orders/7");
}

TEST(Projection, AvatarOnlyWhenTheCachedFileExists) {
  AvatarFiles avatars{
      .cache_path = [](std::string_view id) { return std::filesystem::path("/cache") / (std::string(id) + ".png"); },
      .exists = [](const std::filesystem::path& p) { return p == "/cache/111.png"; },
  };
  CardSnapshot s = snapshot("c");
  EXPECT_FALSE(project_board_card(s, "shop", kNow, avatars).avatar_path());
  s.discord_user_id = "222";
  EXPECT_FALSE(project_board_card(s, "shop", kNow, avatars).avatar_path());
  s.discord_user_id = "111";
  EXPECT_EQ(project_board_card(s, "shop", kNow, avatars).avatar_path(), "/cache/111.png");
  EXPECT_FALSE(project_board_card(s, "shop", kNow, {}).avatar_path());  // no cache folder
}

TEST(Projection, KeepsSnapshotOrder) {
  EXPECT_TRUE(test::project_board_cards({}, "shop", kNow).empty());
  const auto rows = test::project_board_cards({snapshot("b"), snapshot("a")}, "shop", kNow);
  // Stops the test here on a wrong count, since the lines below index into the rows.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].recipient_id(), "b");
  EXPECT_EQ(rows[1].recipient_id(), "a");
}

}  // namespace
}  // namespace mw
