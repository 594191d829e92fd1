/*
 * Runs whole sync cycles against a fake gh, a local HTTP server answering as the store, and a real
 * SQLite file, then checks what was stored, queued for GitHub, returned and logged. A test sets up
 * gh answers and store routes, starts the server, seeds rows through `db` and calls `cycle`, which
 * also captures the log. The order of gh rules matters: one with a `times` count is used up before
 * a later one answers. The last tests check the merge of unassigned cards and the parsing of
 * profile URLs without a cycle.
 */
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <map>

#include "app/actions/unit_actions.h"
#include "app/sync/sync_cycle.h"
#include "app/sync/sync_thread.h"
#include "integrations/github/gh_cli_client.h"
#include "integrations/github/issue_bodies.h"
#include "tests/app/sync/test_support.h"
#include "tests/integrations/http_test_fixture.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

using nlohmann::json;
using testing::HasSubstr;
using testing::Not;

// The name and email come from the arguments: id 5001 gives "#5001" and first name Ann gives
// "Ann@x". The customer id is what ties the order to a project row, through the end of that row's
// profile URL.
json order(const std::string& id, const std::string& customer, const std::string& first, const std::string& last) {
  return {{"legacyResourceId", id},
          {"name", "#" + id},
          {"customer",
           {{"legacyResourceId", customer}, {"firstName", first}, {"lastName", last}, {"email", first + "@x"}}}};
}

// Ann's one order as the store lists it, and its fulfilment, delivered.
std::string ann_orders() {
  // Customer 101 is also the end of the profile URL in Ann's project row, which is how the order
  // finds her card.
  return json{
      {"data",
       {{"orders",
         {{"pageInfo", {{"hasNextPage", false}}}, {"nodes", json::array({order("5001", "101", "Ann", "A")})}}}}}}
      .dump();
}
// Product 900 is matched against the last segment of a stored product's shop URL, where a test
// seeds one.
constexpr const char* kAnnDelivered =
    R"({"fulfillments":[{"status":"success","shipment_status":"delivered","line_items":[{"product_id":900}]}]})";

// A cycle against the fake gh (project rows) and a mock store: the orders of
// `orders`, and for each order id in `shipped` one fulfilment in transit with
// those product ids.
struct CycleTest : test::RemoteTest, test::LiveFixture {
  // Registers both store routes and then starts the server, so a test calls it once and before its
  // first cycle with a store. A test that needs other answers registers its own routes and calls
  // `start` itself. The handlers hold copies of the arguments, since they run after this method
  // has returned.
  void serve(json orders, std::map<std::string, json> shipped = {}) {
    server.routes().Post(
        "/merro-win/admin/api/2026-01/graphql.json", [orders](const httplib::Request& req, httplib::Response& res) {
          // The returns query comes to the same address as the orders query, and the text of the
          // request tells them apart. An empty `data` counts as a good answer without returns, so
          // the cycle still passes.
          if (req.body.find("orders(") == std::string::npos) return test::answer_json(res, R"({"data":{}})");
          test::answer_json(
              res, json{{"data", {{"orders", {{"pageInfo", {{"hasNextPage", false}}}, {"nodes", orders}}}}}}.dump());
        });
    // Fulfilments are read by REST, one request for each order, and the digits in the path pick
    // the entry of `shipped`.
    server.routes().Get(
        R"(/merro-win/admin/api/2024-01/orders/(\d+)/fulfillments.json)",
        [shipped](const httplib::Request& req, httplib::Response& res) {
          // An order without an entry gets an empty list. That is a good answer meaning nothing
          // has shipped, and the order's card then reads "Preparing".
          json fulfillments = json::array();
          if (const auto it = shipped.find(req.matches[1]); it != shipped.end()) {
            json items = json::array();
            for (const auto& id : it->second) items.push_back({{"product_id", id}});
            fulfillments.push_back({{"status", "success"}, {"shipment_status", "in_transit"}, {"line_items", items}});
          }
          test::answer_json(res, json{{"fulfillments", fulfillments}}.dump());
        });
    start();
  }

  // The rule has no `times` limit, so several cycles in a row can read the same page. A limited
  // rule added before it is used up first.
  void project(const json& items) { gh.ok({"api", "graphql"}, test::project_page(items)); }

  // A client left null switches off its steps: without a store the cycle reads no orders or
  // returns, and without `issues` it creates no card issues. Each call replaces `log`, so check
  // the log before running the next cycle.
  std::expected<SyncCycleResult, std::string> cycle(bool with_store = true, bool with_issues = false) {
    SyncClients clients{.project = &project_client, .issues = with_issues ? &issues : nullptr};
    if (with_store) {
      clients.rest = &rest;
      clients.graphql = &graphql;
    }
    // GoogleTest allows one capture of standard error at a time, so a test must not hold its own
    // capture while calling this.
    testing::internal::CaptureStderr();
    auto result = run_sync_cycle(*db, clients, AppConfig{.github_project_node_id = "PVT_1"});
    log = testing::internal::GetCapturedStderr();
    return result;
  }

  // ASSERT cannot be used in a function that returns a value. A failed read or a missing card is
  // therefore recorded as a failure here, and an empty card is returned so that the caller's
  // checks do not dereference nothing.
  Card stored(const std::string& id) {
    auto card = db->get_card(id);
    EXPECT_TRUE(card && *card) << id;
    return card && *card ? **card : Card{};
  }

  github::GhCliClient project_client{"gh"};
  github::GhIssuesClient issues{"gh"};
  // The shop name is the first path segment of the routes the tests register, so the two must
  // change together.
  shopify::ShopifyClient rest{"merro-win", "shpat_token"};
  shopify::ShopifyGraphqlClient graphql{"merro-win", "shpat_token"};
  // Standard error of the last `cycle` call alone.
  std::string log;
};

