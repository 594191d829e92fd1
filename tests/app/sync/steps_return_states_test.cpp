/*
 * Checks how returns in the store move cards and their units along Delivered, Return Created,
 * Return Underway and Returned. A fake GraphQL endpoint answers from maps that a test fills; the
 * test then stores cards and units, hands card snapshots to sync_return_states and reads back
 * states, queued edits and the log. Cards are judged first, then units in further passes that ask
 * the store again. Most tests record unit edits as text, so the real queue holds card edits alone;
 * one test wires in the real functions. The last tests change rows while the store is being asked.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>

#include <map>
#include <mutex>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/queue_edits.h"
#include "app/actions/unit_actions.h"
#include "app/sync/return_state_sync.h"
#include "integrations/github/issue_bodies.h"
#include "tests/app/sync/steps_fixture.h"

namespace mw::test {
namespace {

using nlohmann::json;
using shopify::ReverseDeliveryStatus;
using ::testing::HasSubstr;
using ::testing::Not;
using Kind = ReverseDeliveryStatus::Kind;
using Strings = std::vector<std::string>;

// A store whose GraphQL endpoint answers the returns of each order and the
// reverse deliveries ("transit", "delivered", "unknown") of each return; an
// id it does not know gets a 500.
struct FakeReturnsStore {
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> returns;  // order -> (id, STATUS)
  std::map<std::string, Strings> trackings;                                         // return -> delivery kinds
  std::map<std::string, int> tracking_queries;
  // Called on the server's thread with the mutex held, so it must not lock the mutex itself. The
  // sync is waiting for the answer at that moment.
  std::function<void()> while_tracking_is_read;  // what the user does meanwhile
  int at_tracking_query = 0;                     // only during this query (counted over all returns), when set
  int tracking_query_count = 0;
  std::mutex mutex;

  void answer(const httplib::Request& req, httplib::Response& res) {
    const json body = json::parse(req.body);
    const std::string gid = body["variables"]["id"];
    // Works for both kinds of id. A full gid is cut after its last slash; an id such as "r1" has
    // none, so rfind gives npos, npos + 1 wraps to 0, and the whole text is kept.
    const std::string id = gid.substr(gid.rfind('/') + 1);
    std::lock_guard lock(mutex);
    // Both queries arrive at the same address, so the operation's name in the query text tells
    // them apart. Whatever is not OrderReturns is answered as a tracking query.
    if (body["query"].get<std::string>().contains("OrderReturns")) {
      if (!returns.contains(id)) return void(res.status = 500);
      json nodes = json::array();
      for (const auto& [rid, status] : returns[id]) nodes.push_back({{"id", rid}, {"status", status}, {"name", rid}});
      res.set_content(json{{"data", {{"order", {{"returns", {{"nodes", nodes}}}}}}}}.dump(), "application/json");
      return;
    }
    // Counted before the id is looked up, so queries that end in a 500 count as well.
    ++tracking_queries[id];
    ++tracking_query_count;
    if (while_tracking_is_read && (at_tracking_query == 0 || at_tracking_query == tracking_query_count))
      while_tracking_is_read();
    // A return missing from the map is a failed query, while one with an empty list is a return
    // with no deliveries yet. Tests that want the second case must add the empty entry.
    if (!trackings.contains(id)) return void(res.status = 500);
    json orders = json::array();
    int n = 0;
    for (const auto& kind : trackings[id]) {
      // Without a tracking object the delivery is read as Unknown. "transit" and "delivered" both
      // carry a number and differ in the status of their order.
      const json tracking = kind == "unknown" ? json::object() : json{{"tracking", {{"number", "1Z"}}}};
      // Each delivery gets an order of its own, and its id is counted from 1 within the return:
      // the second delivery of r1 is r1-rd2.
      orders.push_back(
          {{"status", kind == "delivered" ? "COMPLETED" : "OPEN"},
           {"reverseDeliveries",
            {{"nodes", json::array({{{"id", id + "-rd" + std::to_string(++n)}, {"deliverable", tracking}}})}}}});
    }
    res.set_content(json{{"data", {{"node", {{"reverseFulfillmentOrders", {{"nodes", orders}}}}}}}}.dump(),
                    "application/json");
  }
};

struct ReturnStates : StepsTest {
  void SetUp() override {
    StepsTest::SetUp();
    server().routes().Post("/shop/admin/api/2026-01/graphql.json",
                           [this](const httplib::Request& req, httplib::Response& res) { store.answer(req, res); });
    start_server();
    // The units and references below all belong to this product.
    ASSERT_TRUE(db->upsert_product({.product_id = "p", .name = "Lens"}));
  }

  // A card with order `order`, referencing `serials` (and one product-only reference).
  CardSnapshot card(const std::string& id, const std::string& status, const Strings& serials,
                    std::optional<std::int64_t> issue = std::nullopt, std::string order = "1001") {
    // The first reference names the product without a serial, so every run also meets a reference
    // that points to no unit.
    std::vector<ProductRef> refs = {{.product_id = "p"}};
    for (const auto& s : serials) refs.push_back({.product_id = "p", .serial_id = s});
    add_card({.card_id = id,
              .recipient_id = id,
              .shopify_order_id = order,
              .shipment_status = status,
              .product_refs_json = product_refs_to_json(refs),
              .github_issue_number = issue});
    // The status is written to the stored card but not into the snapshot; the references and the
    // order are in both. A test can change the stored card afterwards and leave the snapshot old.
    return {.card_id = id, .product_refs = refs, .shopify_order_id = order};
  }

  // The assignment date is fixed so that a test can check that a change of state leaves it alone.
  void unit(const std::string& serial, const std::string& state, const std::string& card_id) {
    ASSERT_TRUE(db->upsert_serial_instance({.serial_id = serial,
                                            .product_id = "p",
                                            .state = state,
                                            .assigned_card_id = card_id,
                                            .assigned_at = "1700000000"}));
  }

  std::string run(const std::vector<CardSnapshot>& snapshots) {
    testing::internal::CaptureStderr();
    sync::sync_return_states(client, *db, snapshots, wake, record_unit_edit);
    return testing::internal::GetCapturedStderr();
  }

  std::optional<std::string> status_of(const std::string& card) { return db->get_card(card).value()->shipment_status; }
  std::string state_of(const std::string& serial) { return db->get_serial_instance(serial).value()->state; }

  FakeReturnsStore store;
  shopify::ShopifyGraphqlClient client{"shop", "tok"};
  Strings unit_edits;  // "serial state card"
  // Takes the place of the function that queues a unit's edit. It writes a line instead, in call
  // order, so a test sees each step of a unit and not just its last state.
  sync::QueueUnitStateEdit record_unit_edit = [this](SqliteRepository&, std::string_view, std::string_view serial,
                                                     std::string_view state, const std::optional<std::string>& card) {
    unit_edits.push_back(fmt::format("{} {} {}", serial, state, card.value_or("-")));
  };
};

// Of the four serials on the card only U1 may move. U2 is assigned to another card, U3 is not yet
// Delivered, and "missing" has no stored unit, which must not stop the others.
TEST_F(ReturnStates, AnOpenReturnWithoutDeliveriesStartsTheReturn) {
  const auto c = card("c", "Delivered", {"U1", "U2", "U3", "missing"});
  card("other", "Delivered", {});
  unit("U1", "Delivered", "c");
  unit("U2", "Delivered", "other");  // named by c, assigned elsewhere
  unit("U3", "Assigned", "c");
  store.returns["1001"] = {{"r1", "REQUESTED"}};
  // The empty entry means a return without deliveries; leaving it out would make the query fail.
  store.trackings["r1"] = {};

  const std::string log = run({c});
  EXPECT_EQ(status_of("c"), "Return Created");
  EXPECT_EQ(state_of("U1"), "Return Created");
  EXPECT_EQ(db->get_serial_instance("U1").value()->assigned_at, "1700000000");
  EXPECT_EQ(state_of("U2"), "Delivered");
  EXPECT_EQ(state_of("U3"), "Assigned");
  EXPECT_EQ(unit_edits, Strings{"U1 Return Created c"});
  EXPECT_TRUE(queued().empty());  // the card has no issue
  EXPECT_THAT(log, HasSubstr("[sync_return_states] Checking card c (order 1001)\n"));
  EXPECT_THAT(log, HasSubstr("[sync_return_states] Card c has 1 returns\n"));
  EXPECT_THAT(log, HasSubstr("[sync_return_states] Card c return r1 has 0 reverse delivery trackings\n"));
  EXPECT_THAT(log, HasSubstr("[sync_return_states] Card c -> Return Created\n"));
  EXPECT_THAT(log, HasSubstr("[sync_return_states] U1 Delivered -> Return Created\n"));
}

// The card ends at Return Underway with one queued body, whereas the unit is written once for
// Return Created and once for Return Underway.
TEST_F(ReturnStates, ATrackedReturnMovesTheCardOneStepAndUnitsSeveral) {
  const auto c = card("c", "Delivered", {"U1"}, 9);
  unit("U1", "Delivered", "c");
  store.returns["1001"] = {{"r1", "OPEN"}};
  store.trackings["r1"] = {"transit"};

  const std::string log = run({c});
  EXPECT_EQ(status_of("c"), "Return Underway");
  EXPECT_EQ(state_of("U1"), "Return Underway");
  // Each step of the unit hands over its own edit, in order, so the issue would see the same path
  // as the row.
  EXPECT_EQ(unit_edits, (Strings{"U1 Return Created c", "U1 Return Underway c"}));
  EXPECT_THAT(log, HasSubstr("[sync_return_states]   tracking r1-rd1: InTransit\n"));

  // The card's issue gets its body with the new status.
  const auto edits = queued();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].edit_type, "UpdateCardBody");
  EXPECT_EQ(edits[0].entity_id, "c");
  const json payload = json::parse(edits[0].payload);
  EXPECT_EQ(payload["issue_number"], 9);
  EXPECT_THAT(payload["body"].get<std::string>(), HasSubstr("\"shipment_status\": \"Return Underway\""));
  // The flusher is woken for the card's edit; the recorder of unit edits wakes nobody.
  EXPECT_EQ(wakes, 1);
}

// The delivery without a number comes first and must not hide the delivered one behind it. The
// card goes no further than Return Underway in this run, while its units pass through all the
// steps to Returned.
TEST_F(ReturnStates, ADeliveredReverseDeliveryReturnsUnitsButNotTheCard) {
  const auto c = card("c", "Delivered", {"U1", "U2"});
  unit("U1", "Delivered", "c");
  unit("U2", "Delivered", "c");
  store.returns["1001"] = {{"r1", "APPROVED"}};
  store.trackings["r1"] = {"unknown", "delivered"};

  const std::string log = run({c});
  EXPECT_EQ(status_of("c"), "Return Underway");
  EXPECT_EQ(state_of("U1"), "Returned");
  EXPECT_EQ(state_of("U2"), "Returned");
  EXPECT_THAT(log, HasSubstr("[sync_return_states]   tracking r1-rd1: Unknown(\"no_tracking_number\")\n"));
  EXPECT_THAT(log, HasSubstr("[sync_return_states] U1 Return Underway -> Returned\n"));
  // One tracking query for the card, then one per unit in passes 2 and 3.
  EXPECT_EQ(store.tracking_queries["r1"], 5);
}

// A closed return takes units to Returned from wherever they are, so U2 skips the steps between.
// U3 is there already and gets neither an edit nor a log line.
TEST_F(ReturnStates, AClosedReturnReturnsTheCardAndEveryUnitStillOnTheWay) {
  const auto c = card("c", "Return Created", {"U1", "U2", "U3"});
  unit("U1", "Return Underway", "c");
  unit("U2", "Delivered", "c");
  unit("U3", "Returned", "c");
  store.returns["1001"] = {{"r1", "CLOSED"}};
  store.trackings["r1"] = {"delivered"};

  const std::string log = run({c});
  EXPECT_EQ(status_of("c"), "Returned");
  for (const char* serial : {"U1", "U2", "U3"}) EXPECT_EQ(state_of(serial), "Returned") << serial;
  // U1 is returned by its tracking in pass 3 and again by the closed return.
  EXPECT_EQ(unit_edits, (Strings{"U1 Returned c", "U1 Returned c", "U2 Returned c"}));
  EXPECT_THAT(log, HasSubstr("[sync_return_states] U1 Return Underway -> Returned (return closed)\n"));
  EXPECT_THAT(log, HasSubstr("[sync_return_states] U2 Delivered -> Returned (return closed)\n"));
  EXPECT_THAT(log, Not(HasSubstr("U3 ")));
}

// A declined return is not an open one, so U1 does not start a return. U2 stays as well although a
// delivery is complete; only U3, already under way, is moved by it.
TEST_F(ReturnStates, DeclinedReturnsMoveOnlyUnitsWhoseTrackingIsDelivered) {
  const auto c = card("c", "Delivered", {"U1", "U2", "U3"});
  unit("U1", "Delivered", "c");
  unit("U2", "Return Created", "c");
  unit("U3", "Return Underway", "c");
  // Two returns on one order: the failed query for r1 must not keep the sync from reading r2.
  store.returns["1001"] = {{"r1", "DECLINED"}, {"r2", "DECLINED"}};
  store.trackings["r2"] = {"delivered"};  // r1's tracking cannot be read and is passed over

  const std::string log = run({c});
  EXPECT_EQ(status_of("c"), "Delivered");
  EXPECT_EQ(state_of("U1"), "Delivered");
  EXPECT_EQ(state_of("U2"), "Return Created");
  EXPECT_EQ(state_of("U3"), "Returned");
  EXPECT_EQ(unit_edits, Strings{"U3 Returned c"});
  EXPECT_THAT(log, Not(HasSubstr("Failed to query tracking")));
}

// Two ways of knowing nothing about a parcel: c has a delivery without a tracking number, and d
// has a return whose query fails. Neither is proof that the parcel is moving, so both units stay.
TEST_F(ReturnStates, OnlyUnknownDeliveriesOrAFailedTrackingQueryLeaveReturnCreatedUnits) {
  const auto c = card("c", "Return Created", {"U1"});
  const auto d = card("d", "Return Created", {"V1"}, std::nullopt, "1002");
  unit("U1", "Return Created", "c");
  unit("V1", "Return Created", "d");
  store.returns["1001"] = {{"r1", "OPEN"}};
  store.trackings["r1"] = {"unknown"};
  // No entry in trackings for r9, so the fake answers its query with a 500.
  store.returns["1002"] = {{"r9", "OPEN"}};

  const std::string log = run({c, d});
  EXPECT_EQ(state_of("U1"), "Return Created");
  EXPECT_EQ(state_of("V1"), "Return Created");
  EXPECT_EQ(status_of("c"), "Return Created");
  EXPECT_TRUE(unit_edits.empty());
  // The same failed query is reported twice in different words: this line comes from the check of
  // the card, the next from the unit pass.
  EXPECT_THAT(log, HasSubstr("[sync_return_states] Card d tracking query failed for return r9: HTTP error: "));
  EXPECT_THAT(log, HasSubstr("[sync_return_states] Failed to query tracking for return r9: HTTP error: "));
}

// A Preparing card is still looked up in the store but keeps its status. A card without an order
// is passed over before any request, whether the order is empty or not set. A failed query leaves
// the card as it is.
TEST_F(ReturnStates, CardsOutsideTheReturnPathOrWithoutOrderAreLeftAlone) {
  const auto preparing = card("c", "Preparing", {});
  auto no_order = card("n", "Delivered", {}, std::nullopt, "");
  CardSnapshot absent = no_order;
  // The same card as before, but with no order at all instead of an empty one.
  absent.shopify_order_id.reset();
  // This order is not in the returns map, so its query gets a 500.
  const auto broken = card("b", "Delivered", {}, std::nullopt, "404");
  store.returns["1001"] = {{"r1", "REQUESTED"}};
  store.trackings["r1"] = {"transit"};

  const std::string log = run({preparing, no_order, absent, broken});
  EXPECT_EQ(status_of("c"), "Preparing");
  EXPECT_EQ(status_of("b"), "Delivered");
  EXPECT_THAT(log, HasSubstr("[sync_return_states] Card c return r1 has 1 reverse delivery trackings\n"));
  EXPECT_THAT(log, Not(HasSubstr("Checking card n")));
  EXPECT_THAT(log, HasSubstr("[sync_return_states] Failed to query returns for order 404: HTTP error: "));
  EXPECT_EQ(requests(3).size(), 3u);  // c's returns and tracking, b's returns
}

// The real functions replace the recorder, so the unit's edit lands in the queue. The card has no
// issue number and adds no edit of its own.
TEST_F(ReturnStates, WiredToTheFlusherAUnitsNewStateIsQueuedForItsIssue) {
  const auto c = card("c", "Delivered", {"U1"});
  unit("U1", "Delivered", "c");
  // The edit is addressed to this issue, as the payload below shows.
  ASSERT_TRUE(db->set_serial_issue_number("p", "U1", 77));
  store.returns["1001"] = {{"r1", "REQUESTED"}};
  store.trackings["r1"] = {};

  testing::internal::CaptureStderr();
  sync::sync_return_states(client, *db, {c}, actions::wake_flusher, actions::queue_unit_state_edit);
  testing::internal::GetCapturedStderr();
  const auto edits = queued();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].entity_type, "serial_instance");
  EXPECT_EQ(edits[0].edit_type, "UpdateUnitState");
  // The body is the complete unit and not just its state, since an edit replaces the whole text of
  // the issue.
  EXPECT_EQ(json::parse(edits[0].payload),
            (json{{"issue_number", 77},
                  {"body",
                   github::wrap_json_block(github::unit_issue_json(
                       {.serial_id = "U1", .product_id = "p", .state = "Return Created", .assigned_card_id = "c"}))}}));
}

TEST(NextReturnStatus, FollowsTheReturnPathOneStepAtATime) {
  const std::optional<ReverseDeliveryStatus> none;
  // The text next to the kind is the detail shown in the log for an unknown delivery; its value
  // plays no part in the decision here.
  const ReverseDeliveryStatus transit{Kind::InTransit, {}}, delivered{Kind::Delivered, {}}, unknown{Kind::Unknown, "x"};
  struct Case {
    std::string current;
    bool open;
    std::optional<ReverseDeliveryStatus> tracking;
    std::optional<std::string> want;
  };
  // From Delivered, an open return is needed, and a delivery alone does not help. From Return
  // Created a tracking is needed, and here even an unknown one is enough. From Return Underway it
  // must be a delivered one. Other states have no next step. The run above with nothing but
  // unknown deliveries still leaves its card at Return Created.
  const std::vector<Case> cases = {
      {"Delivered", true, none, "Return Created"},           {"Delivered", false, delivered, std::nullopt},
      {"Return Created", false, unknown, "Return Underway"}, {"Return Created", true, none, std::nullopt},
      {"Return Underway", false, delivered, "Returned"},     {"Return Underway", true, transit, std::nullopt},
      {"Returned", true, delivered, std::nullopt},           {"Preparing", true, delivered, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(sync::next_return_status(c.current, c.open, c.tracking), c.want) << c.current;
  // Returned is the end of the path, so such a card need not be looked at again.
  EXPECT_TRUE(sync::is_return_candidate("Return Underway"));
  EXPECT_FALSE(sync::is_return_candidate("Returned"));
}

// The store's answers can take a minute; an item the user adds to the card
// meanwhile is on the body that goes out with the new status.
TEST_F(ReturnStates, TheQueuedBodyIsTheCardAsStoredWhenItIsQueued) {
  // The snapshot taken here names U1 and no U2. The sync keeps working with this snapshot, so U2
  // can reach the body only through a fresh read of the stored card.
  const auto c = card("c", "Delivered", {"U1"}, 42);
  unit("U1", "Delivered", "c");
  store.returns["1001"] = {{"r1", "OPEN"}};
  store.trackings["r1"] = {"transit"};
  // With at_tracking_query left at 0 this runs on every tracking query, beginning with the one for
  // the card, which comes before the body is queued.
  store.while_tracking_is_read = [&] {
    Card stored = *db->get_card("c").value();
    std::vector<ProductRef> refs = product_refs_from_json(stored.product_refs_json);
    refs.push_back({.product_id = "p", .serial_id = "U2"});
    stored.product_refs_json = product_refs_to_json(refs);
    ASSERT_TRUE(db->upsert_card(stored));
  };

  run({c});
  EXPECT_EQ(status_of("c"), "Return Underway");
  const auto edits = queued();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].edit_type, "UpdateCardBody");
  const json payload = json::parse(edits[0].payload);
  EXPECT_EQ(payload["issue_number"], 42);
  const auto body = github::extract_json_block(payload["body"].get<std::string>());
  ASSERT_TRUE(body) << body.error();
  EXPECT_EQ((*body)["shipment_status"], "Return Underway");
  Strings serials;
  // The reference without a serial is written as null; the dash keeps its place in the comparison.
  for (const auto& ref : (*body)["product_refs"])
    serials.push_back(ref["serial_id"].is_null() ? "-" : ref["serial_id"]);
  EXPECT_EQ(serials, (Strings{"-", "U1", "U2"}));
}

// A unit the user changes while a unit pass waits for the store's tracking:
// the pass worked out its move from the unit as read before. A state the
// user chose, or a unit made free, stands: the unit keeps the user's state,
// card and queued edit, and the pass says so. A unit only picked again for
// the card it is on is decided again as stored, and moves on as it would
// have.
TEST_F(ReturnStates, AUnitChangedDuringItsTrackingReadKeepsTheUsersChange) {
  const auto choose = [&](std::string state) {
    // The state is copied into the returned function, because the parameter of choose is gone by
    // the time the store is asked.
    return [this, state] { EXPECT_TRUE(actions::change_unit_state(*db, "p", "SN-1", state, false).stored); };
  };
  // Assigns the unit to the card it is already on: the row is saved again, but the user has
  // decided nothing against the return.
  const auto pick_again = [this] { EXPECT_TRUE(actions::assign_unit_to_card(*db, "p", "SN-1", "Ada", false)); };
  struct Case {
    const char* what;
    std::string state;  // SN-1's before the run
    std::function<void()> change;
    std::string state_after;
    std::optional<std::string> card_after;
    bool kept;
  };
  // In the last case the unit is judged again as stored, goes on to Return Underway in pass 2, and
  // is taken to Returned by the delivered tracking in pass 3.
  const std::vector<Case> cases = {
      {"made Available during pass 2", "Return Created", choose("Available"), "Available", std::nullopt, true},
      {"set Returned during pass 2", "Return Created", choose("Returned"), "Returned", "Ada", true},
      {"made Available during pass 3", "Return Underway", choose("Available"), "Available", std::nullopt, true},
      {"picked again for its card during pass 2", "Return Created", pick_again, "Returned", "Ada", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the unit and the queue of the case before, so that the single edit expected at the
    // end can come only from this case.
    ASSERT_TRUE(db->delete_product("p"));
    ASSERT_TRUE(db->upsert_product({.product_id = "p", .name = "Lens"}));
    for (const PendingEdit& edit : queued()) ASSERT_TRUE(db->delete_pending_edit(edit.id));
    unit_edits.clear();
    const auto ada = card("Ada", "Return Underway", {"SN-1"});
    unit("SN-1", c.state, "Ada");
    // With an issue number on the unit, the user's change is queued as an edit, which the end of
    // the loop looks for.
    ASSERT_TRUE(db->set_serial_issue_number("p", "SN-1", 31));
    store.returns["1001"] = {{"r1", "OPEN"}};
    store.trackings["r1"] = {"delivered"};
    // The card's own tracking query comes first; the unit pass's is next.
    store.tracking_query_count = 0;
    // In the third case the unit starts at Return Underway, so pass 2 has nothing to ask about it
    // and the second query already belongs to pass 3.
    store.at_tracking_query = 2;
    store.while_tracking_is_read = c.change;

    const std::string log = run({ada});
    store.while_tracking_is_read = nullptr;
    const auto sn1 = db->get_product_unit("p", "SN-1").value();
    ASSERT_TRUE(sn1);
    EXPECT_EQ(sn1->state, c.state_after);
    EXPECT_EQ(sn1->assigned_card_id, c.card_after);
    // The recorder sees the edits of the sync alone, since the user's actions go to the real
    // queue. Empty therefore means that the sync did not write over the user's choice.
    EXPECT_EQ(unit_edits.empty(), c.kept);
    EXPECT_EQ(log.find("[sync_return_states] Kept unit p/SN-1 as saved: the user changed it during the read\n") !=
                  std::string::npos,
              c.kept)
        << log;
    // The unit picked again was moved on by the sync, whose edits went to the recorder, so the
    // queue has no user state to check.
    if (!c.kept) continue;
    // GitHub gets the user's state only.
    const auto edits = queued();
    ASSERT_EQ(edits.size(), 1u);
    // The edit is stored under product and serial together.
    EXPECT_EQ(edits[0].entity_id, "p/SN-1");
    EXPECT_THAT(json::parse(edits[0].payload)["body"].get<std::string>(),
                HasSubstr(fmt::format("\"state\": \"{}\"", c.state_after)));
  }
}

}  // namespace
}  // namespace mw::test
