/*
 * Checks that the offline client refuses to add, remove or annotate with one fixed error, while
 * refreshes and a rename report success.
 */
#include "app/client/offline_client.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

TEST(OfflineClient, WritesFailAndEverythingElseAnswersEmptyOrSucceeds) {
  OfflineClient client;
  EXPECT_EQ(client.add_item("card", "Mug", "SN1", std::nullopt).error(), "offline: noop client");
  EXPECT_EQ(client.remove_item("item").error(), "offline: noop client");
  EXPECT_EQ(client.save_note("card", "hello").error(), "offline: noop client");

  EXPECT_TRUE(client.refresh_card("card").has_value());
  EXPECT_TRUE(client.refresh_all().has_value());
  EXPECT_TRUE(client.update_item("item", "New name").has_value());

  bool called = false;
  // The callback is dropped, so nothing may wait on it offline.
  client.fetch_notes("card", [&] { called = true; });
  EXPECT_FALSE(called);
}

}  // namespace
}  // namespace mw