// Covers each way a row and an order can meet. Ann and Cid both point at customer 101, and order
// 5001 goes to Ann; Bea has no profile URL; customer 202 belongs to no row, so order 5002 becomes
// the card unassigned:order:5002.
TEST_F(CycleTest, ProjectRowsAndTaggedOrdersBecomeStoredCardsAndStatusesReachTheUnits) {
  // The query and the fragment must be cut off before the customer id is read, so this URL still
  // gives 101.
  project(json::array({test::project_item("I1", "Ann", "https://admin.shopify.com/store/s/customers/101/?tab=1#top"),
                       test::project_item("I2", "Bea"),
                       test::project_item("I3", "Cid", "https://admin.shopify.com/store/s/customers/101")}));
  serve(json::array({order("5001", "101", "Ann", "A"), order("5002", "202", "Dee", "")}), {{"5001", {900}}});
  // Ann's card was preparing; her lens is on it, and so is a part of a product that did not ship.
  ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = "Ann"}));
  ASSERT_TRUE(db->upsert_card(Card{.card_id = "Ann", .recipient_id = "Ann", .shipment_status = "Preparing"}));
  // The end of the shop URL links a stored product to a shipped line item: 900 is in the
  // fulfilment of order 5001, while 777 below is not.
  ASSERT_TRUE(
      db->upsert_product(Product{.product_id = "P", .name = "Lens", .shopify_product_url = "https://s/products/900"}));
  ASSERT_TRUE(
      db->upsert_product(Product{.product_id = "Q", .name = "Case", .shopify_product_url = "https://s/products/777"}));
  ASSERT_TRUE(db->upsert_serial_instance({.serial_id = "S1",
                                          .product_id = "P",
                                          .state = "Assigned",
                                          .assigned_card_id = "Ann",
                                          .assigned_at = "100",
                                          .github_issue_number = 42}));
  ASSERT_TRUE(db->upsert_serial_instance(
      {.serial_id = "S2", .product_id = "Q", .state = "Assigned", .assigned_card_id = "Ann"}));

  auto result = cycle();
  ASSERT_TRUE(result) << result.error();

  const Card ann = stored("Ann");
  EXPECT_EQ(ann.recipient_id, "Ann");
  EXPECT_EQ(ann.shipment_status, "In Transit");
  EXPECT_EQ(ann.shopify_order_id, "5001");
  EXPECT_EQ(ann.shopify_order_name, "#5001");
  EXPECT_EQ(ann.shopify_customer_id, "101");
  EXPECT_EQ(ann.email, "Ann@x");
  const Card dee = stored("unassigned:order:5002");
  EXPECT_TRUE(dee.is_unassigned);
  EXPECT_EQ(dee.recipient_id, std::nullopt);
  // The empty last name leaves no trailing blank behind the first.
  EXPECT_EQ(dee.recipient_name, "Dee");
  EXPECT_EQ(dee.unassigned_customer_name, "Dee");
  EXPECT_EQ(dee.shipment_status, "Preparing");
  // Ann, Bea and Cid: an order that belongs to nobody adds a card but no recipient.
  EXPECT_EQ(db->list_recipients()->size(), 3u);

  EXPECT_EQ((*db->get_serial_instance("S1"))->state, "In Transit");
  // The cascade changes the state and keeps the time at which the unit was put on the card.
  EXPECT_EQ((*db->get_serial_instance("S1"))->assigned_at, "100");
  EXPECT_EQ((*db->get_serial_instance("S2"))->state, "Assigned");
  const auto edits = db->list_pending_edits();
  // S1 alone changed state, so one edit is queued, and its id joins product and serial as P/S1.
  ASSERT_EQ(edits->size(), 1u);
  EXPECT_EQ(edits->front().entity_id, "P/S1");

  ASSERT_EQ(result->unassigned.size(), 1u);
  EXPECT_EQ(result->unassigned[0].card_id, "unassigned:order:5002");
  // The last flag is true for both rows with a profile URL, so Cid has it too, although the
  // customer map below holds one entry, Ann's.
  EXPECT_EQ(result->recipients,
            (std::vector<ProjectRecipientEntry>{
                {"Ann", "Ann", "I1", true}, {"Bea", "Bea", "I2", false}, {"Cid", "Cid", "I3", true}}));
  EXPECT_THAT(log, HasSubstr("[sync] Mapped recipient 'Ann' → customer_id=101\n"));
  EXPECT_THAT(log, HasSubstr("[sync] Built customer-ID map with 1 entries from 3 GH recipients\n"));
  EXPECT_THAT(log, HasSubstr("[sync] Fetched 2 Shopify orders tagged 'merro-win'\n"));
  EXPECT_THAT(log, HasSubstr("[sync] Step 4: Writing 1 matched + 1 unassigned cards to SQLite\n"));
  EXPECT_THAT(log, HasSubstr("[cascade] S1 -> In Transit (card Ann)\n"));
  EXPECT_THAT(log, HasSubstr("[sync] Step 5d: sync_return_states for 1 matched + 1 unassigned cards\n"));
}

// Bob's row cut from the project read in each way a page can be cut: the
// cycle still updates Ann, files Bob's order as nobody's nowhere, keeps his
// stored item id, and fails. A row giving "id" twice fails the whole read.
TEST_F(CycleTest, AProjectReadNotWholeFilesNoOrderAsNobodysAndKeepsWhatItDidNotRead) {
  // On a whole read each order would find its recipient. Order 1002 must not be taken for nobody's
  // merely because Bob's row was lost on the way.
  serve(json::array({order("1001", "101", "Ann", "A"), order("1002", "102", "Bob", "B")}));
  const json ann = test::project_item("PVTI_ann", "Ann", "https://s/customers/101");
  const json bob = test::project_item("PVTI_bob", "Bob", "https://s/customers/102");
  // Replaces the text of the field with this name. A name the row lacks changes nothing and would
  // leave the case testing a good row, so it must match one that `project_item` writes.
  const auto bob_with = [&](const std::string& name, json value) {
    json row = bob;
    for (json& v : row["fieldValues"]["nodes"]) {
      if (v["field"]["name"] == name) v["text"] = value;
    }
    return row;
  };
  // Takes the page info and the errors as they come, so that a case can give them wrong types. A
  // null `errors` leaves the key out of the answer.
  const auto page = [](json nodes, json info, json errors = nullptr) {
    json answer = {{"data", {{"node", {{"items", {{"pageInfo", std::move(info)}, {"nodes", std::move(nodes)}}}}}}}};
    if (!errors.is_null()) answer["errors"] = std::move(errors);
    return answer.dump();
  };
  const json last = {{"hasNextPage", false}};
  // Ann, 100 fillers and Bob make 102 items. Bob comes last, so a reader that stops early loses
  // him and not Ann.
  json crowded = json::array({ann});
  for (int i = 0; i < 100; ++i)
    crowded.push_back(test::project_item("PVTI_" + std::to_string(i), "R" + std::to_string(i)));
  crowded.push_back(bob);
  json bob_twice = bob;
  // A json object cannot hold a key twice, so the second "id" has to be put into the dumped text.
  // The placeholder "@bob" marks the spot, and the 11 replaced characters are exactly "id":"@bob"
  // with its quotes.
  bob_twice["id"] = "@bob";
  std::string twice = page(json::array({ann, bob_twice}), last);
  twice.replace(twice.find(R"("id":"@bob")"), 11, R"("id":"PVTI_bob","id":"PVTI_alice")");
  json bob_numbered = bob;
  bob_numbered["id"] = 7;
  const auto bob_id = [&](const std::string& id) {
    json row = bob;
    row["id"] = id;
    return row;
  };
  // Says that more of Bob's field values follow, so the values on this page may not be all he has.
  json bob_cut = bob;
  bob_cut["fieldValues"]["pageInfo"] = {{"hasNextPage", true}};
  // Bob's row on the next page, for the pages that cannot be trusted to lead there.
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = page(json::array({bob}), last), .contains = {"cursor=c1"}});

  const struct {
    const char* name;
    std::string answer;
    // The start of the expected error. It also decides below whether Ann's order is checked: an
    // answer refused as a whole ends the cycle before the store's orders are written.
    const char* error;
  } cases[] = {
      {"Bob's Title a number", page(json::array({ann, bob_with("Title", 5)}), last), "GitHub project not read whole"},
      {"Bob's profile URL an object", page(json::array({ann, bob_with("Shopify Profile URL", json::object())}), last),
       "GitHub project not read whole"},
      {"Bob's fieldValues a text", page(json::array({ann, {{"id", "PVTI_bob"}, {"fieldValues", "x"}}}), last),
       "GitHub project not read whole"},
      {"Bob's id a number", page(json::array({ann, bob_numbered}), last), "GitHub project not read whole"},
      {"hasNextPage a text", page(json::array({ann}), {{"hasNextPage", "true"}, {"endCursor", "c1"}}),
       "GitHub project not read whole"},
      {"endCursor a number", page(json::array({ann}), {{"hasNextPage", true}, {"endCursor", 1}}),
       "GitHub project not read whole"},
      {"102 items on a page", page(crowded, last), "GitHub project not read whole"},
      {"errors beside the data",
       page(json::array({ann, nullptr}), last, json::array({{{"message", "Resource not accessible"}}})),
       "GitHub project not read whole"},
      {"Bob's id given twice", twice, "GitHub ingest failed"},
      // Rows read whole but dropped on their way to the store count as well.
      {"Bob's id with a no-break space", page(json::array({ann, bob_id("PVTI\u00a0bob")}), last),
       "GitHub project not read whole"},
      {"Bob's id with a zero-width non-joiner", page(json::array({ann, bob_id("PVTI\u200cbob")}), last),
       "GitHub project not read whole"},
      {"Bob's Title with a tab", page(json::array({ann, bob_with("Title", "Bob\tBuilder")}), last),
       "GitHub project not read whole"},
      {"Bob's Title with an override", page(json::array({ann, bob_with("Title", "Bob \u202e")}), last),
       "GitHub project not read whole"},
      {"Bob's Title only blanks", page(json::array({ann, bob_with("Title", " \u3000 ")}), last),
       "GitHub project not read whole"},
      {"Bob's field values cut", page(json::array({ann, bob_cut}), last), "GitHub project not read whole"},
  };
  // Each case's answer once, in order: the fake forgets what it answered when given a rule.
  for (const auto& c : cases) gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = c.answer, .times = 1});
  // The cases must run in the order of the table, because each cycle uses up the next of the
  // answers queued above.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    // Each case gets its own database file, so that what one cycle stored cannot make the next
    // case pass.
    auto opened = SqliteRepository::open(env.root() / ("case" + std::to_string(i) + ".db"));
    ASSERT_TRUE(opened);
    db = *opened;
    for (const auto& [who, item] : {std::pair{"Ann", "PVTI_ann"}, {"Bob", "PVTI_bob"}}) {
      ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = who, .github_item_id = item}));
      ASSERT_TRUE(db->upsert_card(Card{.card_id = who, .recipient_id = who, .shipment_status = "Packing"}));
    }

    auto result = cycle();
    ASSERT_FALSE(result);
    // The error goes on after this text, for example with the refused item and the reason, so only
    // its start is compared.
    EXPECT_THAT(result.error(), testing::StartsWith(cases[i].error));
    EXPECT_EQ(*db->get_card("unassigned:order:1002"), std::nullopt);
    // Bob's row was not read, which must not be taken as a sign that his item is gone from the
    // project.
    EXPECT_EQ(db->get_recipient("Bob")->value().github_item_id, "PVTI_bob");
    EXPECT_EQ(stored("Bob").shopify_order_id, std::nullopt);
    if (std::string_view(cases[i].error) == "GitHub project not read whole") {
      // Ann's row was read properly, so a fault in another row does not hold back her order.
      EXPECT_EQ(stored("Ann").shopify_order_id, "1001");
      EXPECT_THAT(log, HasSubstr("[sync] The project was not read whole, so no order is filed as nobody's"));
    }
  }
}

