// The recipient picker against a real window and the fake gh: which
// recipients it offers, the board's relabelling and the project write-backs.
#include "app/handlers/recipient_picker_handlers.h"

#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/queue_edits.h"
#include "app/dashboard/window_rows.h"
#include "app/session/sync_complete.h"
#include "app/sync/sync_cycle.h"
#include "platform/field_bounds.h"
#include "tests/app/board/test_support.h"
#include "tests/app/first_tries.h"
#include "tests/app/gh_test_support.h"
#include "tests/app/projected_cards.h"
#include "tests/app/session_fixture.h"
#include "tests/app/stderr_log.h"
#include "tests/service/db_test_support.h"
#include "tests/support/temp_env.h"

namespace mw {
namespace {

using nlohmann::json;
using testing::HasSubstr;

constexpr std::string_view kCustomer = "https://admin.shopify.com/store/s/customers/7";
// A card of customer 7 of store "s", whose page is kCustomer.
void set_customer_7(CardViewModel& card) {
  card.store_slug.value = std::make_shared<const std::string>("s");
  test::set_shopify_customer_id(card, "7");
}
constexpr std::string_view kToast = "Assignment saved locally. Failed to update GitHub Project.";

TEST(PickerRows, OnlyUnlinkedRecipientsWhoseNameContainsTheQuery) {
  const std::vector<ProjectRecipientEntry> entries = {{"anna", "anna", "I1", false},
                                                      {"Joanne", "Joanne", "I2", false},
                                                      {"Linked Anna", "Linked Anna", "I3", true},
                                                      {"Bo Lee", "Bo Lee", "I4", false}};
  const auto ids = [&](std::string_view query) {
    std::vector<std::string> out;
    for (const auto& row : picker_rows(entries, query)) out.push_back(row.recipient_id);
    return out;
  };
  EXPECT_EQ(ids(""), (std::vector<std::string>{"anna", "Joanne", "Bo Lee"}));
  EXPECT_EQ(ids("ANN"), (std::vector<std::string>{"anna", "Joanne"}));
  EXPECT_EQ(ids(" "), std::vector<std::string>{"Bo Lee"});
  EXPECT_EQ(ids("ann "), std::vector<std::string>{});
  EXPECT_EQ(picker_rows(entries, "jo")[0].label, "Joanne");
}

class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    window = test::create_window();
    ASSERT_TRUE(window);
    list->replace({{"anna", "anna", "PVTI_anna", false},
                   {"Linked", "Linked", "PVTI_l", true},
                   {"Joanne", "Joanne", "PVTI_jo", false}});
    const auto unassigned = [](std::string card) {
      CardViewModel row = test::board_card("Cust A", std::move(card));
      test::set_unassigned_customer_name(row, "Cust A");
      row.is_unassigned = true;
      set_customer_7(row);
      return row;
    };
    const CardViewModel bob = test::board_card("Bob", "Bob");
    session.window = window->as_weak();
    for (const auto& [id, item] : {std::pair{"anna", "PVTI_anna"}, {"Joanne", "PVTI_jo"}, {"Linked", "PVTI_l"}})
      ASSERT_TRUE(repo->upsert_recipient(Recipient{.recipient_id = id, .github_item_id = item}));
    connection.recipients = list;
    connection.config = AppConfig{.github_project_node_id = "PVT_p"};
    connection.use_store(repo, *connection.config);
    connection.sync_now = sync_now;
    test::show_board(*window, session, {unassigned("c1"), bob, unassigned("c2")});
  }

