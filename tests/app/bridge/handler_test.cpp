// The application's bridge handler against a real window and a real store:
// every call is made from a thread of its own, as the bridge thread makes it,
// while the test's main thread runs the UI event loop.
#include "app/bridge/app_bridge_handler.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QCoreApplication>
#include <QQuickItem>

#include <future>
#include <thread>

#include "app/bridge/ui_poster.h"
#include "app/window/main_window.h"
#include "service/db/repository.h"
#include "tests/app/window_test_app.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using snagrove::BridgeResult;

// Runs `op` on another thread and keeps this (the UI) thread's loop turning
// until it returns.
template <class Op>
auto from_bridge_thread(Op op) {
  // launch::async is required: a deferred task never becomes ready, so the loop below would not
  // end. The loop is needed as well, because window operations are posted to this thread and would
  // time out if it only blocked.
  auto result = std::async(std::launch::async, std::move(op));
  while (result.wait_for(1ms) != std::future_status::ready) QCoreApplication::processEvents();
  // Also rethrows here what op threw on its own thread.
  return result.get();
}

// Folds value and error into one string, so a test compares either with a single EXPECT_EQ and a
// failure shows the handler's message.
std::string text_of(const BridgeResult& result) { return result ? result->dump() : "error: " + result.error(); }
// For operations that hand over JSON already written as text: it is passed on as it stands, not
// parsed and written again.
std::string text_of(const snagrove::BridgeText& result) { return result ? *result : "error: " + result.error(); }

// The store is a real database file under the temporary root. The default window is never shown
// and has no native window, which is enough for properties, callbacks and snapshots; only the
// geometry test makes a real one.
class AppBridgeHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = SqliteRepository::open(env_.root() / "merrowin.db");
    ASSERT_TRUE(opened) << opened.error().message;
    repository_ = *opened;
    use_window(std::make_shared<MainWindow>());
  }

  // Replaces the window and the handler together, as a handler stays bound to the window it was
  // made with. window_ must be set before as_weak() is called on it. Without a config the handler
  // counts as unconfigured.
  void use_window(std::shared_ptr<MainWindow> window, std::optional<AppConfig> config = std::nullopt) {
    window_ = std::move(window);
    handler_ = std::make_unique<AppBridgeHandler>(window_->as_weak(), repository_, std::move(config), ui_poster());
  }

  // Capturing op and handler_ by reference is sound because from_bridge_thread returns only after
  // the other thread is done with them.
  template <class Op>
  std::string call(Op op) {
    return text_of(from_bridge_thread([&] { return op(*handler_); }));
  }

  // The order of these members matters: they are destroyed from the last up, so the handler goes
  // before the window and the store it was given, and the folder with the database file goes last.
  test::TempEnv env_;
  std::shared_ptr<SqliteRepository> repository_;
  std::shared_ptr<MainWindow> window_;
  std::unique_ptr<AppBridgeHandler> handler_;
};

// The writable properties in the registry's order. The error texts are compared whole, so a
// writable property added to the registry must be added here at the same place.
constexpr const char* kWritable =
    "search-text, active-mode-index, toast-message, toast-visible, search-focused, current-show-archived, "
    "settings-modal-open, lookup-modal-open, show-recipient-picker, add-product-visible, add-product-name, "
    "add-product-shopify-url, add-product-validation-error, product-detail-visible";