// Bob's row dropped on its way files his order under nobody: no second card
// beside his, then or after a later start on the good project, where his
// "Shopify Profile URL" is the 31st field value of his item.
TEST_F(CycleTest, ARowDroppedAfterTheReadLeavesNoSecondCardThroughALaterGoodStart) {
  // Order 1002 names its customer "Bob Builder", just like Bob's card. If it were filed as
  // nobody's, the board would show two cards for the same person.
  serve(json::array({order("1001", "101", "Ann", "A"), order("1002", "102", "Bob", "Builder")}));
  const json ann = test::project_item("PVTI_ann", "Ann", "https://s/customers/101");
  json bob = test::project_item("PVTI_bob", "Bob Builder");
  json& values = bob["fieldValues"]["nodes"];
  // The row starts with one value, its Title. With 29 fillers and the URL that makes 1 + 29 + 1 =
  // 31, which the assertion below confirms.
  for (int i = 0; i < 29; ++i) values.push_back({{"field", {{"name", "f" + std::to_string(i)}}}, {"text", "v"}});
  values.push_back({{"field", {{"name", "Shopify Profile URL"}}}, {"text", "https://s/customers/102"}});
  ASSERT_EQ(values.size(), 31u);
  json bad = bob;
  // Spoils the Title alone; the tab in it gets the whole row refused.
  bad["fieldValues"]["nodes"][0]["text"] = "Bob\tBuilder";
  // Answers the first cycle only; the rule after it gives the good page to the second.
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = test::project_page(json::array({ann, bad})), .times = 1});
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = test::project_page(json::array({ann, bob}))});
  for (const auto& [who, item] : {std::pair{"Ann", "PVTI_ann"}, {"Bob Builder", "PVTI_bob"}}) {
    ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = who, .github_item_id = item}));
    ASSERT_TRUE(db->upsert_card(Card{.card_id = who, .recipient_id = who, .shipment_status = "Packing"}));
  }

  auto first = cycle();
  ASSERT_FALSE(first);
  EXPECT_THAT(first.error(), HasSubstr("GitHub project not read whole: refused item PVTI_bob: "));
  // The first cycle knew that a row was missing, so it left the order unfiled instead of giving it
  // a card of its own.
  EXPECT_EQ(*db->get_card("unassigned:order:1002"), std::nullopt);

  auto second = cycle();
  ASSERT_TRUE(second) << second.error();
  EXPECT_TRUE(second->unassigned.empty());
  // With the row whole again, the order goes to the card that was there from the start.
  EXPECT_EQ(stored("Bob Builder").shopify_order_id, "1002");
  const auto cards = db->load_cards();
  ASSERT_TRUE(cards);
  std::vector<std::string> ids;
  for (const Card& card : *cards) ids.push_back(card.card_id);
  // The full list is compared, so an extra card fails the test whatever its id.
  EXPECT_EQ(ids, (std::vector<std::string>{"Ann", "Bob Builder"}));
}

// The cycle adds what it read to the stored card and leaves alone what is kept locally. Order 5001
// has shipped and would read "In Transit", but "Return Underway" is a step the user is in and must
// stay.
TEST_F(CycleTest, LocalNotesReferencesNamesIssueAndReturnStatusSurviveACycle) {
  project(json::array({test::project_item("I1", "Ann", "https://s/customers/101")}));
  serve(json::array({order("5001", "101", "Ann", "A")}), {{"5001", {900}}});
  ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = "Ann"}));
  // The name given twice and the null serial are there on purpose: a merge that drops repeated
  // names or rewrites the references would change them. The references are compared as text.
  const Card local{.card_id = "Ann",
                   .recipient_id = "Ann",
                   .shipment_status = "Return Underway",
                   .product_names = {"Lens", "Lens"},
                   .product_refs_json = R"([{"product_id":"P","serial_id":"S","product_name":"Lens"},)"
                                        R"({"product_id":"Q","serial_id":null,"product_name":null}])",
                   .notes = {{"2026-01-02", "second", "octo"}, {"2026-01-01", "first", "octo"}}};
  ASSERT_TRUE(db->upsert_card(local));
  ASSERT_TRUE(db->set_card_issue_number("Ann", 9));
  const auto unposted_before = db->unsynced_notes_for_card("Ann");
  // One of the two notes is marked as posted. If the cycle wrote the notes anew and lost the mark,
  // two notes would count as unposted at the end, not one.
  ASSERT_TRUE(db->mark_note_synced(unposted_before->front().rowid, "2026-01-01"));

  ASSERT_TRUE(cycle());
  const Card ann = stored("Ann");
  EXPECT_EQ(ann.shipment_status, "Return Underway");
  EXPECT_EQ(ann.shopify_order_id, "5001");
  EXPECT_EQ(ann.product_names, local.product_names);
  EXPECT_EQ(ann.product_refs_json, local.product_refs_json);
  EXPECT_EQ(ann.github_issue_number, 9);
  EXPECT_EQ(ann.notes.size(), 2u);
  EXPECT_EQ(db->unsynced_notes_for_card("Ann")->size(), 1u);
}