  // The board row of card `card_id`.
  int index_of(std::string_view card_id) const {
    const auto& rows = window->get_cards().rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].package_id == card_id) return static_cast<int>(i);
    return -1;
  }
  std::vector<std::string> labels() const {
    std::vector<std::string> out;
    for (const CardViewModel& card : session.board.cards)
      out.push_back(card.recipient_name + (card.is_unassigned ? "?" : ""));
    return out;
  }
  // A project whose "Shopify Profile URL" field is F_url (or that has none).
  void project_fields(bool with_profile_url, std::optional<int> times = std::nullopt) {
    json nodes = json::array({{{"id", "F_other"}, {"name", "Purpose"}}});
    if (with_profile_url) nodes.push_back({{"id", "F_url"}, {"name", "Shopify Profile URL"}});
    gh.on({.args_prefix = {"api", "graphql"},
           .stdout_text = json{{"data", {{"node", {{"fields", {{"nodes", nodes}}}}}}}}.dump(),
           .times = times});
  }
  // The project's items as a read of them lists them: a create looks there
  // for an item of its name before it makes one.
  void project_items(const json& items, std::optional<int> times = std::nullopt) {
    gh.on(
        {.args_prefix = {"api", "graphql"},
         .stdout_text =
             json{{"data",
                   {{"node",
                     {{"items", {{"pageInfo", {{"hasNextPage", false}, {"endCursor", nullptr}}}, {"nodes", items}}}}}}}}
                 .dump(),
         .contains = {"project=PVT_p"},
         .times = times});
  }
  // A project item titled `title`, as a read of the items lists it.
  static json titled_item(const std::string& id, const std::string& title) {
    return {{"id", id}, {"fieldValues", {{"nodes", json::array({{{"field", {{"name", "Title"}}}, {"text", title}}})}}}};
  }
  // GitHub's answer to a create of an item titled `title`: item `id`.
  void item_created(const std::string& title, const std::string& id) {
    gh.on({.args_prefix = {"api", "graphql"},
           .stdout_text = json{{"data", {{"addProjectV2DraftIssue", {{"projectItem", {{"id", id}}}}}}}}.dump(),
           .contains = {"title=" + title}});
  }
  // The "itemId=…" and "value=…" of the gh calls that wrote a field.
  std::vector<std::string> field_writes() const {
    std::vector<std::string> out;
    for (const auto& call : test::gh_work(gh)) {
      std::string item, value;
      for (const auto& arg : call.input_fields) {
        if (arg.starts_with("itemId=")) item = arg;
        if (arg.starts_with("value=")) value = arg;
      }
      if (!item.empty()) out.push_back(item + " " + value);
    }
    return out;
  }
  // No write-back outlives its test: a late one would reach the next test's
  // gh and window.
  void TearDown() override { (void)test::wait_for_first_tries(); }

  bool wait_for_sync_request() {
    return QTest::qWaitFor([&] { return sync_now->load(); }, 10000);
  }

  test::TempEnv env;
  test::FakeGh gh{env};
  test::StderrLog log{env.root() / "stderr.log"};
  std::shared_ptr<SqliteRepository> repo = SqliteRepository::open(env.root() / "merrowin.db").value();
  std::shared_ptr<MainWindow> window;
  std::shared_ptr<RecipientList> list = std::make_shared<RecipientList>();
  std::shared_ptr<std::atomic<bool>> sync_now = std::make_shared<std::atomic<bool>>(false);
  Session session{{}};
  test::ConnectionWiring connection{session};

  // The session of a program without a configuration.
  void go_offline() {
    connection.recipients = nullptr;
    connection.config.reset();
    connection.worker.reset();
    connection.sync_now = nullptr;
  }
};

TEST_F(Picker, ShowsTheRecipientsOfTheClientInUseWhenItOpens) {
  const auto open = make_pick_recipient_clicked(session);
  go_offline();
  open(index_of("c2"), "");
  EXPECT_TRUE(window->get_picker_recipients().rows().empty());
  // A reconnect puts the new client's list in the session; the same handler shows it.
  connection.recipients = list;
  open(index_of("c2"), "");
  EXPECT_EQ(window->get_picker_recipients().rows().size(), 2u);
}

// A picker opened before the client in use knew its recipients (a first
// configuration whose first cycle still runs) lists them when the cycle's
// result lands, keeping the search typed meanwhile; a closed one is left.
TEST_F(Picker, AnOpenPickerListsTheRecipientsThatLandAfterItOpened) {
  const auto land = [&](std::vector<ProjectRecipientEntry> entries) {
    connection.recipients->replace(std::move(entries));  // as the sync thread does before it posts
    make_on_sync_complete(
        session, connection.generation)(SyncOutcome{.changes = test::every_card_changed(std::vector<CardViewModel>(
                                                        session.board.cards.begin(), session.board.cards.end())),
                                                    .status = 2});
  };
  const auto ids = [&] {
    std::vector<std::string> out;
    for (const PickerRecipient& row : window->get_picker_recipients().rows()) out.push_back(row.recipient_id);
    return out;
  };
  connection.recipients = std::make_shared<RecipientList>();  // the new client's, before its first cycle
  make_pick_recipient_clicked(session)(index_of("c2"), "");
  EXPECT_TRUE(ids().empty());
  land(list->copy());
  EXPECT_EQ(ids(), (std::vector<std::string>{"anna", "Joanne"}));

  make_recipient_search_changed(session)("JO");
  land({{"Jo Two", "Jo Two", "PVTI_j2", false}, {"anna", "anna", "PVTI_anna", false}});
  EXPECT_EQ(ids(), std::vector<std::string>{"Jo Two"});
  make_pick_recipient_clicked(session)(index_of("c1"), "");  // a new opening, no search
  EXPECT_EQ(ids(), (std::vector<std::string>{"Jo Two", "anna"}));

  window->set_show_recipient_picker(false);
  land({});
  EXPECT_EQ(ids().size(), 2u);
}

