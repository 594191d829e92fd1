/*
 * Checks how a card becomes a GitHub issue and stays in step with it. The first tests call the
 * title, body and edit-queuing functions directly with built cards. The later ones store cards in
 * the fixture's database, script the fake gh's answers, run sync_card_issues, and then compare
 * three records: the issue number stored on the card, the edits waiting in the queue, and the gh
 * calls in the order they were made. Answers must be scripted before the sync runs, and stderr is
 * captured around it because failures of single cards and notes show only in the log.
 */
#include <gmock/gmock.h>

#include <map>
#include <optional>
#include <set>
#include <thread>

#include "app/actions/card_items.h"
#include "app/actions/queue/card_issue_edits.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/sync/card_issue_sync.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/http/deadlines.h"
#include "service/api/product_refs.h"
#include "tests/app/sync/steps_fixture.h"

namespace mw::test {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using Strings = std::vector<std::string>;

// One ref beside the two names in issued_card: the serial in a title can only come from here, and
// the "(+1)" only from the names.
const std::string kRefs = R"([{"product_id":"p","serial_id":"S-1","product_name":"Lens"}])";

// The card id doubles as the recipient id, and the card already has issue 5, so a change to it can
// queue edits without a sync creating anything first.
Card issued_card(const std::string& id) {
  return {.card_id = id,
          .recipient_id = id,
          .recipient_name = "Alice",
          .shopify_order_id = "1001",
          .shopify_order_name = "#1001",
          .shipment_status = "Packing",
          .product_names = {"Lens", "Case"},
          .product_refs_json = kRefs,
          .github_issue_number = 5};
}

using CardIssues = StepsTest;

TEST_F(CardIssues, BodyAndTitleComeFromTheCardWithTheirFallbacks) {
  const Card full = issued_card("alice");
  // The first name, its serial from the refs, one further product, then the order name in
  // brackets, which wins over the order id 1001.
  EXPECT_EQ(actions::card_issue_title_of(full), "Alice - Lens S-1 (+1) [#1001]");
  const auto body = actions::card_issue_body(full);
  EXPECT_EQ(body.card_id, "#1001");
  EXPECT_EQ(body.recipient_key, "alice");
  EXPECT_EQ(body.product_refs, (std::vector<ProductRef>{{"p", "S-1", "Lens"}}));

  // The refs are valid JSON but an object, not a list, which must read as no products instead of
  // failing. With no order name, the body's card id and the title's bracket both fall back to the
  // order id, 7.
  Card bare{.card_id = "unassigned:order:7", .shopify_order_id = "7", .product_refs_json = R"({"not":"a list"})"};
  EXPECT_EQ(actions::card_issue_body(bare).card_id, "7");
  EXPECT_EQ(actions::card_issue_body(bare).recipient_key, "");
  EXPECT_TRUE(actions::card_issue_body(bare).product_refs.empty());
  EXPECT_EQ(actions::card_issue_title_of(bare), "Unknown - (no products) [7]");
  // With the order id gone too, the card's own id is the last fallback: order name, then order id,
  // then card id.
  bare.shopify_order_id.reset();
  EXPECT_EQ(actions::card_issue_body(bare).card_id, "unassigned:order:7");
  EXPECT_EQ(actions::render_card_body(bare), github::render_card_issue_body({.card_id = "unassigned:order:7"}));
}

// Each case changes a single aspect of an issued card, and its id serves as the card id, so a
// queued edit's entity_id leads back to the case that caused it.
TEST_F(CardIssues, QueuesBodyAndTitleEditsByWhichFieldsChanged) {
  struct Case {
    std::string id;
    std::function<void(Card&)> change;
    std::set<std::string> edits;
  };
  // The choice goes by field, not by rendered text: a new shopify_order_id queues a title edit
  // although the title shows the order name "#1001" both times. The refs feed body and title, so
  // they queue both. A card without an issue number queues nothing, even with a new status.
  const std::vector<Case> cases = {
      {"status", [](Card& c) { c.shipment_status = "In Transit"; }, {"UpdateCardBody"}},
      {"date", [](Card& c) { c.shipment_status_date = "2025-01-02"; }, {"UpdateCardBody"}},
      {"name", [](Card& c) { c.recipient_name.reset(); }, {"UpdateCardTitle"}},
      {"order", [](Card& c) { c.shopify_order_id = "1002"; }, {"UpdateCardTitle"}},
      {"ordername", [](Card& c) { c.shopify_order_name = "#1002"; }, {"UpdateCardTitle"}},
      {"refs", [](Card& c) { c.product_refs_json = "[]"; }, {"UpdateCardBody", "UpdateCardTitle"}},
      {"names", [](Card& c) { c.product_names = {"Other"}; }, {}},
      {"recipient", [](Card& c) { c.recipient_id = "bob"; }, {}},
      {"noissue", [](Card& c) { c.github_issue_number.reset(), c.shipment_status = "Delivered"; }, {}},
  };
  std::vector<Card> before, after;
  for (const auto& c : cases) {
    before.push_back(issued_card(c.id));
    after.push_back(issued_card(c.id));
    c.change(after.back());
  }
  // This card is in the new list only. Without an earlier state to compare with, it queues
  // nothing, although it has an issue and a status of its own.
  Card fresh = issued_card("fresh");
  fresh.shipment_status = "Delivered";
  after.push_back(fresh);

  testing::internal::CaptureStderr();
  actions::queue_card_issue_updates(*db, before, after, wake);
  const std::string log = testing::internal::GetCapturedStderr();

  // Grouped by card, so the order of the queue does not matter. Looking up a card that queued
  // nothing yields an empty set, which is what such cases expect.
  std::map<std::string, std::set<std::string>> got;
  for (const auto& edit : queued()) {
    EXPECT_EQ(edit.entity_type, "card");
    got[edit.entity_id].insert(edit.edit_type);
  }
  size_t total = 0;
  for (const auto& c : cases) {
    EXPECT_EQ(got[c.id], c.edits) << c.id;
    total += c.edits.size();
  }
  EXPECT_EQ(got["fresh"], std::set<std::string>{});
  // One wake per queued edit, here 7: five cases with one edit and the refs case with two. The
  // sets above would hide a duplicate edit, but this count would not.
  EXPECT_EQ(wakes, static_cast<int>(total));
  EXPECT_THAT(log, HasSubstr("[sync] Queued UpdateCardBody for status (issue #5)\n"));
  EXPECT_THAT(log, HasSubstr("[sync] Queued UpdateCardTitle for name (issue #5)\n"));
}

TEST_F(CardIssues, PayloadsAreOneLineJsonWithTheNewBodyOrTitle) {
  const Card before = issued_card("alice");
  Card after = before;
  after.product_refs_json = "[]";
  after.shipment_status = "Delivered";
  actions::queue_card_issue_updates(*db, {before}, {after}, wake);
  after.shipment_status = "Return Created";  // the same change found again replaces the waiting edit
  actions::queue_card_issue_updates(*db, {before}, {after}, wake);

  // Two calls that each found a body and a title change leave two edits, not four, because a
  // waiting edit of the same card and type is replaced.
  const auto edits = queued();
  ASSERT_EQ(edits.size(), 2u);
  // Tells the two edits apart by type, so the test does not depend on which was queued first.
  const auto& body = edits[0].edit_type == "UpdateCardBody" ? edits[0] : edits[1];
  const auto& title = edits[0].edit_type == "UpdateCardBody" ? edits[1] : edits[0];
  const std::string rendered = github::render_card_issue_body(
      {.card_id = "#1001", .recipient_key = "alice", .shopify_order_id = "1001", .shipment_status = "Return Created"});
  // The body carries "Return Created", the status of the second call, which shows that the later
  // edit won. Keys come out in alphabetical order, as nlohmann::json sorts them, so the text can
  // be compared as a whole.
  EXPECT_EQ(body.payload, json({{"body", rendered}, {"issue_number", 5}}).dump());
  EXPECT_EQ(title.payload, R"({"issue_number":5,"title":"Alice - Lens (+1) [#1001]"})");
}

struct CardIssueCreation : StepsTest {
  // Scripts a single create that answers with the issue, and the read of that issue, which prints
  // the number times 100: issue 42 gives "4200". With times = 1, a second create is left to
  // whatever other answer the test has scripted.
  void answer_create(int number) {
    gh.on({.args_prefix = test::kIssueCreate, .stdout_text = test::created_issue(number), .times = 1});
    gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/" + std::to_string(number)}, std::to_string(number * 100));
  }
};

// Only alice qualifies: the second card is unassigned and bob already has issue 3. Her notes are
// inserted out of date order, so posting by row id and posting by date would give different
// results.
TEST_F(CardIssueCreation, CreatesIssuesOfAssignedCardsAndPostsEarlierNotesInOrderUntilOneFails) {
  add_card({.card_id = "alice", .recipient_id = "alice", .recipient_name = "Alice", .product_names = {"Lens"}});
  add_card({.card_id = "unassigned:order:9", .shopify_order_id = "9", .is_unassigned = true});
  add_card({.card_id = "bob", .recipient_id = "bob", .github_issue_number = 3});
  ASSERT_TRUE(db->insert_note("alice", {"2025-01-02", "second", "ann"}));
  ASSERT_TRUE(db->insert_note("alice", {"2025-01-01", "first", "ann"}));
  ASSERT_TRUE(db->insert_note("alice", {"2025-01-03", "third", std::nullopt}));
  answer_create(42);
  // The first comment uses up the one success, so the second meets the failure scripted after it.
  gh.on({.args_prefix = {"issue", "comment"}, .times = 1});
  gh.on({.args_prefix = {"issue", "comment"}, .stderr_text = "rate limited", .exit_code = 1});

  testing::internal::CaptureStderr();
  auto created = sync::sync_card_issues(*issues, *db);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(created) << created.error();
  EXPECT_EQ(*created, 1u);

  const auto creates = calls_of(test::kIssueCreate);
  ASSERT_EQ(creates.size(), 1u);
  // The title carries the recipient's name: the whole issue goes through the file.
  EXPECT_EQ(creates[0].args.size(), test::kIssueCreate.size() + 2);
  // Without an order name or order id, the body names the card by its own id.
  EXPECT_EQ(json::parse(handed(creates[0])),
            (json{{"title", "Alice - Lens"},
                  {"body", github::render_card_issue_body({.card_id = "alice", .recipient_key = "alice"})},
                  {"labels", {"mw-card"}}}));
  EXPECT_EQ(db->read_card_issue_number("alice").value(), 42);

  // Two attempts for three notes: "first" succeeds, "second" fails, and "third" is not tried,
  // since posting it would put the comments out of order. Both stay unsynced for a later attempt.
  const auto comments = calls_of({"issue", "comment", "42"});
  ASSERT_EQ(comments.size(), 2u);
  EXPECT_EQ(handed(comments[0]), github::format_note_comment("first"));
  EXPECT_EQ(handed(comments[1]), github::format_note_comment("second"));
  EXPECT_EQ(unsynced("alice"), (Strings{"second", "third"}));
  // Row 1 is "second", because it was inserted first though dated later.
  EXPECT_THAT(log, HasSubstr("[sync] Failed to post note comment for alice (rowid 1): Transport(\"rate limited\")\n"));
  EXPECT_THAT(log, HasSubstr("[sync] Created mw-card issue #42 for alice\n"));
}

// The failing answer serves one create, so it hits the card handled first, a, and b gets the next.
// A card's failure does not make the whole sync fail: the result still holds a value, with b alone
// counted.
TEST_F(CardIssueCreation, AFailedCreationIsLoggedAndTheNextCardStillGetsItsIssue) {
  add_card({.card_id = "a", .recipient_id = "a"});
  add_card({.card_id = "b", .recipient_id = "b"});
  gh.on({.args_prefix = test::kIssueCreate, .stderr_text = "HTTP 401 unauthorized", .exit_code = 1, .times = 1});
  answer_create(8);

  testing::internal::CaptureStderr();
  auto created = sync::sync_card_issues(*issues, *db);
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(created);
  EXPECT_EQ(*created, 1u);
  EXPECT_EQ(db->read_card_issue_number("a").value(), std::nullopt);
  EXPECT_EQ(db->read_card_issue_number("b").value(), 8);
  EXPECT_THAT(log, HasSubstr("[sync] Failed to create mw-card issue for a: Unauthorized\n"));
}

// Both creates of the first cycle reach their deadline; only Alice's reached
// GitHub. The next cycle takes Alice's issue instead of making a second one,
// and creates Bob's.
TEST_F(CardIssueCreation, ACreateThatGotNoAnswerIsNotMadeTwice) {
  const Card alice{.card_id = "alice", .recipient_id = "alice", .recipient_name = "Alice", .product_names = {"Lens"}};
  add_card(alice);
  add_card({.card_id = "bob", .recipient_id = "bob", .recipient_name = "Bob", .product_names = {"Lens"}});
  // These two hanging answers cover one create per card in the first cycle. The answer after them
  // accepts only Bob's title, so a second create for Alice would not get issue 43 by mistake.
  gh.on({.args_prefix = test::kIssueCreate, .delay_ms = 60000, .times = 2});
  gh.on({.args_prefix = test::kIssueCreate, .stdout_text = test::created_issue(43), .contains = {"title=Bob - Lens"}});
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/42"}, "4200");
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/43"}, "4300");
  // GitHub's list shows Alice's issue alone, with exactly the title and body her card renders to,
  // so taking it needs no edit afterwards.
  const json made = {{"number", 42},
                     {"title", actions::card_issue_title_of(alice)},
                     {"body", actions::render_card_body(alice)},
                     {"url", "https://github.com/Harbrook/lumet-dispatch/issues/42"}};
  gh.ok({"issue", "list"}, json::array({made}).dump());
  // All three limits are below the 60-second delay, so the creates give up first. They are reset
  // after the two cycles, because the fixture's TearDown leaves them alone.
  remote::set_test_deadlines(std::chrono::seconds(20), std::chrono::seconds(2), std::chrono::seconds(20));

  testing::internal::CaptureStderr();
  auto first = sync::sync_card_issues(*issues, *db);
  auto second = sync::sync_card_issues(*issues, *db);
  const std::string log = testing::internal::GetCapturedStderr();
  remote::set_test_deadlines({}, {}, {});

  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, 0u);
  // An issue that was taken counts like one that was made: Alice's 42 and Bob's 43 give 2.
  EXPECT_EQ(*second, 2u);
  EXPECT_EQ(db->read_card_issue_number("alice").value(), 42);
  EXPECT_EQ(db->read_card_issue_number("bob").value(), 43);
  std::map<std::string, int> creates;
  for (const auto& call : calls_of(test::kIssueCreate)) ++creates[test::input_field(call, "title")];
  // Bob's title appears twice because his first create timed out and was not in the list. Alice's
  // appears once, from the first cycle.
  EXPECT_EQ(creates, (std::map<std::string, int>{{"Alice - Lens", 1}, {"Bob - Lens", 2}}));
  for (const auto& call : gh.calls())
    EXPECT_THAT(call.args, ::testing::Not(::testing::Contains("PATCH")));  // taken as it was made
  EXPECT_THAT(log, HasSubstr("[sync] Created mw-card issue #42 for alice\n"));
}

// The last run quit after Alice's create timed out; the issue had reached
// GitHub, and the card was renamed since. The next start reads the mark left
// on disk and takes the issue; the transaction that stores its number queues
// the title edit, so a quit while that edit hangs can neither make the issue
// again nor lose the rename.
TEST_F(CardIssueCreation, AMarkLeftOnDiskByTheLastRunMakesTheNextStartTakeTheIssue) {
  // The file is named before the first sync, so that the mark of the timed-out create reaches the
  // disk.
  const auto marks = database_path()->parent_path() / "unsure_writes.txt";
  github::keep_unsure_writes_in(marks);
  const Card alice{.card_id = "alice", .recipient_id = "alice", .recipient_name = "Alice", .product_names = {"Lens"}};
  add_card(alice);
  gh.on({.args_prefix = test::kIssueCreate, .delay_ms = 60000, .times = 1});
  remote::set_test_deadlines(std::chrono::seconds(20), std::chrono::seconds(2), std::chrono::seconds(20));
  testing::internal::CaptureStderr();
  auto first = sync::sync_card_issues(*issues, *db);
  testing::internal::GetCapturedStderr();
  remote::set_test_deadlines({}, {}, {});
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, 0u);
  // The mark names the card as "card:alice", with the colon percent-encoded as %3A.
  EXPECT_THAT(read_text(marks), ::testing::EndsWith(" card%3Aalice\n"));

  // Clearing the marks in memory comes first, otherwise the second sync could succeed without the
  // file having been read.
  github::forget_unsure_writes();  // the restart
  github::keep_unsure_writes_in(marks);
  // The body matches the card but the title is the old one, so the issue must be recognised
  // without its title and the difference made up by an edit.
  const json made = {{"number", 42},
                     {"title", "Alice - Old name"},
                     {"body", actions::render_card_body(alice)},
                     {"url", "https://github.com/Harbrook/lumet-dispatch/issues/42"}};
  const Strings title_edit = {"api", "repos/Harbrook/lumet-dispatch/issues/42", "--method", "PATCH"};
  gh.ok({"issue", "list"}, json::array({made}).dump());
  gh.ok(title_edit, "{}");
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/42"}, "4200");
  testing::internal::CaptureStderr();
  EXPECT_EQ(sync::sync_card_issues(*issues, *db).value_or(0), 1u);
  testing::internal::GetCapturedStderr();

  EXPECT_EQ(db->read_card_issue_number("alice").value(), 42);
  // Once the number is stored the mark has done its work and is removed, leaving the file empty.
  EXPECT_EQ(read_text(marks), "");
  EXPECT_TRUE(calls_of(title_edit).empty());  // queued, not sent beside the queue
  const std::vector<PendingEdit> edits = queued();
  ASSERT_EQ(edits.size(), 1u);
  EXPECT_EQ(edits[0].edit_type, "UpdateCardTitle");
  EXPECT_EQ(json::parse(edits[0].payload), (json{{"issue_number", 42}, {"title", "Alice - Lens"}}));
  EXPECT_EQ(calls_of(test::kIssueCreate).size(), 1u);
}

// Kit Case is taken off Ada's card while the sync's create of her card issue
// runs, or after GitHub made the issue but answered 502: the issue ends
// without it, titled as the card is stored, after that cycle's edits.
enum class CardCreate { held, taken502 };
struct ItemTakenOffDuringTheCardCreate : CardIssueCreation, ::testing::WithParamInterface<CardCreate> {};

// In the held case the item goes while the create is still running on another thread. In the 502
// case it goes between two cycles, the second of which takes the issue. Both must end alike after
// the flush.
TEST_P(ItemTakenOffDuringTheCardCreate, TheIssueEndsAsTheCardIsStored) {
  const bool held = GetParam() == CardCreate::held;
  const std::string issue = "repos/Harbrook/lumet-dispatch/issues/200";
  add_card({.card_id = "ada",
            .recipient_id = "ada",
            .recipient_name = "Ada Ames",
            .product_names = {"Kit Lens", "Kit Case"},
            .product_refs_json =
                product_refs_to_json({{"p-lens", std::nullopt, "Kit Lens"}, {"p-case", std::nullopt, "Kit Case"}})});
  ASSERT_EQ(actions::card_issue_title_of(db->get_card("ada").value().value()), "Ada Ames - Kit Lens (+1)");
  if (held) {
    gh.on({.args_prefix = test::kIssueCreate, .stdout_text = test::created_issue(200, 2000), .delay_ms = 1500});
  } else {
    // The call fails, yet the fake records issue 200 as made, and the list answer below then shows
    // it, which is how the second cycle can find it.
    gh.on({.args_prefix = test::kIssueCreate,
           .stderr_text = "gh: HTTP 502: Bad Gateway",
           .exit_code = 1,
           .times = 1,
           .makes_issue = 200});
    gh.on({.args_prefix = {"issue", "list"}, .lists_made_issues = true});
  }
  // The edit is scripted ahead of the plain read, whose shorter arguments are also the start of
  // the edit's call.
  gh.ok({"api", issue, "--method", "PATCH"}, "{}");
  gh.ok({"api", issue}, "2000\n");
  gh.ok({"issue", "edit"}, "");
  const auto take_off = [&] { ASSERT_TRUE(actions::remove_stored_card_item(*db, "ada", {.name = "Kit Case"})); };

  testing::internal::CaptureStderr();
  if (held) {
    std::thread cycle([&] { EXPECT_EQ(sync::sync_card_issues(*issues, *db).value_or(0), 1u); });
    // Waits up to 10 seconds for the create to be recorded: the item may go only once the create
    // carries the old title and body. The 1.5-second delay then leaves time to remove it before
    // the answer arrives.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (calls_of(test::kIssueCreate).empty() && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    take_off();
    cycle.join();
  } else {
    // The fallback differs from the expected value on purpose: an error reads as 1 here and as 0
    // below, so neither can pass for a good result.
    EXPECT_EQ(sync::sync_card_issues(*issues, *db).value_or(1), 0u);
    take_off();
    EXPECT_EQ(sync::sync_card_issues(*issues, *db).value_or(0), 1u);
  }
  // The flush comes after the cycle has ended, so that the edits it queued are there to be sent.
  actions::flush_pending_edits(*db, *issues);
  testing::internal::GetCapturedStderr();

  const Card card = db->get_card("ada").value().value();
  EXPECT_EQ(card.github_issue_number, 200);
  EXPECT_TRUE(queued().empty());
  EXPECT_EQ(calls_of(test::kIssueCreate).size(), 1u);
  // What GitHub holds last: the create's title and body, then each edit.
  std::string title;
  std::string body;
  // Replays the calls in order, so a later write replaces an earlier one. The body travels in the
  // file given to `issue edit`, the title in the input of the PATCH call.
  for (const GhCall& call : gh.calls()) {
    if (test::is_issue_create(call)) {
      title = test::input_field(call, "title");
      body = test::input_field(call, "body");
    }
    if (call.args.size() > 2 && call.args[0] == "issue" && call.args[1] == "edit" && call.args[2] == "200")
      body = handed(call);
    if (call.args.size() > 3 && call.args[1] == issue && call.args[3] == "PATCH")
      title = test::input_field(call, "title");
  }
  // With one product left, the title has lost its "(+1)".
  EXPECT_EQ(title, "Ada Ames - Kit Lens");
  EXPECT_EQ(body, actions::render_card_body(card));
}

// The last argument names the two runs Held and Taken502 in place of gtest's plain indexes.
INSTANTIATE_TEST_SUITE_P(CardIssueCreation, ItemTakenOffDuringTheCardCreate,
                         ::testing::Values(CardCreate::held, CardCreate::taken502),
                         [](const auto& info) { return info.param == CardCreate::held ? "Held" : "Taken502"; });

}  // namespace
}  // namespace mw::test