TEST_F(AppBridgeHandlerTest, PropertyWritesFollowTheRegistryRulesAndLandOnTheWindow) {
  struct Case {
    const char* name;
    json value;
    std::string answer;
  };
  const std::string not_writable = "Property 'card-count' is read-only or unknown. Writable: ";
  // The int cases go by JSON type, then keep the low 32 bits: 4294967298 = 2^32 + 2 gives 2, and
  // -1 stays -1. The whole-numbered 2.0, the text "2" and true are refused, just as 1 is no bool
  // and null is no string. A read-only name and an unknown one get the same error, so neither
  // reveals which it was. Order matters, since the checks after the loop expect the last accepted
  // value of each property.
  const Case cases[] = {
      {"active-mode-index", 2, R"({"set":"active-mode-index","value":2})"},
      {"active-mode-index", 4294967298LL, R"({"set":"active-mode-index","value":2})"},
      {"active-mode-index", -1, R"({"set":"active-mode-index","value":-1})"},
      {"active-mode-index", 2.0, "error: Expected int value"},
      {"active-mode-index", "2", "error: Expected int value"},
      {"active-mode-index", true, "error: Expected int value"},
      {"toast-visible", "true", "error: Expected bool value"},
      {"toast-visible", 1, "error: Expected bool value"},
      {"toast-visible", true, R"({"set":"toast-visible","value":true})"},
      {"search-text", 5, "error: Expected string value"},
      {"search-text", nullptr, "error: Expected string value"},
      {"search-text", "läuft", R"({"set":"search-text","value":"läuft"})"},
      {"card-count", 3, "error: " + not_writable + kWritable},
      {"connection-status", 3,
       "error: Property 'connection-status' is read-only or unknown. Writable: " + std::string(kWritable)},
      {"no-such", "x", "error: Property 'no-such' is read-only or unknown. Writable: " + std::string(kWritable)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call([&](auto& h) { return h.set_property(c.name, c.value); }), c.answer) << c.name << " " << c.value;
  }
  // The failed writes after the good ones changed nothing.
  EXPECT_EQ(window_->get_active_mode_index(), -1);
  EXPECT_TRUE(window_->get_toast_visible());
  EXPECT_EQ(window_->get_search_text(), "läuft");
  EXPECT_EQ(window_->get_connection_status(), 0);
}

TEST_F(AppBridgeHandlerTest, PropertyReadsGiveBareValuesAndCardCountCountsRows) {
  EXPECT_EQ(call([](auto& h) { return h.get_property("card-count"); }), "0");
  EXPECT_EQ(call([](auto& h) { return h.get_property("search-text"); }), R"("")");
  // Set on the window itself, not through the bridge, which cannot write card-count. The answer
  // follows the number of rows, so there is no separate counter to keep in step.
  window_->set_cards({CardData{}, CardData{}});
  window_->set_connection_status(4);
  window_->set_discord_token_configured(true);
  EXPECT_EQ(call([](auto& h) { return h.get_property("card-count"); }), "2");
  EXPECT_EQ(call([](auto& h) { return h.get_property("connection-status"); }), "4");
  EXPECT_EQ(call([](auto& h) { return h.get_property("discord-token-configured"); }), "true");

  // Only the head and the tail of the list are compared, so a name added in between does not break
  // this test.
  const std::string unknown = call([](auto& h) { return h.get_property("Search-Text"); });
  EXPECT_TRUE(
      unknown.starts_with("error: Unknown property: 'Search-Text'. Available: search-text, active-mode-index, "))
      << unknown;
  EXPECT_TRUE(unknown.ends_with(", add-product-validation-error, product-detail-visible")) << unknown;
  // A window property the registry does not list stays out of reach.
  EXPECT_TRUE(call([](auto& h) { return h.get_property("title"); }).starts_with("error: Unknown property: 'title'"));
}