TEST_F(Picker, OpensForTheCardAndFiltersAsTheUserTypes) {
  make_pick_recipient_clicked(session)(index_of("c2"), "");
  EXPECT_TRUE(window->get_show_recipient_picker());
  EXPECT_EQ(window->get_picker_card_index(), index_of("c2"));
  EXPECT_EQ(window->get_picker_card_name(), "Cust A");
  ASSERT_EQ(window->get_picker_recipients().rows().size(), 2u);
  EXPECT_EQ(window->get_picker_recipients().rows()[1].label, "Joanne");

  make_recipient_search_changed(session)("JO");
  ASSERT_EQ(window->get_picker_recipients().rows().size(), 1u);
  EXPECT_EQ(window->get_picker_recipients().rows()[0].recipient_id, "Joanne");
  // Without a configuration there is no list and nothing to offer.
  go_offline();
  make_recipient_search_changed(session)("");
  EXPECT_TRUE(window->get_picker_recipients().rows().empty());

  window->set_show_recipient_picker(false);
  make_pick_recipient_clicked(session)(99, "");
  EXPECT_FALSE(window->get_show_recipient_picker());
}

TEST_F(Picker, AssigningRelabelsEveryRowOfTheCardAndLinksTheCustomer) {
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=PVTI_jo"}});
  project_fields(true);
  window->set_show_recipient_picker(true);
  make_assign_recipient(session)(index_of("c1"), "Joanne");
  EXPECT_EQ(labels(), (std::vector<std::string>{"Joanne", "Bob", "Joanne"}));
  EXPECT_EQ(session.board.cards[0].unassigned_customer_name(), "");
  EXPECT_FALSE(window->get_show_recipient_picker());
  EXPECT_EQ(window->get_cards().rows()[static_cast<std::size_t>(index_of("c2"))].recipient_name, "Joanne");

  ASSERT_TRUE(wait_for_sync_request());
  EXPECT_EQ(field_writes(), std::vector<std::string>{"itemId=PVTI_jo value=" + std::string(kCustomer)});
  EXPECT_FALSE(window->get_toast_visible());
}

// Once the session's live client found gh, the link runs it without looking
// for gh again.
TEST_F(Picker, TheLinkRunsTheGhTheSessionFound) {
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=PVTI_jo"}});
  project_fields(true);
  connection.use_store(repo, *connection.config, github::make_shared_issues_client());
  ASSERT_TRUE(connection.worker->issues.get());
  const auto probes = [&] { return gh.calls().size() - test::gh_work(gh).size(); };
  const std::size_t found = probes();
  make_assign_recipient(session)(index_of("c1"), "Joanne");
  ASSERT_TRUE(wait_for_sync_request());
  EXPECT_EQ(field_writes(), std::vector<std::string>{"itemId=PVTI_jo value=" + std::string(kCustomer)});
  EXPECT_EQ(probes(), found);
}

// The picker's card is recorded by its key when it opens: a board re-sorted
// meanwhile never turns the choice onto another card, and a card gone from
// the board changes nothing and warns.
TEST_F(Picker, TheChoiceFollowsThePickersCardByItsKey) {
  session.board.cards.edit(2, [](CardViewModel& card) {
    card.recipient_name = "Cust B";
    test::set_unassigned_customer_name(card, "Cust B");
  });
  apply_filters(*window, session.board.cards, session.board.dashboard.discovery);
  make_pick_recipient_clicked(session)(index_of("c2"), "");
  EXPECT_EQ(window->get_picker_card_id(), "c2");
  make_assign_recipient(session)(index_of("Bob"), "anna");  // the index now shows Bob
  EXPECT_EQ(labels(), (std::vector<std::string>{"Cust A?", "Bob", "anna"}));

  make_pick_recipient_clicked(session)(index_of("c1"), "");
  make_create_recipient(session)(index_of("c2"), "Newcomer");
  EXPECT_EQ(labels(), (std::vector<std::string>{"Newcomer", "Bob", "anna"}));

  make_pick_recipient_clicked(session)(index_of("Bob"), "");
  std::vector<CardViewModel> without_bob;
  std::ranges::copy_if(session.board.cards, std::back_inserter(without_bob),
                       [](const CardViewModel& card) { return card.package_id != "Bob"; });
  session.board.cards.assign(std::move(without_bob));
  apply_filters(*window, session.board.cards, session.board.dashboard.discovery);
  make_assign_recipient(session)(0, "anna");
  make_create_recipient(session)(0, "Other");
  EXPECT_EQ(labels(), (std::vector<std::string>{"Newcomer", "anna"}));
  EXPECT_TRUE(window->get_toast_visible() && window->get_toast_is_warning());
}