TEST_F(CycleTest, CreatingACardsIssuePostsItsUnpostedNoteAndKeepsBothNotes) {
  project(json::array({test::project_item("I1", "Ann", "https://s/customers/101")}));
  serve(json::array({order("5001", "101", "Ann", "A")}));
  // The search for an existing issue finds nothing, so the cycle goes on to create one.
  gh.ok({"issue", "list"}, "[]");
  gh.ok(test::kIssueCreate, test::created_issue(31));
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/31"}, "3100");
  gh.ok({"issue", "comment", "31"}, "");
  ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = "Ann"}));
  ASSERT_TRUE(db->upsert_card(Card{.card_id = "Ann",
                                   .recipient_id = "Ann",
                                   .notes = {{"2026-01-02", "unposted", "octo"}, {"2026-01-01", "posted", "octo"}}}));
  const auto unposted = db->unsynced_notes_for_card("Ann");
  ASSERT_TRUE(unposted);
  for (const UnsyncedNote& n : *unposted) {
    // The row ids exist only once the card has been stored, so the note to mark is found by its
    // text.
    if (n.content == "posted") {
      ASSERT_TRUE(db->mark_note_synced(n.rowid, "2026-01-01"));
    }
  }

  // The second argument adds the issues client, without which the cycle would create no issue.
  auto result = cycle(true, true);
  ASSERT_TRUE(result) << result.error();
  EXPECT_THAT(log, HasSubstr("[sync] Product sync complete: 0 products synced\n"));
  EXPECT_THAT(log, HasSubstr("[sync] Card issue sync complete: 1 issues created\n"));
  // The number of the created issue is stored, not the 3100 that the lookup after it answers.
  EXPECT_EQ(stored("Ann").github_issue_number, 31);
  EXPECT_EQ(stored("Ann").notes.size(), 2u);
  EXPECT_TRUE(db->unsynced_notes_for_card("Ann")->empty());
  std::vector<std::string> comments;
  for (const auto& call : gh.calls()) {
    // The text of a comment reaches gh in a file, so it is taken from the files of the call and
    // not from its arguments.
    if (call.args.size() > 1 && call.args[1] == "comment" && !call.files.empty()) {
      comments.push_back(call.files.begin()->second);
    }
  }
  // Exactly one comment is posted: repeating the note already marked as posted would show it twice
  // on GitHub.
  EXPECT_EQ(comments, std::vector<std::string>{github::format_note_comment("unposted")});
}

TEST_F(CycleTest, ACardWithALiveQueuedEditIsNotWritten) {
  project(json::array({test::project_item("I1", "Ann", "https://s/customers/101")}));
  serve(json::array({order("5001", "101", "Ann", "A")}));
  // The edit names card Ann, although no such card is stored yet. Writing the card now could put
  // older values over what the user has queued.
  ASSERT_TRUE(db->enqueue_pending_edit("card", "Ann", "UpdateCardTitle", "{}"));
  ASSERT_TRUE(cycle());
  EXPECT_THAT(log, HasSubstr("[sync] Skipping card upsert for Ann — pending edits in flight\n"));
  // Skipping the card also means not creating it, even though the order matched Ann's row.
  EXPECT_EQ(*db->get_card("Ann"), std::nullopt);
}

// A stored card this program cannot read costs only itself: the cycle writes
// every other card and leaves that one as it is, even where an order names it.
TEST_F(CycleTest, AnUnreadableStoredCardCostsOnlyItself) {
  project(json::array({test::project_item("I1", "Ann", "https://s/customers/101")}));
  // Order 5002 belongs to nobody, so its card id is that of the card spoiled below.
  serve(json::array({order("5001", "101", "Ann", "A"), order("5002", "202", "Dee", "Lee")}), {{"5001", {900}}});
  ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = "Ann"}));
  ASSERT_TRUE(db->upsert_card(Card{.card_id = "Ann", .recipient_id = "Ann", .shipment_status = "Preparing"}));
  const std::string refs = R"([{"product_id":"P","serial_id":"S","product_name":null}])";
  ASSERT_TRUE(db->upsert_card(Card{.card_id = "unassigned:order:5002",
                                   .shipment_status = "Returned",
                                   .is_unassigned = true,
                                   .product_refs_json = refs,
                                   .notes = {{"2026-01-01", "kept", std::nullopt}}}));
  // SQLite keeps a text it cannot convert even in a numeric column, so the row is stored, but the
  // reader then refuses its type.
  test::raw_exec(env.root() / "merrowin.db",
                 "UPDATE cards SET last_updated_at = 'soon' WHERE card_id = 'unassigned:order:5002'");

  auto result = cycle();
  ASSERT_TRUE(result) << result.error();
  EXPECT_THAT(log, HasSubstr("[db] Leaving out the unreadable card unassigned:order:5002: invalid column type TEXT "
                             "at index 12, name last_updated_at\n"));
  EXPECT_EQ(stored("Ann").shipment_status, "In Transit");
  // Read with plain SQL, because `stored` would fail on this row. The card still says "Returned"
  // and has no order id: had the cycle taken it for missing, it would have written the order's own
  // data over it.
  EXPECT_EQ(test::raw_rows(env.root() / "merrowin.db",
                           "SELECT shipment_status, shopify_order_id, last_updated_at, product_refs_json FROM cards "
                           "WHERE card_id = 'unassigned:order:5002'"),
            (test::Rows{{"Returned", "NULL", "soon", refs}}));
  // Writing the card again could also have cost its note.
  EXPECT_EQ(test::raw_rows(env.root() / "merrowin.db", "SELECT content FROM notes"), (test::Rows{{"kept"}}));
}

// An orphan product-name row the store cannot read (its card id a BLOB that
// spells Ann's) costs only itself: every card is written and the row stays.
// A card write the store refuses costs that card, and the cycle says so.
TEST_F(CycleTest, AnUnreadableNameRowBlocksNoCardWriteAndAFailedWriteFailsTheCycle) {
  project(json::array({test::project_item("I1", "Ann", "https://s/customers/101")}));
  serve(json::array({order("5001", "101", "Ann", "A"), order("5002", "202", "Bob", "B")}), {{"5001", {900}}});
  ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = "Ann"}));
  ASSERT_TRUE(db->upsert_card(Card{.card_id = "Ann", .recipient_id = "Ann", .shipment_status = "Preparing"}));
  const auto file = env.root() / "merrowin.db";
  // In SQLite a BLOB is never equal to a TEXT, so this row belongs to no card although its bytes
  // spell Ann.
  test::raw_exec(file,
                 "INSERT INTO card_product_names (card_id, position, name) VALUES (CAST('Ann' AS BLOB), 0, 'orphan')");

  auto result = cycle();
  ASSERT_TRUE(result) << result.error();
  EXPECT_THAT(log, HasSubstr("[db] Leaving out the unreadable product name 1 / Ann: invalid column type BLOB"));
  // An unreadable name is left out with a message, and that does not count as a failed write.
  EXPECT_THAT(log, Not(HasSubstr("SQLite write error")));
  EXPECT_EQ(stored("Ann").shipment_status, "In Transit");
  EXPECT_EQ(stored("unassigned:order:5002").unassigned_customer_name, "Bob B");
  EXPECT_EQ(test::raw_rows(file, "SELECT name FROM card_product_names WHERE typeof(card_id) = 'blob'"),
            (test::Rows{{"orphan"}}));

  // Removes the card the first cycle stored. The trigger then aborts each insert with that one id,
  // so one write of the next cycle fails while Ann's goes through.
  test::raw_exec(file, "DELETE FROM cards WHERE card_id = 'unassigned:order:5002'");
  test::raw_exec(file,
                 "CREATE TRIGGER refuse BEFORE INSERT ON cards WHEN NEW.card_id = 'unassigned:order:5002' "
                 "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  result = cycle();
  ASSERT_FALSE(result);
  // The two cards are Ann's and the refused one. One failure is enough to fail the cycle, so the
  // caller learns that the stored data is incomplete.
  EXPECT_EQ(result.error(), "SQLite write failed for 1 of 2 cards");
  EXPECT_THAT(log, HasSubstr("[sync] SQLite write error for card unassigned:order:5002: "));
  EXPECT_EQ(stored("Ann").shipment_status, "In Transit");
}