// Each handler appends a line to raised, so the cases below can tell what the window received from
// what the bridge answered.
TEST_F(AppBridgeHandlerTest, CallbacksAreRaisedWithArgumentsTakenByTheirTypes) {
  std::vector<std::string> raised;
  // The string that follows the int is not recorded: the bridge accepts this callback with the int
  // alone, as the {3} case shows.
  window_->on_card_refresh([&](int i, const std::string&) { raised.push_back("card-refresh " + std::to_string(i)); });
  window_->on_card_archive([&](int i, const std::string&) { raised.push_back("card-archive " + std::to_string(i)); });
  window_->on_card_remove_single_item([&](int a, int b) {
    raised.push_back("card-remove-single-item " + std::to_string(a) + " " + std::to_string(b));
  });
  window_->on_sidebar_save_purpose(
      [&](const std::string& a, const std::string& b) { raised.push_back("sidebar-save-purpose " + a + "|" + b); });
  window_->on_product_unit_selection_changed([&](const std::string& a, const std::string& b) {
    raised.push_back("on-product-unit-selection-changed " + a + "|" + b);
  });
  window_->on_search_changed([&](const std::string& a) { raised.push_back("search-changed " + a); });
  window_->on_esc_pressed([&] { raised.push_back("esc-pressed"); });

  // A braced list for args becomes a JSON array, one element per argument.
  struct Case {
    const char* name;
    json args;
    std::string answer;
    const char* raised;  // nullptr: nothing raised
  };
  // Ints follow the rule for properties: 4294967297 = 2^32 + 1 arrives as 1, and the echo shows
  // that 1, not the number sent. 18446744073709551615 does not fit a signed 64-bit integer and is
  // refused instead of wrapped. Surplus arguments are ignored, so {1, 2, 3} raises with 1 and 2. A
  // wrong or missing argument normally stops the call, but on-product-unit-selection-changed takes
  // an unusable second one as empty text: {"a", 5} raises "a|". Of these callbacks only
  // card-refresh echoes its arguments.
  const Case cases[] = {
      {"card-refresh", {3}, R"({"args":[3],"invoked":"card-refresh"})", "card-refresh 3"},
      {"card-refresh", {4294967297LL}, R"({"args":[1],"invoked":"card-refresh"})", "card-refresh 1"},
      {"card-refresh", {3.0}, "error: Expected int arg[0]", nullptr},
      {"card-refresh", {"3"}, "error: Expected int arg[0]", nullptr},
      {"card-refresh", json::array(), "error: Expected int arg[0]", nullptr},
      {"card-refresh", {18446744073709551615ULL}, "error: Expected int arg[0]", nullptr},
      {"card-archive", {3}, R"({"invoked":"card-archive"})", "card-archive 3"},
      {"card-remove-single-item", {1}, "error: Expected int arg[1]", nullptr},
      {"card-remove-single-item", {1, 2, 3}, R"({"invoked":"card-remove-single-item"})", "card-remove-single-item 1 2"},
      {"sidebar-save-purpose", {"a"}, "error: Expected string arg[1]", nullptr},
      {"on-product-unit-selection-changed",
       {"a", 5},
       R"({"invoked":"on-product-unit-selection-changed"})",
       "on-product-unit-selection-changed a|"},
      {"search-changed", {""}, R"({"invoked":"search-changed"})", "search-changed "},
      {"search-changed", {7}, "error: Expected string arg[0]", nullptr},
      {"esc-pressed", {1, 2}, R"({"invoked":"esc-pressed"})", "esc-pressed"},
  };
  for (const Case& c : cases) {
    // Otherwise a case that raises nothing would still see the line of the case before it.
    raised.clear();
    std::vector<json> args(c.args.begin(), c.args.end());
    EXPECT_EQ(call([&](auto& h) { return h.invoke_callback(c.name, args); }), c.answer) << c.name << " " << c.args;
    // Checked without turning the loop again: the callback has run by the time the bridge thread
    // has its answer.
    EXPECT_EQ(raised, c.raised ? std::vector<std::string>{c.raised} : std::vector<std::string>{}) << c.name;
  }

  // The first two names appear in the error's own "Available" list, as checked below, and are
  // still answered as unknown: being listed does not mean that a callback can be raised. The
  // others show that case, surrounding spaces and the empty name get no leniency.
  for (const char* name :
       {"card-summary", "card-save-note", "state-modal-confirmed", "Card-Refresh", " esc-pressed", ""}) {
    // An int and a string are just what the registry gives for card-save-note, so its refusal
    // cannot be blamed on the arguments.
    const std::string answer = call([&](auto& h) { return h.invoke_callback(name, {json(1), json("x")}); });
    EXPECT_TRUE(answer.starts_with("error: Unknown callback: '" + std::string(name) +
                                   "'. Available: mode-switch-up, mode-switch-down, esc-pressed, "))
        << answer;
    EXPECT_NE(answer.find(", card-summary, card-save-note, "), std::string::npos);
    EXPECT_TRUE(answer.ends_with(", on-add-product-suggestion-selected, detail-unit-search-changed"));
  }
}