TEST_F(Picker, AssignmentsWithoutAWriteBackOnlyRelabel) {
  // A recipient the list does not hold, then a card without a customer page.
  make_assign_recipient(session)(index_of("c1"), "Stranger");
  session.board.cards.edit(1, [](CardViewModel& card) { test::set_shopify_customer_id(card, ""); });
  apply_filters(*window, session.board.cards, session.board.dashboard.discovery);
  make_assign_recipient(session)(index_of("Bob"), "anna");
  // Without a configuration nothing is looked up at all.
  session.board.cards.edit(1, [](CardViewModel& card) { set_customer_7(card); });
  go_offline();
  make_assign_recipient(session)(index_of("c2"), "anna");
  make_assign_recipient(session)(99, "anna");
  EXPECT_EQ(labels(), (std::vector<std::string>{"anna", "anna", "anna"}));
  QTest::qWait(200);
  EXPECT_TRUE(gh.calls().empty());
  EXPECT_FALSE(sync_now->load());
  EXPECT_THAT(log.text(), testing::Not(HasSubstr("GH")));
}

// Whatever stops the link, it stays queued for the flusher and asks for a
// sync (the cycle files the customer under the recipient meanwhile); each
// step logs its own line, and all but a project without the field warn.
TEST_F(Picker, AssignmentFailuresWarnAndLeaveTheLinkQueued) {
  // Each case's answers are used up by its own calls.
  gh.on({.args_prefix = {"api", "graphql"}, .stderr_text = "boom", .exit_code = 1, .times = 1});
  project_fields(false, 1);
  gh.on({.args_prefix = {"api", "graphql"},
         .stderr_text = "denied",
         .exit_code = 1,
         .contains = {"itemId=PVTI_jo"},
         .times = 1});
  project_fields(true, 1);
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Failed to fetch field ID: ", true},
      {"\nShopify Profile URL field not found in GH Project\n", false},
      {"Failed to update Shopify Profile URL: ", true},
  };
  for (const auto& [logged, warns] : cases) {
    window->set_toast_visible(false);
    make_assign_recipient(session)(index_of("c1"), "Joanne");
    EXPECT_TRUE(log.wait_for(logged)) << logged;
    if (warns) {
      EXPECT_TRUE(QTest::qWaitFor([&] { return window->get_toast_visible(); }, 5000)) << logged;
      EXPECT_EQ(window->get_toast_message(), kToast);
      EXPECT_TRUE(window->get_toast_is_warning());
    }
    ASSERT_TRUE(test::wait_for_first_tries());
    QTest::qWait(50);  // a toast posted by the try has landed
    EXPECT_EQ(window->get_toast_visible(), warns) << logged;
    EXPECT_TRUE(sync_now->exchange(false)) << logged;
    // One live link per recipient: a newer one replaces the older.
    EXPECT_EQ(repo->list_pending_edits()->size(), 1u) << logged;
  }
}