// A read of the stored cards that fails as a whole writes no card and fails
// the cycle; so does one that fails under the card issue steps.
TEST_F(CycleTest, AStoredCardsReadThatFailsWritesNoCardAndFailsTheCycle) {
  project(json::array({test::project_item("I1", "Ann", "https://s/customers/101")}));
  serve(json::array({order("5001", "101", "Ann", "A")}), {{"5001", {900}}});
  ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = "Ann"}));
  ASSERT_TRUE(db->upsert_card(Card{.card_id = "Ann", .recipient_id = "Ann", .shipment_status = "Returned"}));
  // Breaks the read of all cards at once, unlike the single bad rows of the tests above, while
  // plain SQL on `cards` still works.
  test::raw_exec(env.root() / "merrowin.db", "ALTER TABLE card_product_names RENAME TO names_elsewhere");

  // Without issues the read fails in the card step. With them the issue steps meet the same fault,
  // log it as non-fatal, and must not hide the error of the cycle.
  for (const bool with_issues : {false, true}) {
    auto result = cycle(true, with_issues);
    ASSERT_FALSE(result) << with_issues;
    EXPECT_EQ(result.error(), "Stored cards read failed: no such table: card_product_names") << with_issues;
    EXPECT_THAT(log, HasSubstr("[sync] Cannot read stored cards, so no card is written this cycle: "));
    // This is the row as it was seeded. Had the failed read passed for an empty store, the shipped
    // order would have put "In Transit" and its id here.
    EXPECT_EQ(test::raw_rows(env.root() / "merrowin.db", "SELECT shipment_status, shopify_order_id FROM cards"),
              (test::Rows{{"Returned", "NULL"}}));
    EXPECT_TRUE(db->list_pending_edits()->empty());
  }
  // `log` now holds the second run alone, the one with the issues client.
  EXPECT_THAT(log, HasSubstr("[sync] Card issue sync failed (non-fatal): no such table: card_product_names\n"));
}

// The blank row gives no recipient, and may be the one an order belongs to:
// the cycle writes what it read and fails.
TEST_F(CycleTest, WithoutAStoreTheCycleWritesRecipientsOnlyAndSkipsReturns) {
  // Ann's URL ends in letters, so it gives no customer id, yet she is still stored as a recipient.
  // The Title of the second row holds only blanks, so no key can be made from it.
  project(json::array({test::project_item("I1", "Ann", "https://s/customers/abc"), test::project_item("I2", "  ")}));
  auto result = cycle(false);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(),
            "GitHub project not read whole: refused item I2: missing Title and github_profile_url \u2014 cannot "
            "derive recipient key");
  EXPECT_THAT(log, HasSubstr("[sync] Fetching GH Project rows for project_id=PVT_1\n"));
  EXPECT_THAT(log, HasSubstr("[sync] GH ingest: 1 recipients, 1 warnings\n[sync]   WARNING: item=I2 reason="));
  EXPECT_THAT(log, HasSubstr("[sync]   Recipient: key=Ann shopify_url=Some(\"https://s/customers/abc\")\n"));
  EXPECT_THAT(log, HasSubstr("[sync] WARNING: Could not extract customer ID from Shopify URL for 'Ann': "
                             "https://s/customers/abc\n"));
  // Recipients are written before the store is asked, so they are kept even when there is no
  // store.
  EXPECT_THAT(log, HasSubstr("[sync] Wrote 1 recipients to SQLite (early — before Shopify)\n"));
  // A store that is not set up counts as zero orders and is no error; the error above comes from
  // the refused row alone.
  EXPECT_THAT(log, HasSubstr("[sync] Fetched 0 Shopify orders tagged 'merro-win'\n"));
  EXPECT_THAT(log, HasSubstr("[sync] Step 4: Writing 0 matched + 0 unassigned cards to SQLite\n"));
  EXPECT_THAT(log, HasSubstr("[sync] Step 5d: SKIPPED — no GraphQL client (Shopify token missing?)\n"));
  EXPECT_TRUE(db->load_cards()->empty());
  EXPECT_EQ(db->list_recipients()->size(), 1u);
}

// A saved Rx whose edit is still queued: the project read keeps the saved
// value; the next read after the edit went out takes the project's.
TEST_F(CycleTest, ARecipientFieldWithAQueuedEditKeepsItsSavedValue) {
  json item = test::project_item("I1", "Ann");
  // The project says -1 while the stored value is -3, so the result shows which side won.
  item["fieldValues"]["nodes"].push_back({{"field", {{"name", "Vision Rx - OD"}}}, {"text", "-1"}});
  project(json::array({item}));
  ASSERT_TRUE(db->upsert_recipient({.recipient_id = "Ann", .github_item_id = "I1", .vision_rx_od = "-3"}));
  ASSERT_TRUE(
      db->enqueue_pending_edit("recipient", "Vision Rx - OD/Ann", "UpdateRecipientField",
                               R"({"field":"Vision Rx - OD","project_id":"PVT_1","recipient_id":"Ann","value":"-3"})"));
  // The edit's id, field and recipient joined by a slash, is what protects this one field while
  // the edit waits.
  ASSERT_TRUE(cycle(false));
  EXPECT_EQ(db->get_recipient("Ann")->value().vision_rx_od, "-3");

  const std::vector<PendingEdit> queued = db->list_pending_edits().value();
  ASSERT_EQ(queued.size(), 1u);
  // Removing the row has the effect of the edit having been sent. The same page is read again, and
  // now its -1 replaces -3.
  ASSERT_TRUE(db->delete_pending_edit(queued[0].id));
  ASSERT_TRUE(cycle(false));
  EXPECT_EQ(db->get_recipient("Ann")->value().vision_rx_od, "-1");
}

TEST_F(CycleTest, AMissingProjectClientOrAFailedProjectReadFailsTheCycleBeforeAnyWrite) {
  // Calls the cycle directly, because `cycle` always passes a project client, and so needs a
  // capture of its own.
  testing::internal::CaptureStderr();
  auto none = run_sync_cycle(*db, SyncClients{}, AppConfig{});
  // The missing client is noticed before the first step, so nothing is logged.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "No GitHub client available");

  gh.fail({"api", "graphql"}, "HTTP 401: Bad credentials (unauthorized)");
  auto failed = cycle(false);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "GitHub ingest failed: Unauthorized");
  EXPECT_THAT(log, HasSubstr("[sync] GitHub ingest FAILED: Unauthorized\n"));
  // The project is read before the first write, so a failed read leaves the database as it was.
  EXPECT_TRUE(db->list_recipients()->empty());
}

