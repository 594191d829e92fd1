// The in-memory item store: versions, conflicts, removal and search.
#include <gtest/gtest.h>

#include <algorithm>

#include "service/api/items.h"

namespace mw {
namespace {

// Lower-case hyphenated 8-4-4-4-12 hex, version 4, RFC 4122 variant.
bool is_uuid_v4(std::string_view id) {
  // Checked first so that the fixed indexes 14 and 19 below are in range.
  if (id.size() != 36) return false;
  for (size_t i = 0; i < id.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = id[i];
    // The four dash positions must hold a dash and the other 32 a digit or a to f; an upper-case
    // digit fails.
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  // Index 14 opens the third group (8 + 1 + 4 + 1) and holds the version. Index 19 opens the
  // fourth, where the variant's top bits 10 leave only 8, 9, a or b.
  return id[14] == '4' && std::string_view("89ab").contains(id[19]);
}

TEST(VersionedRepository, PutCreatesAtOneAndRefusesStaleVersions) {
  VersionedRepository store;
  // The version carried by the item itself has no say: 42 goes in and the store still answers 1.
  Item item{.id = "i1", .card_id = "c", .product_name = "Lens", .version = 42};
  EXPECT_EQ(store.put_item(item, 99), 1);  // new: expected version ignored
  item.product_name = "Lens 2";
  // The second argument is the version the caller believes is stored. It matches 1, so the write
  // lands as 2.
  EXPECT_EQ(store.put_item(item, 1), 2);
  item.product_name = "stale";
  // Still claims version 1 while 2 is stored. The error carries both numbers, and the read below
  // shows that "stale" was not kept.
  EXPECT_EQ(store.put_item(item, 1), std::unexpected(VersionConflict{.expected = 1, .stored = 2}));
  const auto stored = store.get_item("i1");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->product_name, "Lens 2");
  EXPECT_EQ(stored->version, 2);
  EXPECT_EQ(store.get_item("nope"), std::nullopt);
  EXPECT_FALSE(store.deactivate_item("nope"));
}

TEST(Items, AddGivesAFreshUuidAtVersionOneAndUpdatesCount) {
  VersionedRepository store;
  const std::string id = items::add_item(store, "card-1", "Frame", "SN-1", "gid://shopify/Product/9");
  const std::string other = items::add_item(store, "card-1", "Frame", std::nullopt, std::nullopt);
  EXPECT_TRUE(is_uuid_v4(id)) << id;
  EXPECT_NE(id, other);
  EXPECT_EQ(store.get_item(id), (Item{.id = id,
                                      .card_id = "card-1",
                                      .product_name = "Frame",
                                      .shopify_product_id = "gid://shopify/Product/9",
                                      .serial_id = "SN-1",
                                      .version = 1,
                                      .active = true}));

  // The caller passes no version here, yet each update still adds one: 1 to 2, then 3.
  ASSERT_TRUE(items::update_item(store, id, "Frame B"));
  ASSERT_TRUE(items::update_item(store, id, "Frame C"));
  EXPECT_EQ(store.get_item(id)->version, 3);
  EXPECT_EQ(store.get_item(id)->product_name, "Frame C");
  EXPECT_EQ(items::update_item(store, "missing", "x"),
            std::unexpected(ServiceError{ServiceErrorKind::NotFound, "item missing not found"}));
}

TEST(Items, RemovedItemsKeepResolving) {
  VersionedRepository store;
  const std::string id = items::add_item(store, "c", "Lens", std::nullopt, std::nullopt);
  EXPECT_TRUE(items::remove_item(store, id));
  // Removing an item a second time succeeds; only an id that was never added is NotFound.
  EXPECT_TRUE(items::remove_item(store, id));
  EXPECT_EQ(items::remove_item(store, "ghost"),
            std::unexpected(ServiceError{ServiceErrorKind::NotFound, "item ghost not found"}));

  // A removed item can still be renamed, and the rename does not bring it back. Version 2 comes
  // from this update alone, so neither removal raised it.
  ASSERT_TRUE(items::update_item(store, id, "Lens 2"));
  const auto item = store.get_item(id);
  EXPECT_FALSE(item->active);
  EXPECT_EQ(item->version, 2);
}

TEST(ServiceErrors, DebugFormIsVariantWithQuotedMessage) {
  EXPECT_EQ(debug_form(ServiceError{ServiceErrorKind::Conflict, "item x version conflict: expected 1 got 2"}),
            "Conflict(\"item x version conflict: expected 1 got 2\")");
  // Quotes inside the message come out escaped, so the quoted form stays unambiguous.
  EXPECT_EQ(debug_form(ServiceError{ServiceErrorKind::NotFound, "item \"q\" not found"}),
            "NotFound(\"item \\\"q\\\" not found\")");
  EXPECT_EQ(debug_form(ServiceError{ServiceErrorKind::Unavailable, ""}), "Unavailable(\"\")");
}

}  // namespace
}  // namespace mw