// The picker's link and create made while gh fails: a project read that
// still lacks them files the customer under the chosen recipient, and once
// GitHub answers the flusher sends the last link and finds the item the
// create's first try had made (its answer lost) instead of making another.
TEST_F(Picker, LinksAndCreatesMadeWhileGitHubFailsOutlastAProjectReadAndGoOutOnce) {
  // The create's look finds no item of the name; the link's field look-up
  // and the create fail (the create after GitHub took it).
  project_items(json::array(), 1);
  gh.on({.args_prefix = {"api", "graphql"}, .stderr_text = "HTTP 502: Bad Gateway", .exit_code = 1, .times = 2});
  // Then GitHub answers again, and shows the item the failed create had made.
  project_items(json::array({titled_item("PVTI_dana", "Dana Ray")}));
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId="}});
  project_fields(true);
  session.board.cards.edit(1, [](CardViewModel& card) { set_customer_7(card); });
  apply_filters(*window, session.board.cards, session.board.dashboard.discovery);
  make_assign_recipient(session)(index_of("c1"), "Joanne");
  ASSERT_TRUE(test::wait_for_first_tries());
  make_create_recipient(session)(index_of("Bob"), "Dana Ray");
  ASSERT_TRUE(log.wait_for("\nFailed to create GH Project item: "));
  ASSERT_TRUE(test::wait_for_first_tries());
  const std::vector<PendingEdit> queued = repo->list_pending_edits().value();
  ASSERT_EQ(queued.size(), 2u);  // the link, the create

  std::vector<github::ProjectRecipient> read = {{.item_id = "PVTI_anna", .recipient_key = "anna"},
                                                {.item_id = "PVTI_jo", .recipient_key = "Joanne"}};
  show_queued_fields(*repo, read);
  EXPECT_EQ(read[1].shopify_profile_url, std::string(kCustomer));
  const CustomerIds ids = write_cycle_recipients(*repo, read);
  ASSERT_TRUE(ids.contains("7"));
  EXPECT_EQ(read[ids.at("7")].recipient_key, "Joanne");

  test::raw_exec(env.root() / "merrowin.db", "UPDATE pending_edits SET last_attempted_at = '0'");
  const github::GhIssuesClient issues("gh");
  actions::flush_pending_edits(*repo, issues);
  EXPECT_TRUE(repo->list_pending_edits()->empty()) << log.text();
  EXPECT_EQ(field_writes(), (std::vector<std::string>{"itemId=PVTI_jo value=" + std::string(kCustomer),
                                                      "itemId=PVTI_dana value=" + std::string(kCustomer)}));
  std::size_t creates = 0;
  for (const auto& call : test::gh_work(gh)) creates += test::has_arg(call, "title=Dana Ray") ? 1 : 0;
  EXPECT_EQ(creates, 1u);  // the first try's alone
}

// The first create of "Nia New" is answered 502 after GitHub made the item;
// a sync shows the customer's cards unassigned again and the user creates
// the name once more. The second create finds the item the first made: one
// item for the name, and the customer linked on it.
TEST_F(Picker, ASecondCreateOfANameFindsTheItemTheFirstMade) {
  project_items(json::array(), 1);
  gh.on({.args_prefix = {"api", "graphql"},
         .stderr_text = "HTTP 502: Bad Gateway",
         .exit_code = 1,
         .contains = {"title=Nia New"},
         .times = 1});
  project_items(json::array({titled_item("PVTI_nia", "Nia New")}));
  item_created("Nia New", "PVTI_second");
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId="}});
  project_fields(true);

  make_create_recipient(session)(index_of("c1"), "Nia New");
  ASSERT_TRUE(log.wait_for("\nFailed to create GH Project item: "));
  ASSERT_TRUE(test::wait_for_first_tries());
  // The sync: the customer's cards are unassigned again.
  session.board.cards.edit_if([](const CardViewModel& card) { return card.recipient_name == "Nia New"; },
                              [](CardViewModel& card) {
                                card.is_unassigned = true;
                                card.recipient_name = "Cust A";
                                test::set_unassigned_customer_name(card, "Cust A");
                              });
  apply_filters(*window, session.board.cards, session.board.dashboard.discovery);
  make_create_recipient(session)(index_of("c2"), "Nia New");
  ASSERT_TRUE(wait_for_sync_request());
  ASSERT_TRUE(test::wait_for_first_tries());

  EXPECT_TRUE(repo->list_pending_edits()->empty()) << log.text();  // one live create per name, applied
  std::size_t creates = 0;
  for (const auto& call : test::gh_work(gh)) creates += test::has_arg(call, "title=Nia New") ? 1 : 0;
  EXPECT_EQ(creates, 1u);
  EXPECT_EQ(field_writes(), std::vector<std::string>{"itemId=PVTI_nia value=" + std::string(kCustomer)});
}