TEST_F(CycleTest, HostileAnswersCostTheirStepOrTheirRowAndTheCycleReportsThem) {
  // Opens and closes the same number of brackets, so depth 2 gives [[]]. The text is valid JSON,
  // and its depth is the only thing wrong with it.
  const auto deep = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  // The store nests its orders 300,000 deep; the project's first answer nests 120,000 deep.
  server.routes().Post("/merro-win/admin/api/2026-01/graphql.json",
                       [&](const httplib::Request&, httplib::Response& res) {
                         test::answer_json(res, R"({"data":{"orders":{"nodes":)" + deep(300'000) + "}}}");
                       });
  start();
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = R"({"data":{"node":{"items":{"nodes":)" + deep(120'000) + "}}}}",
         .times = 1});
  // Then a Title of 5 KiB and a key with a NUL: those rows alone are refused.
  project(json::array({test::project_item("I1", std::string(5 * 1024, 'T')),
                       test::project_item("I2", std::string("nul\0id", 6)), test::project_item("I3", "Ann")}));
  auto failed = cycle();
  ASSERT_FALSE(failed);
  // The depth is checked against a limit of 64 and ends in an ordinary error. A parser that
  // recursed all the way down could run out of stack instead.
  EXPECT_EQ(failed.error(), R"(GitHub ingest failed: Transport("JSON parse error: nested deeper than 64 levels"))");

  auto result = cycle();
  ASSERT_FALSE(result);
  // Two project rows were refused in this cycle as well, but the failed orders read is the error
  // it returns.
  EXPECT_EQ(result.error(), "Shopify orders read failed: Parse error: nested deeper than 64 levels");
  // The Title has 5 × 1,024 = 5,120 bytes, over the limit of 4,096.
  EXPECT_THAT(log, HasSubstr("[ingest] Refusing project item I1: a field over 4096 bytes\n"));
  // I2's Title is built with its length of 6, since a plain literal would end at the NUL and pass
  // as "nul".
  EXPECT_THAT(log, HasSubstr("[sync]   WARNING: item=I2 reason=missing Title"));
  EXPECT_THAT(log, HasSubstr("[shopify] GraphQL orders_by_tag failed: Parse error: nested deeper than 64 levels"));
  const auto recipients = db->list_recipients();
  ASSERT_EQ(recipients->size(), 1u);
  // Ann's row was good and was written before the orders read failed, so it stays.
  EXPECT_EQ(recipients->front().recipient_id, "Ann");
}

// A read that fails after a good one must not look like an empty answer: an
// order without fulfilments reads as "Preparing", and that status would
// cascade to the units and be queued for GitHub.
TEST_F(CycleTest, AFailedReadAfterAGoodOneKeepsStatusesQueuesNothingAndFailsTheCycle) {
  // The handlers on the server's threads read this by reference. It changes only between cycles,
  // when no request is under way.
  std::string failing;  // the read the store fails: "orders", "fulfilments" or "returns"
  server.routes().Post("/merro-win/admin/api/2026-01/graphql.json",
                       [&](const httplib::Request& req, httplib::Response& res) {
                         const bool orders = req.body.find("orders(") != std::string::npos;
                         // Orders and returns share one address, so the text of the query decides
                         // which of the two names is compared.
                         if (failing == (orders ? "orders" : "returns")) return test::answer_json(res, "{}", 502);
                         if (!orders) return test::answer_json(res, R"({"data":{}})");
                         test::answer_json(res, ann_orders());
                       });
  server.routes().Get(R"(/merro-win/admin/api/2024-01/orders/(\d+)/fulfillments.json)",
                      [&](const httplib::Request&, httplib::Response& res) {
                        if (failing == "fulfilments") return test::answer_json(res, "{}", 502);
                        // A 200 the store would never give: an object where the list belongs.
                        if (failing == "malformed fulfilments")
                          return test::answer_json(res, R"({"fulfillments":{"0":{"status":"success"}}})");
                        test::answer_json(res, kAnnDelivered);
                      });
  start();
  const std::string page =
      test::project_page(json::array({test::project_item("I1", "Ann", "https://s/customers/101")}));
  // Ann's card was preparing, with her lens on it.
  ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = "Ann"}));
  ASSERT_TRUE(db->upsert_card(Card{.card_id = "Ann", .recipient_id = "Ann", .shipment_status = "Preparing"}));
  ASSERT_TRUE(
      db->upsert_product(Product{.product_id = "P", .name = "Lens", .shopify_product_url = "https://s/products/900"}));
  // The issue number matters: a changed unit with an issue queues an edit for GitHub, which is
  // what the failing cycles must not do.
  ASSERT_TRUE(db->upsert_serial_instance({.serial_id = "S1",
                                          .product_id = "P",
                                          .state = "Assigned",
                                          .assigned_card_id = "Ann",
                                          .assigned_at = "100",
                                          .github_issue_number = 4}));

  struct Case {
    std::string failing;  // "project" fails the gh read
    std::string error;
  };
  const std::vector<Case> cases = {
      {"fulfilments", "Shopify fulfilment read failed for 1 of 1 orders"},
      {"malformed fulfilments", "Shopify fulfilment read failed for 1 of 1 orders"},
      {"orders", "Shopify orders read failed: HTTP error: "},
      {"returns", "Shopify returns read failed for 1 of 1 orders"},
      {"project", "GitHub ingest failed: Transport(\"HTTP 502\\n\")"},
  };
  // Two project reads a case; only the last case's second read fails.
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = page, .times = 2 * static_cast<int>(cases.size()) - 1});
  // With five cases the rule above answers 2 × 5 − 1 = 9 reads. The tenth, the second read of the
  // last case, is the first to fail here, so "project" must stay last in the table.
  gh.fail({"api", "graphql"}, "HTTP 502\n");
  for (const Case& c : cases) {
    // An empty name matches none of the reads, so this cycle succeeds and sets the state that the
    // failing one must leave alone.
    failing.clear();
    ASSERT_TRUE(cycle()) << c.failing << ": " << log;
    ASSERT_EQ(stored("Ann").shipment_status, "Delivered") << c.failing;
    // The good cycle may have queued the unit's move to "Delivered", so the number of edits is
    // compared before and after instead of being expected to be zero.
    const auto queued = db->list_pending_edits().value();

    // No handler looks for "project"; in that case the gh rules above make the read fail.
    failing = c.failing;
    auto result = cycle();
    ASSERT_FALSE(result) << c.failing;
    EXPECT_THAT(result.error(), testing::StartsWith(c.error)) << c.failing;
    EXPECT_EQ(stored("Ann").shipment_status, "Delivered") << c.failing;
    EXPECT_EQ((*db->get_serial_instance("S1"))->state, "Delivered") << c.failing;
    EXPECT_EQ(db->list_pending_edits().value().size(), queued.size()) << c.failing;
  }
}