// Asked directly from this thread with no loop turning, which works because the registry needs
// nothing from the window.
TEST_F(AppBridgeHandlerTest, RegistryListsBothTablesInTheirOrder) {
  const json registry = handler_->registry();
  EXPECT_EQ(registry["property_count"], 23);
  EXPECT_EQ(registry["callback_count"], 53);
  // The counts are fields of their own, so they are checked against the arrays they describe; a
  // new entry changes both.
  EXPECT_EQ(registry["properties"].size(), 23u);
  EXPECT_EQ(registry["callbacks"].size(), 53u);
  // The sampled positions pin the order that the lists in the error texts follow. card-count is
  // marked readable but not writable, which is why writes to it fail elsewhere in these tests.
  EXPECT_EQ(registry["properties"][0].dump(),
            R"({"name":"search-text","readable":true,"type":"string","writable":true})");
  EXPECT_EQ(registry["properties"][15].dump(),
            R"({"name":"card-count","readable":true,"type":"int","writable":false})");
  EXPECT_EQ(registry["callbacks"][0].dump(), R"({"args":[],"name":"mode-switch-up"})");
  EXPECT_EQ(registry["callbacks"][14].dump(), R"({"args":["int","string"],"name":"card-save-note"})");
}

TEST_F(AppBridgeHandlerTest, SnapshotsCopyTheWindowsRowsAndState) {
  // The quotes in the name check escaping in the JSON, and -2 checks that a negative index comes
  // through unchanged.
  ItemSquare square{.item_id = "i1", .display_name = "Lens \"A\"", .initials = "LA", .bg_color_index = -2};
  CardData card{.recipient_name = "Ada", .status_pill = "Packing", .item_squares = {square}, .archive_state = 2};
  // The top byte, 0x80, is the alpha. The snapshot drops it, leaving "#0a0b0c".
  card.purpose_color = Argb{0x800a0b0c};
  // The second, empty card shows what unset fields look like: an empty array and "#000000", not
  // null.
  window_->set_cards({card, CardData{}});
  window_->set_connection_status(4);
  window_->set_toast_message("Saved");
  window_->set_product_tiles(
      {ProductTile{.has_image = true, .name = "Lens", .product_id = "p1", .recipient_count = 3}});
  window_->set_detail_units({DetailUnit{.assigned_card_name = "Ada", .serial_id = "S1", .state = "Assigned"}});
  window_->set_detail_product_id("p1");
  window_->set_search_text("ad");

  // Parsed because a card has too many fields to compare as one text; the count of 33 further down
  // catches a field that is added or lost.
  const json cards = json::parse(call([](auto& h) { return h.ui_cards(); }));
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0]["purpose_color"], "#0a0b0c");
  EXPECT_EQ(cards[0]["archive_state"], 2);
  EXPECT_EQ(cards[0]["item_squares"].dump(),
            R"([{"bg_color_index":-2,"display_name":"Lens \"A\"","has_image":false,"image_url":"","initials":"LA",)"
            R"("is_dimmed":false,"item_id":"i1","product_name":"","serial_id":"","serial_label":""}])");
  EXPECT_EQ(cards[0].size(), 33u);
  EXPECT_EQ(cards[1]["item_squares"], json::array());
  EXPECT_EQ(cards[1]["purpose_color"], "#000000");

  // Status 4 is passed on as a number and labelled "unknown". Two rows give the card_count of 2.
  EXPECT_EQ(call([](auto& h) { return h.app_window(); }),
            R"({"card_count":2,"connection_label":"unknown","connection_status":4,"pending_edit_count":0,)"
            R"("settings_modal_open":false,"title":"","toast_message":"Saved","toast_visible":false})");
  EXPECT_EQ(call([](auto& h) { return h.discovery_state(); }),
            R"({"active_mode_index":0,"current_show_archived":false,"filtered_label":"","hidden_archived_count":0,)"
            R"("search_focused":false,"search_text":"ad","show_filtered_breadcrumb":false,"show_option_grid":false})");
  EXPECT_EQ(
      call([](auto& h) { return h.product_tiles(); }),
      R"([{"dimmed":false,"has_image":true,"image_hint":"","name":"Lens","product_id":"p1","recipient_count":3}])");
  // The units come wrapped in an object with the product they belong to. visible stays false, so
  // the rows are reported even while the detail view is closed.
  EXPECT_EQ(call([](auto& h) { return h.detail_units(); }),
            R"({"product_id":"p1","product_name":"","units":[{"assigned_card_name":"Ada","serial_id":"S1",)"
            R"("state":"Assigned"}],"visible":false})");
}

