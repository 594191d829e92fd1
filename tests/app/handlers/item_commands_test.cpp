// Item commands and refresh requests against a recording client and the
// offline client.
#include "app/handlers/item_commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/client/offline_client.h"

namespace mw {
namespace {

// Records each call as one line and answers with `error` when it is set.
class RecordingClient final : public ServiceClient {
 public:
  // One line per call in the order they came, refused calls included.
  std::vector<std::string> calls;
  std::optional<std::string> error;

  std::expected<void, std::string> refresh_card(std::string_view card_id) override {
    return answer("refresh_card " + std::string(card_id));
  }
  std::expected<void, std::string> refresh_all() override { return answer("refresh_all"); }
  // The one operation here that answers with a value, the new item's id, so an error from answer()
  // has to be wrapped again for the other result type.
  std::expected<std::string, std::string> add_item(std::string_view card_id, std::string_view product_name,
                                                   std::optional<std::string> serial_id,
                                                   std::optional<std::string> shopify_product_id) override {
    auto answered = answer(fmt::format("add_item {}|{}|{}|{}", card_id, product_name, serial_id.value_or("<none>"),
                                       shopify_product_id.value_or("<none>")));
    if (!answered) return std::unexpected(answered.error());
    return "item-1";
  }
  std::expected<void, std::string> remove_item(std::string_view item_id) override {
    return answer("remove_item " + std::string(item_id));
  }
  std::expected<void, std::string> update_item(std::string_view item_id, std::string_view text) override {
    return answer(fmt::format("update_item {}|{}", item_id, text));
  }
  std::expected<void, std::string> save_note(std::string_view card_id, std::string_view content) override {
    return answer(fmt::format("save_note {}|{}", card_id, content));
  }
  // Neither records the call nor runs the callback.
  void fetch_notes(std::string_view, std::function<void()>) override {}

 private:
  // Records before it looks at the error, so a test can see that a refused request did reach the
  // client.
  std::expected<void, std::string> answer(std::string call) {
    calls.push_back(std::move(call));
    if (error) return std::unexpected(*error);
    return {};
  }
};

// The recipient's name travels with some commands but is not passed to the client: "Ann" is in
// four of these commands and in none of the recorded lines.
TEST(ItemCommands, EachCommandReachesItsOperationWithoutTheCarriedTexts) {
  RecordingClient client;
  const ItemCommandResult ok{.error = std::nullopt, .success = true, .conflict = false};
  EXPECT_EQ(run_item_command(client, AddItem{"Ann", "card-1", "Lens", "S1", "77"}), ok);
  EXPECT_EQ(run_item_command(client, AddItem{"Ann", "card-1", "Lens", std::nullopt, std::nullopt}), ok);
  EXPECT_EQ(run_item_command(client, RemoveItem{"Ann", "item-9"}), ok);
  EXPECT_EQ(run_item_command(client, UpdateItem{"item-9", "Strap"}), ok);
  EXPECT_EQ(run_item_command(client, SaveNote{"Ann", "card-1", "hello"}), ok);
  EXPECT_EQ(client.calls, (std::vector<std::string>{
                              "add_item card-1|Lens|S1|77",
                              "add_item card-1|Lens|<none>|<none>",
                              "remove_item item-9",
                              "update_item item-9|Strap",
                              "save_note card-1|hello",
                          }));
}

// The flag comes from searching the error for "conflict" in lower case. The first sample matches
// through "version conflict", not through its leading "Conflict(", as the third sample shows.
TEST(ItemCommands, ErrorsAreCopiedAndFlaggedAsConflictsByLowerCaseText) {
  struct Case {
    const char* error;
    bool conflict;
  } cases[] = {
      {R"(Conflict("item i1 version conflict: expected 1 got 2"))", true},
      {R"(NotFound("item i1 not found"))", false},
      {"Conflict only with a capital", false},
      {"", false},
  };
  for (const auto& c : cases) {
    RecordingClient client;
    // The empty text is still an error, because the optional is set; the result must then be a
    // failure with an empty message.
    client.error = c.error;
    const ItemCommandResult want{.error = c.error, .success = false, .conflict = c.conflict};
    EXPECT_EQ(run_item_command(client, UpdateItem{"i1", "x"}), want) << c.error;
    // Adding has another result type than updating, so both ways of copying an error are checked.
    EXPECT_EQ(run_item_command(client, AddItem{"Ann", "c", "Lens", {}, {}}), want) << c.error;
  }
}

// Slashes at the end are skipped before the last part is taken, so ".../8123//" gives "8123", a
// text without slashes is taken whole and "///" gives nothing. A serial is dropped only when
// empty: a single space is kept as it is.
TEST(ItemCommands, LookupAddItemDropsEmptyTextsAndTakesTheUrlsLastPart) {
  struct Case {
    const char* serial;
    const char* url;
    std::optional<std::string> want_serial;
    std::optional<std::string> want_product;
  } cases[] = {
      {"", "", std::nullopt, std::nullopt},
      {"SN-1", "https://admin.shopify.com/store/s/products/8123", "SN-1", "8123"},
      {" ", "https://admin.shopify.com/store/s/products/8123//", " ", "8123"},
      {"", "8123", std::nullopt, "8123"},
      {"", "///", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const AddItem item = lookup_add_item("Ann", "card-1", "Lens", c.serial, c.url);
    EXPECT_EQ(item.recipient_name, "Ann");
    EXPECT_EQ(item.card_id, "card-1");
    EXPECT_EQ(item.product_name, "Lens");
    EXPECT_EQ(item.serial_id, c.want_serial) << c.serial;
    EXPECT_EQ(item.shopify_product_id, c.want_product) << c.url;
  }
}

// A card id asks for that card, no id asks for everything. The result repeats the id in both
// outcomes, so a caller can tell which request an answer belongs to.
TEST(RefreshRequests, CarryTheCardIdWhetherOrNotTheClientAccepts) {
  RecordingClient client;
  EXPECT_EQ(request_refresh(client, "card-1"), (RefreshResult{"card-1", std::nullopt, true}));
  EXPECT_EQ(request_refresh(client, std::nullopt), (RefreshResult{std::nullopt, std::nullopt, true}));
  client.error = "sync thread gone";
  EXPECT_EQ(request_refresh(client, "card-1"), (RefreshResult{"card-1", "sync thread gone", false}));
  EXPECT_EQ(request_refresh(client, std::nullopt), (RefreshResult{std::nullopt, "sync thread gone", false}));
  // The last two entries are the refused requests, which were passed on all the same.
  EXPECT_EQ(client.calls,
            (std::vector<std::string>{"refresh_card card-1", "refresh_all", "refresh_card card-1", "refresh_all"}));
}

TEST(ItemCommands, OfflineClientRefusesWritesAndAcceptsRefreshes) {
  OfflineClient client;
  const ItemCommandResult refused{.error = "offline: noop client", .success = false, .conflict = false};
  EXPECT_EQ(run_item_command(client, AddItem{"Ann", "c", "Lens", "S1", {}}), refused);
  EXPECT_EQ(run_item_command(client, RemoveItem{"Ann", "i"}), refused);
  EXPECT_EQ(run_item_command(client, SaveNote{"Ann", "c", "note"}), refused);
  // Unlike the other three commands, an update is accepted offline.
  EXPECT_TRUE(run_item_command(client, UpdateItem{"i", "x"}).success);
  EXPECT_TRUE(request_refresh(client, "c").success);
  EXPECT_TRUE(request_refresh(client, std::nullopt).success);
}

}  // namespace
}  // namespace mw