// The store answers the fulfilments late, and the user changes a unit of the
// card meanwhile. A state the user chose is newer than the status the cascade
// would copy onto the unit, and stays; a unit the user only put on the card
// took the card's older status then, and is decided again: it takes the card's
// new one, on the card and at the time the user gave it.
TEST_F(CycleTest, AUnitSavedDuringTheFulfilmentReadIsDecidedAgainAsStored) {
  struct Case {
    const char* what;
    // Called by the store's handler, on a thread of the server, while the cycle waits for the
    // answer.
    std::function<void()> save;
    std::string state_after;
    // "now" means a time other than the seeded 100, and an empty text means that no time is
    // stored.
    std::string assigned_at_after;
  };
  // Returns the save as a function with its own copy of the state, because it runs later, inside
  // the cycle.
  const auto choose = [&](std::string state) {
    return [this, state] { EXPECT_TRUE(actions::change_unit_state(*db, "P", "SN-1", state, false).stored); };
  };
  const auto put_on_card = [this] {
    // Takes the unit off the card first, so that putting it back is a new assignment with a new
    // time and not the seeded one.
    ASSERT_TRUE(db->set_serial_state("P", "SN-1", "Available", std::nullopt, std::nullopt));
    EXPECT_TRUE(actions::assign_unit_to_card(*db, "P", "SN-1", "Ann", false));
  };
  const std::vector<Case> cases = {
      {"set Returned", choose("Returned"), "Returned", ""},
      {"set Processing", choose("Processing"), "Processing", ""},
      // The assignment's own cascade gave it "In Transit", the card's status then.
      {"put on the card", put_on_card, "Delivered", "now"},
  };
  // The handler holds this by reference, so each case can set its own save before its cycle.
  std::function<void()> while_fulfilments_are_read;
  // Set on a thread of the server and reset by the test, hence atomic. It lets the save run once
  // in each cycle, however often fulfilments are asked for.
  std::atomic<bool> asked = false;
  server.routes().Post("/merro-win/admin/api/2026-01/graphql.json",
                       [](const httplib::Request& req, httplib::Response& res) {
                         if (req.body.find("orders(") == std::string::npos)
                           return test::answer_json(res, R"({"data":{}})");
                         test::answer_json(res, ann_orders());
                       });
  server.routes().Get(R"(/merro-win/admin/api/2024-01/orders/(\d+)/fulfillments.json)",
                      [&](const httplib::Request&, httplib::Response& res) {
                        // The save is finished before the answer goes out, so it is already stored
                        // when the cycle decides what to do with the units.
                        if (!asked.exchange(true)) while_fulfilments_are_read();
                        test::answer_json(res, kAnnDelivered);
                      });
  start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    project(json::array({test::project_item("I1", "Ann", "https://s/customers/101")}));
    ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = "Ann"}));
    ASSERT_TRUE(db->upsert_card(Card{.card_id = "Ann",
                                     .recipient_id = "Ann",
                                     .shipment_status = "In Transit",
                                     .product_refs_json = R"([{"product_id":"P","serial_id":"SN-1"}])"}));
    ASSERT_TRUE(db->upsert_product(Product{.product_id = "P", .name = "Lens"}));
    ASSERT_TRUE(db->upsert_serial_instance({.serial_id = "SN-1", .product_id = "P", .state = "In Transit"}));
    // All cases share one database, so the unit is put back to the same state, card and time each
    // time.
    ASSERT_TRUE(db->set_serial_state("P", "SN-1", "In Transit", "Ann", "100"));
    ASSERT_TRUE(db->set_serial_issue_number("P", "SN-1", 7));
    const std::vector<PendingEdit> earlier = db->list_pending_edits().value();
    // Clears what the seeding and earlier cases queued, so the list read after the cycle holds the
    // edits of this case alone.
    for (const PendingEdit& edit : earlier) ASSERT_TRUE(db->delete_pending_edit(edit.id));
    asked = false;
    while_fulfilments_are_read = c.save;

    auto result = cycle();
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(stored("Ann").shipment_status, "Delivered");
    const auto sn1 = db->get_product_unit("P", "SN-1").value();
    ASSERT_TRUE(sn1);
    EXPECT_EQ(sn1->state, c.state_after);
    EXPECT_EQ(sn1->assigned_card_id, "Ann");
    // A missing time is read as "100" and fails too, so the check demands a stored time that is
    // also new.
    if (c.assigned_at_after == "now") {
      EXPECT_NE(sn1->assigned_at.value_or("100"), "100");
    } else {
      // Choosing a state clears the time of the assignment but leaves the unit on the card, as the
      // check above shows.
      EXPECT_EQ(sn1->assigned_at, std::nullopt);
    }
    // The log must have exactly one of two lines: the unit was kept as saved, or the cascade moved
    // it to "Delivered".
    const bool kept = c.state_after != "Delivered";
    EXPECT_EQ(
        log.find("[cascade] Kept unit P/SN-1 as saved: the user changed it during the read\n") != std::string::npos,
        kept)
        << log;
    EXPECT_EQ(log.find("[cascade] SN-1 -> Delivered (card Ann)\n") != std::string::npos, !kept) << log;
    // The unit's issue gets the state stored last only.
    const std::vector<PendingEdit> edits = db->list_pending_edits().value();
    std::vector<std::string> unit_states;
    for (const PendingEdit& edit : edits) {
      if (edit.entity_id != "P/SN-1") continue;
      // The edit carries a whole issue body, so the state is taken from the JSON block inside it.
      const auto body = github::extract_json_block(json::parse(edit.payload)["body"].get<std::string>());
      ASSERT_TRUE(body) << body.error();
      unit_states.push_back((*body)["state"]);
    }
    // One edit remains in each case. In the last one the unit passes through "Available" and "In
    // Transit", and neither may still be queued beside "Delivered".
    EXPECT_EQ(unit_states, std::vector<std::string>{c.state_after});
  }
}

// The store's orders listing cut or broken in each way, against Ann's and
// Bob's stored cards (both delivered) and an unassigned card the last good
// cycle kept. A partial listing updates the orders it read whole and drops
// nothing kept for an order it lacks; a listing whose one page gives an id
// twice, or that a bound or a repeated cursor stopped, is refused whole and
// moves no card.
TEST_F(CycleTest, AListingCutOrBrokenChangesOnlyTheOrdersItReadWhole) {
  // Orders are written as plain text here, because some cases need a key given twice, which a json
  // object cannot hold.
  const std::string ann = R"({"legacyResourceId":"5001","name":"#5001","customer":{"legacyResourceId":"101"}})";
  const std::string bob = R"({"legacyResourceId":"1002","name":"#1002","customer":{"legacyResourceId":"202"}})";
  const auto page = [](const std::string& nodes, const std::string& info = R"({"hasNextPage":false})") {
    return R"({"data":{"orders":{"nodes":[)" + nodes + R"(],"pageInfo":)" + info + "}}}";
  };
  struct Case {
    std::string name;
    // An empty text, or a request past the end of the list, is answered with a 502.
    std::vector<std::string> pages;  // the answer to the n-th request of the listing
    std::string ann_status;          // Ann's card after the cycle; her order is in transit now
    // Set where the cycle fails. A partial listing does not fail the cycle; it passes with
    // `orders_whole` false.
    std::optional<std::string> error;
    // Compared only when the cycle passes, so it says nothing in the cases that expect an error.
    bool whole = false;
  };
  // In "errors beside data", `substr(8)` cuts the opening {"data": from the page, because the text
  // put before it already ends with that key. The cursor of 5,000 characters is over the limit of
  // 4,096 bytes.
  const std::vector<Case> cases = {
      {"Bob's order gives its id twice",
       {page(ann + R"(,{"legacyResourceId":"1002","legacyResourceId":"9999","customer":{"legacyResourceId":"202"}})")},
       "Delivered",
       "Shopify orders read failed: Parse error: duplicate field `legacyResourceId`"},
      {"Bob's customer id is a number",
       {page(ann + R"(,{"legacyResourceId":"1002","customer":{"legacyResourceId":202}})")},
       "In Transit"},
      {"Bob's order has no id",
       {page(ann + R"(,{"name":"#1002","customer":{"legacyResourceId":"202"}})")},
       "In Transit"},
      {"hasNextPage is a text", {page(ann, R"({"hasNextPage":"true","endCursor":"c1"})"), page(bob)}, "In Transit"},
      {"the second page repeats a key",
       {page(ann, R"({"hasNextPage":true,"endCursor":"c1"})"), R"({"data":{},"data":{}})"},
       "In Transit"},
      {"the second page is refused", {page(ann, R"({"hasNextPage":true,"endCursor":"c1"})"), ""}, "In Transit"},
      {"errors beside data",
       {R"({"errors":[{"message":"Internal"}],"data":)" + page(ann).substr(8)},
       "Delivered",
       "Shopify orders read failed: GraphQL error: Internal"},
      {"every page repeats its cursor",
       {page(ann, R"({"hasNextPage":true,"endCursor":"c1"})"), page(bob, R"({"hasNextPage":true,"endCursor":"c1"})")},
       "Delivered",
       "Shopify orders read failed: Parse error: the orders listing stopped after page 2: the answer repeated an "
       "earlier page's cursor"},
      {"a cursor past 4 KiB",
       {page("", R"({"hasNextPage":true,"endCursor":")" + std::string(5000, 'c') + R"("})")},
       "Delivered",
       "Shopify orders read failed: Parse error: the orders listing stopped after page 1: the answer gave a cursor of "
       "more than 4096 bytes"},
      {"whole", {page(ann + "," + bob)}, "In Transit", std::nullopt, true},
  };
  // The case the handler answers for, set before each cycle starts.
  const Case* current = nullptr;
  server.routes().Post("/merro-win/admin/api/2026-01/graphql.json",
                       [&](const httplib::Request& req, httplib::Response& res) {
                         if (req.body.find("orders(") == std::string::npos)
                           return test::answer_json(res, R"({"data":{}})");
                         // The first request has no cursor and gets page 0; each later one gets
                         // page 1. With a cursor that repeats, the listing would go on without end
                         // if the cycle did not stop it after page 2.
                         const std::size_t n = json::parse(req.body)["variables"].contains("cursor") ? 1 : 0;
                         if (n >= current->pages.size() || current->pages[n].empty())
                           return test::answer_json(res, "{}", 502);
                         test::answer_json(res, current->pages[n]);
                       });
  server.routes().Get(R"(/merro-win/admin/api/2024-01/orders/(\d+)/fulfillments.json)", [](const httplib::Request& req,
                                                                                           httplib::Response& res) {
    const std::string id = req.matches[1];
    if (id == "5001")
      return test::answer_json(res, R"({"fulfillments":[{"status":"success","shipment_status":"in_transit"}]})");
    // Order 1002 is delivered, as Bob's card already says, so his card shows the same status
    // whether or not his order was read.
    if (id != "1002") return test::answer_json(res, R"({"fulfillments":[]})");
    test::answer_json(res, R"({"fulfillments":[{"status":"success","shipment_status":"delivered"}]})");
  });
  start();
  project(json::array({test::project_item("I1", "Ann", "https://s/customers/101"),
                       test::project_item("I2", "Bob", "https://s/customers/202")}));
  // Order 1003 is in none of the listings, so whether this card survives depends only on the
  // listing being whole.
  const std::vector<CardSnapshot> kept = {
      {.card_id = "unassigned:order:1003", .recipient_name = "Dee", .shopify_order_id = "1003", .is_unassigned = true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    current = &c;
    for (const char* who : {"Ann", "Bob"}) {
      ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = who}));
      // Written anew for each case, since an earlier one may have moved Ann to "In Transit".
      ASSERT_TRUE(db->upsert_card(Card{.card_id = who,
                                       .recipient_id = who,
                                       .shopify_order_id = std::string(who) == "Ann" ? "5001" : "1002",
                                       .shipment_status = "Delivered"}));
    }

    auto result = cycle();
    EXPECT_EQ(stored("Ann").shipment_status, c.ann_status);
    const Card bob_card = stored("Bob");
    EXPECT_EQ(bob_card.shipment_status, "Delivered");
    EXPECT_EQ(bob_card.shopify_order_id, "1002");
    EXPECT_EQ(*db->get_card("unassigned:order:1002"), std::nullopt);
    // 9999 is the second value of the id given twice; neither value may become a card of its own.
    EXPECT_EQ(*db->get_card("unassigned:order:9999"), std::nullopt);
    EXPECT_TRUE(db->list_pending_edits()->empty());
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.error);
      continue;
    }
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result->orders_whole, c.whole);
    // A whole listing replaces the kept cards, while a partial one is merged into them.
    const std::vector<CardSnapshot> after =
        result->orders_whole ? result->unassigned : merge_unassigned(kept, result->unassigned);
    // Both listed orders have a recipient, so the cycle itself returns no unassigned card. What is
    // left is the kept 1003 after a partial listing and nothing after a whole one.
    EXPECT_EQ(after.size(), c.whole ? 0u : 1u);
    if (c.whole) {
      EXPECT_THAT(log, testing::Not(HasSubstr("partial")));
      continue;
    }
    EXPECT_THAT(log, HasSubstr("[sync] The orders listing is partial, so no card is dropped for an order it lacks: "));
  }
}