TEST_F(AppBridgeHandlerTest, EveryWindowOperationAnswersWindowDestroyedOnceTheWindowIsGone) {
  // window_ is the only owner here, so this destroys the window and leaves the handler with an
  // expired weak reference.
  window_.reset();
  // "nope" is no callback, yet it too must answer "Window destroyed": the window is checked before
  // the name. The common function type lets operations with different arguments share one array.
  const std::function<BridgeResult(AppBridgeHandler&)> ops[] = {
      [](auto& h) { return h.ui_cards(); },
      [](auto& h) { return h.get_property("search-text"); },
      [](auto& h) { return h.set_property("search-text", "x"); },
      [](auto& h) { return h.invoke_callback("nope", {}); },
      [](auto& h) { return h.discovery_state(); },
      [](auto& h) { return h.app_window(); },
      [](auto& h) { return h.product_tiles(); },
      [](auto& h) { return h.detail_units(); },
      [](auto& h) { return h.element("window"); },
      [](auto& h) { return h.click(1, 1); },
  };
  for (const auto& op : ops) EXPECT_EQ(call(op), "error: Window destroyed");
  EXPECT_EQ(handler_->registry()["property_count"], 23);
  // For elements the order is the other way round: an unknown name is refused before the window is
  // looked at.
  EXPECT_EQ(call([](auto& h) { return h.element("button"); }),
            "error: Unknown element 'button'. Available elements: [window]");
}

TEST_F(AppBridgeHandlerTest, ABlockedUiThreadTimesOutAndTheLateWriteStillLands) {
  // The last argument replaces the handler's usual wait for the UI thread, so the test takes a
  // tenth of a second.
  handler_ = std::make_unique<AppBridgeHandler>(window_->as_weak(), repository_, std::nullopt, ui_poster(), 100ms);
  // The UI thread is busy (this thread does not turn the loop) while the
  // bridge thread waits.
  auto late = std::async(std::launch::async, [&] { return handler_->set_property("search-text", "late"); });
  // get() blocks this thread, so the posted write stays in the queue until the handler gives up
  // waiting.
  EXPECT_EQ(text_of(late.get()), "error: UI query timed out: Timeout");
  EXPECT_EQ(window_->get_search_text(), "");
  // Turning the loop now runs the queued write. A timeout gives up the wait, not the work, so a
  // client told of a timeout may still see its change. The posted job runs after set_property has
  // returned and therefore must not use anything on that call's stack.
  test::settle();
  EXPECT_EQ(window_->get_search_text(), "late");
  EXPECT_EQ(call([](auto& h) { return h.get_property("search-text"); }), R"("late")");
}

TEST_F(AppBridgeHandlerTest, DatabaseRoutesReadTheStoreAndPassItsErrorsOn) {
  ASSERT_TRUE(repository_->upsert_card(Card{.card_id = "c1", .recipient_name = "Ada"}));
  ASSERT_TRUE(repository_->upsert_card(Card{.card_id = "c2"}));
  // Neither card has an archive record yet; a missing record counts as state 0, "Active".
  EXPECT_EQ(call([](auto& h) { return h.archive_state(); }),
            R"({"cards":{"c1":{"label":"Active","recipient_name":"Ada","state":0},)"
            R"("c2":{"label":"Active","recipient_name":"","state":0}},"total":2})");

  // No part of the program writes archive states; a tool might.
  sqlite3* raw = nullptr;
  // A second connection to the file that the handler's store holds open, used to plant values the
  // repository's own calls would not write.
  ASSERT_EQ(sqlite3_open((env_.root() / "merrowin.db").c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw, "INSERT INTO archive_records (card_id, archive_state) VALUES ('c2', 7)", nullptr, nullptr,
                         nullptr),
            SQLITE_OK);
  // A number without a label keeps its value and is called "Unknown", so one odd row does not cost
  // the whole answer.
  EXPECT_EQ(json::parse(call([](auto& h) { return h.archive_state(); }))["cards"]["c2"].dump(),
            R"({"label":"Unknown","recipient_name":"","state":7})");
  // SQLite lets a column hold text that does not convert to a number. Such a row makes the whole
  // answer an error instead of being skipped or read as 0.
  ASSERT_EQ(sqlite3_exec(raw, "UPDATE archive_records SET archive_state = 'x'", nullptr, nullptr, nullptr), SQLITE_OK);
  EXPECT_TRUE(call([](auto& h) { return h.archive_state(); }).starts_with("error: SQLite error: "));
  sqlite3_close(raw);

  // One serial under two products, so a single clean-up deletes two rows and the second finds
  // none.
  for (const char* product : {"p1", "p2"}) {
    ASSERT_TRUE(repository_->upsert_product(Product{.product_id = product, .name = product}));
    ASSERT_TRUE(repository_->upsert_serial_instance(
        SerialInstance{.serial_id = "SNAGROVE-TEST-7", .product_id = product, .state = "Available"}));
  }
  EXPECT_EQ(call([](auto& h) { return h.test_cleanup("SNAGROVE-TEST-7"); }), R"({"deleted":2})");
  EXPECT_EQ(call([](auto& h) { return h.test_cleanup("SNAGROVE-TEST-7"); }), R"({"deleted":0})");
  EXPECT_EQ(call([](auto& h) { return h.query("select count(*) as n from serial_instances"); }),
            R"({"count":1,"rows":[{"n":"0"}]})");
  // The keyword check works on parts of words: created_at contains CREATE.
  EXPECT_EQ(call([](auto& h) { return h.query("select created_at from cards"); }),
            "error: Query contains disallowed keyword: CREATE");
}

