/*
 * Checks that the offline client searches a built-in catalogue of four items, refuses additions,
 * removals and notes with one error text, and answers other calls with success or with nothing.
 */
#include "app/client/offline_client.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

std::vector<std::string> ids_of(const std::vector<ItemSummary>& items) {
  std::vector<std::string> ids;
  for (const ItemSummary& item : items) ids.push_back(item.id);
  return ids;
}

TEST(OfflineClient, SearchMatchesLowerCasedSubstringsInCatalogueOrder) {
  OfflineClient client;
  // An empty query matches everything. "EAR" is lowered and found inside "Earbuds", "s" occurs in
  // all four names, and "mug set" is looked up as one piece, space included.
  const struct {
    std::string_view query;
    std::vector<std::string> ids;
  } cases[] = {
      {"", {"cat-1", "cat-2", "cat-3", "cat-4"}},
      {"EAR", {"cat-1"}},
      {"s", {"cat-1", "cat-2", "cat-3", "cat-4"}},
      {"xyz", {}},
      {"mug set", {"cat-3"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids_of(client.search_catalog(c.query)), c.ids) << c.query;
}

TEST(OfflineClient, DemoCatalogueHoldsTheFourItems) {
  const std::vector<ItemSummary> expected = {
      {"cat-1", "Wireless Earbuds", std::nullopt, "123456"},
      {"cat-2", "Laptop Stand", std::nullopt, std::nullopt},
      {"cat-3", "Mug Set", std::nullopt, "789012"},
      {"cat-4", "Phone Case", std::nullopt, std::nullopt},
  };
  // Whole items are compared, so a field without a value must stay nullopt and not become an empty
  // string.
  EXPECT_EQ(OfflineClient{}.search_catalog(""), expected);
}

TEST(OfflineClient, WritesFailAndEverythingElseAnswersEmptyOrSucceeds) {
  OfflineClient client;
  EXPECT_EQ(client.add_item("card", "Mug", "SN1", std::nullopt).error(), "offline: noop client");
  EXPECT_EQ(client.remove_item("item").error(), "offline: noop client");
  EXPECT_EQ(client.save_note("card", "hello").error(), "offline: noop client");

  EXPECT_TRUE(client.refresh_card("card").has_value());
  EXPECT_TRUE(client.refresh_all().has_value());
  EXPECT_TRUE(client.update_item("item", "New name").has_value());
  EXPECT_TRUE(client.fetch_card_snapshots().empty());
  EXPECT_FALSE(client.get_recipient("r1").has_value());

  bool called = false;
  // fetch_notes() drops the callback, so code that waits for it would never go on.
  client.fetch_notes("card", [&] { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace mw