// The board gets each card once: an unassigned card the cycle wrote is its
// stored row, not that row and a kept copy beside it.
TEST_F(CycleTest, TheBoardShowsEachUnassignedOrderOnce) {
  project(json::array({test::project_item("I1", "Ann", "https://s/customers/101")}));
  serve(json::array({order("5001", "101", "Ann", "A"), order("1003", "303", "Dee", "Lee")}));
  // Bea has no project row and no order in this cycle, yet her stored card belongs on the board.
  ASSERT_TRUE(db->upsert_recipient(Recipient{.recipient_id = "Bea"}));
  ASSERT_TRUE(db->upsert_card(Card{.card_id = "Bea", .recipient_id = "Bea", .shipment_status = "Packing"}));
  auto result = cycle();
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->unassigned.size(), 1u);
  // Added after the cycle, so the snapshot in its result lacks the note. That makes the stored row
  // and the kept copy tell apart below.
  ASSERT_TRUE(db->insert_note("unassigned:order:1003", Note{.note_date = "2026-01-01", .content = "called Dee"}));

  LockedList<CardSnapshot> kept;
  std::vector<CardSnapshot> unassigned = result->unassigned;
  // And one the store has no row for: the kept snapshot is all there is of it.
  unassigned.push_back({.card_id = "unassigned:order:1009", .recipient_name = "Eve", .is_unassigned = true});
  // The same snapshot twice, which must also show up as one card.
  unassigned.push_back(unassigned.back());
  kept.replace(std::move(unassigned));
  const SyncOutcome outcome = sync_outcome(*db, kept, true, true);
  ASSERT_TRUE(outcome.changes);
  std::map<std::string, int> shown;
  // Counts the cards under each id, so a doubled card appears as 2 and does not vanish in a set.
  for (const CardViewModel& card : outcome.changes->changed) ++shown[card.package_id];
  EXPECT_EQ(shown, (std::map<std::string, int>{
                       {"Ann", 1}, {"Bea", 1}, {"unassigned:order:1003", 1}, {"unassigned:order:1009", 1}}));
  for (const CardViewModel& card : outcome.changes->changed) {
    if (card.package_id == "unassigned:order:1003") {
      EXPECT_TRUE(card.is_unassigned);
      ASSERT_EQ(card.notes.size(), 1u);  // the stored row's, which the kept copy never held
    }
  }
}

// The new u:1 takes the place of the old one, u:2 stays because the listing lacks it, and u:3 goes
// to the end.
TEST(MergeUnassigned, APartialListingReplacesOnlyTheCardsItRead) {
  const auto snapshot = [](const char* id, const char* name) {
    return CardSnapshot{.card_id = id, .recipient_name = name, .is_unassigned = true};
  };
  const std::vector<CardSnapshot> merged = merge_unassigned({snapshot("u:1", "old"), snapshot("u:2", "kept")},
                                                            {snapshot("u:1", "new"), snapshot("u:3", "added")});
  std::vector<std::pair<std::string, std::string>> seen;
  // Keeps the order of the merged list, so a card that moved fails the comparison too.
  for (const CardSnapshot& s : merged) seen.emplace_back(s.card_id, s.recipient_name);
  EXPECT_EQ(seen,
            (std::vector<std::pair<std::string, std::string>>{{"u:1", "new"}, {"u:2", "kept"}, {"u:3", "added"}}));
}

// The last segment counts only if it is all digits: 12a gives nothing, not 12. A trailing slash
// leaves an empty segment and gives nothing either, while a text without a slash is its own last
// segment, so 456 passes.
TEST(LastUrlSegment, TakesTheDigitsOfTheLastPathSegment) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"https://admin.shopify.com/store/x/customers/123/?q=1#f", "123"},
      {"https://s/customers/123", "123"},
      {"https://s/customers/abc", std::nullopt},
      {"https://s/customers/12a", std::nullopt},
      {"https://s/customers/", std::nullopt},
      {"456", "456"},
      {"", std::nullopt},
  };
  for (const auto& [url, id] : cases) EXPECT_EQ(last_url_segment(url), id) << url;
}

}  // namespace
}  // namespace mw