TEST_F(AppBridgeHandlerTest, AQueryCannotHoldTheBridgeNorOutgrowItsAnswerCap) {
  // Refused while the statement is prepared, so the two billion characters are never produced.
  EXPECT_EQ(call([](auto& h) { return h.query("SELECT length(printf('%.*c',2000000000,'x'))"); }),
            "error: Prepare error: the function printf is not allowed: one call of it can run unbounded");

  // A self-join of 10,000 rows of twenty 80-character texts: 16.2 MB of names
  // and texts, but each NUL is written as six characters, so the answer as
  // written is six times that and stops at the cap.
  std::string columns;
  // Twenty columns named a to t. The names count towards the size, as the keys are repeated in
  // each row.
  for (char name = 'a'; name <= 't'; ++name)
    columns += std::string(columns.empty() ? "" : ", ") + "CAST(zeroblob(80) AS TEXT) AS " + name;
  // A source of ten rows without any table: crossing four of them gives 10,000 rows, three give
  // 1,000.
  const std::string ten = "json_each('[0,1,2,3,4,5,6,7,8,9]')";
  const std::string self_join =
      "SELECT " + columns + " FROM " + ten + " j1, " + ten + " j2, " + ten + " j3, " + ten + " j4";
  // Counted raw, 10,000 rows of 20 times 80 + 1 bytes are 16,200,000, just under the cap of
  // 16,777,216. Written with six characters per NUL, the texts alone come to 96,000,000. So this
  // passes only if the size is measured on the answer as written.
  EXPECT_EQ(call([&](auto& h) { return h.query(self_join); }),
            "error: Row error: the result is larger than 16777216 bytes");
  // The same rows, written small enough, are answered whole.
  const std::string answered = call([&](auto& h) {
    // j3 is joined but not selected: it repeats each pair of a and b ten times, and the repeats
    // must be kept to reach 1,000 rows.
    return h.query("SELECT j1.value AS a, j2.value AS b FROM " + ten + " j1, " + ten + " j2, " + ten + " j3");
  });
  // Only the first 80 characters are printed on failure, as the whole answer would flood the log.
  ASSERT_TRUE(answered.starts_with(R"({"count":1000,"rows":[{"a":"0","b":"0"},)")) << answered.substr(0, 80);
  EXPECT_EQ(json::parse(answered)["rows"].size(), 1000u);
}