TEST_F(Picker, CreatingMakesTheItemAndLinksTheCustomer) {
  project_items(json::array());
  item_created("Dana Ray", "PVTI_new");
  gh.on({.args_prefix = {"api", "graphql"}, .stdout_text = R"({"data": {}})", .contains = {"itemId=PVTI_new"}});
  project_fields(true);
  make_create_recipient(session)(index_of("c2"), "Dana Ray");
  EXPECT_EQ(labels(), (std::vector<std::string>{"Dana Ray", "Bob", "Dana Ray"}));
  ASSERT_TRUE(wait_for_sync_request());
  EXPECT_EQ(field_writes(), std::vector<std::string>{"itemId=PVTI_new value=" + std::string(kCustomer)});
  EXPECT_THAT(log.text(), testing::Not(HasSubstr("GH")));
}

// The name becomes the new item's "Title", which the project read refuses
// the item for past its bound: the picker refuses it with a warning before
// the card is relabelled, and nothing is queued or sent.
TEST_F(Picker, ANamePastTheTitlesBoundIsRefusedBeforeAnythingChanges) {
  const std::string past(bounds::kTextBytes + 1, 'n');
  const std::vector<std::string> before = labels();
  make_create_recipient(session)(index_of("c2"), past);
  EXPECT_TRUE(window->get_toast_visible());
  EXPECT_TRUE(window->get_toast_is_warning());
  EXPECT_EQ(window->get_toast_message(), "Name is too long (at most 4096 bytes)");
  EXPECT_EQ(labels(), before);
  EXPECT_TRUE(repo->list_pending_edits()->empty());
  QTest::qWait(50);
  EXPECT_TRUE(test::gh_work(gh).empty());
  EXPECT_FALSE(sync_now->load());
  // The queue keeps the bound too, whoever asks it.
  EXPECT_FALSE(actions::queue_recipient_create(*repo, {.name = past, .project_id = "PVT_p"}));
}

TEST_F(Picker, CreatingWithoutACustomerPageOnlyMakesTheItem) {
  project_items(json::array());
  gh.on({.args_prefix = {"api", "graphql"},
         .stdout_text = R"({"data": {"addProjectV2DraftIssue": {"projectItem": {"id": "PVTI_new"}}}})",
         .contains = {"title="}});
  session.board.cards.edit(1, [](CardViewModel& card) { test::set_shopify_customer_id(card, ""); });
  apply_filters(*window, session.board.cards, session.board.dashboard.discovery);
  make_create_recipient(session)(index_of("Bob"), "");  // an empty name is taken as typed
  EXPECT_EQ(labels(), (std::vector<std::string>{"Cust A?", "", "Cust A?"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return test::gh_work(gh).size() == 2; }, 10000));  // the look, the create
  QTest::qWait(200);
  EXPECT_EQ(test::gh_work(gh).size(), 2u);
  EXPECT_FALSE(sync_now->load());
}

// The item is made; a project without the customer field, or whose fields
// cannot be read, is only logged.
TEST_F(Picker, ACreateThatCannotLinkTheCustomerOnlyLogsIt) {
  project_items(json::array());
  item_created("Dana", "PVTI_new");
  project_fields(false, 1);
  gh.on({.args_prefix = {"api", "graphql"}, .stderr_text = "boom", .exit_code = 1, .times = 1});
  for (const std::string logged :
       {"\nShopify Profile URL field not found in GH Project\n", "\nFailed to fetch field ID for create: "}) {
    make_create_recipient(session)(index_of("c1"), "Dana");
    EXPECT_TRUE(log.wait_for(logged)) << logged;
    ASSERT_TRUE(test::wait_for_first_tries());
    QTest::qWait(50);  // a toast posted by the try has landed
    EXPECT_FALSE(window->get_toast_visible()) << logged;
  }
  EXPECT_THAT(log.text(), testing::Not(HasSubstr("GH create failed")));
}

TEST_F(Picker, AFailedCreateWarnsAndRequestsNoSync) {
  project_items(json::array());
  gh.fail({"api", "graphql"}, "GraphQL: forbidden", 1);
  make_create_recipient(session)(index_of("c1"), "Dana");
  EXPECT_TRUE(log.wait_for("Failed to create GH Project item: "));
  EXPECT_TRUE(QTest::qWaitFor([&] { return window->get_toast_visible(); }, 5000));
  EXPECT_EQ(window->get_toast_message(), kToast);
  EXPECT_FALSE(sync_now->load());

  // Without a configuration only the board changes.
  go_offline();
  make_create_recipient(session)(index_of("Bob"), "Eve");
  EXPECT_EQ(labels(), (std::vector<std::string>{"Dana", "Eve", "Dana"}));
  QTest::qWait(100);
  EXPECT_EQ(test::gh_work(gh).size(), 2u);  // the first create's look and create
}

}  // namespace
}  // namespace mw