TEST_F(AppBridgeHandlerTest, ConfigSummaryComesFromTheStartUpConfigurationWithoutSecrets) {
  const std::string unconfigured =
      R"({"configured":false,"reason":"No config file found at $XDG_CONFIG_HOME/Merrowin/config.toml"})";
  EXPECT_EQ(call([](auto& h) { return h.app_config(); }), unconfigured);
  handler_->adopt_discord_guild("111");  // a guild alone makes no configuration
  EXPECT_EQ(call([](auto& h) { return h.app_config(); }), unconfigured);
  // A file that is there but does not read is named, with why.
  test::write_text(*config_path(),
                   "shopify_store_slug = \"s\"\ngithub_project_node_id = \"p\"\ndiscord_guild_id = 7\n");
  // The handler is the same one as above and the file was written after it was made, so an
  // unconfigured handler looks for its reason at the time of the request.
  EXPECT_EQ(call([](auto& h) { return h.app_config(); }),
            R"({"configured":false,"reason":"Could not read the config file at $XDG_CONFIG_HOME/Merrowin/config.toml: )"
            R"(`discord_guild_id` is not a text"})");
  // Takes the unreadable file away, so the answers below can come only from the AppConfig passed
  // in.
  std::filesystem::remove(*config_path());
  // Keeps the window but makes a new handler, and the guild adopted by the old one does not carry
  // over: discord_guild_id starts as null. The project's URL is configured but is not part of the
  // summary.
  use_window(window_, AppConfig{.shopify_store_slug = "shop",
                                .shopify_secret_ref = "",
                                .github_project_node_id = "PVT_1",
                                .github_project_url = "https://example.invalid/p/1",
                                .discord_bot_secret_ref = "",
                                .discord_guild_id = std::nullopt});
  EXPECT_EQ(call([](auto& h) { return h.app_config(); }),
            R"({"configured":true,"discord_guild_id":null,"github_project_node_id":"PVT_1",)"
            R"("has_discord_token":true,"has_shopify_token":false,"shopify_store_slug":"shop"})");
  // The guild start-up's detection found lands in the summary once it is
  // found, from its worker.
  std::thread([&] { handler_->adopt_discord_guild("111"); }).join();
  EXPECT_EQ(call([](auto& h) { return h.app_config(); }),
            R"({"configured":true,"discord_guild_id":"111","github_project_node_id":"PVT_1",)"
            R"("has_discord_token":true,"has_shopify_token":false,"shopify_store_slug":"shop"})");
}

TEST_F(AppBridgeHandlerTest, GeometryAndClickActOnOurOwnWindowOnly) {
  // Geometry and clicks need a native window, so this one is created and shown, and the loop is
  // turned before anything is measured.
  use_window(test::create_window());
  ASSERT_TRUE(window_->show());
  test::settle();
  EXPECT_EQ(call([](auto& h) { return h.element("window"); }),
            R"({"height":760,"name":"window","width":1200,"x":0,"y":0})");

  int settings_clicks = 0;
  window_->on_settings_clicked([&] { ++settings_clicks; });
  QQuickItem* button = test::find_item(*window_, QStringLiteral("SettingsButton"));
  ASSERT_NE(button, nullptr);
  // The middle of the button in window coordinates, worked out from the layout so that moving the
  // button does not break the test.
  const QPointF centre = test::window_pos(button) + QPointF(button->width() / 2, button->height() / 2);
  // Dropping the fraction moves the point by less than a pixel, so it stays on the button.
  const int x = static_cast<int>(centre.x());
  const int y = static_cast<int>(centre.y());
  const json answer = json::parse(call([&](auto& h) { return h.click(x, y); }));
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["client_x"], x);
  EXPECT_EQ(answer["client_y"], y);
  // The click's events may still be queued when the answer arrives, so they are delivered before
  // the counter is read.
  test::settle();
  EXPECT_EQ(settings_clicks, 1);

  // Coordinates count from 0, so at a width of 1200 the last column is 1199 and 1200 is the first
  // point outside.
  EXPECT_EQ(call([](auto& h) { return h.click(1200, 10); }),
            "error: Click point (1200, 10) lies outside the Merrowin window (1200x760)");

  // A window object without its native window.
  use_window(std::make_shared<MainWindow>());
  // Without a native window the geometry is still an answer, with null sizes and a note, whereas a
  // click, which needs a target, is an error.
  EXPECT_EQ(call([](auto& h) { return h.element("window"); }),
            R"({"height":null,"name":"window","note":"FindWindow returned null; app may not be focused",)"
            R"("width":null,"x":0,"y":0})");
  EXPECT_EQ(call([](auto& h) { return h.click(0, 0); }), "error: FindWindow failed: Merrowin window not found");
}

}  // namespace
}  // namespace mw
