// A save made while the flusher's retry is under way (issue 48, fault 1): the
// flusher and the first try apply an edit through one path, under the
// entity's lock and with the row read again by id, so GitHub ends with the
// newer value for every kind of edit that replaces an older one.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <ranges>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/actions/product_actions.h"
#include "app/actions/queue/card_issue_edits.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "app/actions/recipient_field_edits.h"
#include "app/actions/unit_actions.h"
#include "app/core/recipient_fields.h"
#include "tests/app/gh_test_support.h"
#include "tests/service/db_test_support.h"

namespace mw::actions {
namespace {

using namespace std::chrono_literals;

constexpr int kHoldMs = 1200;

// One kind of edit: how the user saves a value of it, the gh write that
// carries the value to GitHub, and the rules the fake needs for it.
struct Kind {
  const char* name;
  std::string old_value;
  std::string new_value;
  test::GhRule held;  // the target's write, answered late
  std::function<void(test::FakeGh&)> answers;
  std::function<void(SqliteRepository&)> setup;
  // Saves the value as the user's action does; the id of the edit whose
  // first try follows at once, for kinds that have one.
  std::function<std::optional<std::int64_t>(SqliteRepository&, const std::string&)> save;
  // What a call writes to the target (a body, a title, a field value), or
  // none when it is not a write to the target.
  std::function<std::optional<std::string>(const test::GhCall&)> written;
};

std::optional<std::string> body_written_to(const test::GhCall& call, const std::string& number) {
  if (call.args.size() < 3 || call.args[0] != "issue" || call.args[1] != "edit" || call.args[2] != number ||
      call.files.size() != 1) {
    return std::nullopt;
  }
  return call.files.begin()->second;
}

// Card 11's title edit, a REST call with the title in its input file.
const std::vector<std::string> kTitleEdit = {"api", "repos/Harbrook/lumet-dispatch/issues/11", "--method", "PATCH"};

std::vector<Kind> kinds() {
  std::vector<Kind> all;
  all.push_back({
      .name = "UpdateRecipientField",
      .old_value = "value=-2.50",
      .new_value = "value=-4.00",
      .held = {.args_prefix = {"api", "graphql"}, .contains = {"itemId=PVTI_anna"}, .delay_ms = kHoldMs, .times = 1},
      .answers =
          [](test::FakeGh& gh) {
            gh.on({.args_prefix = {"api", "graphql"},
                   .stdout_text = R"({"data": {}})",
                   .contains = {"itemId=PVTI_anna"}});
            const nlohmann::json nodes = nlohmann::json::array({{{"id", "F_od"}, {"name", "Vision Rx - OD"}}});
            gh.ok({"api", "graphql"}, nlohmann::json{{"data", {{"node", {{"fields", {{"nodes", nodes}}}}}}}}.dump());
          },
      .setup =
          [](SqliteRepository& db) {
            ASSERT_TRUE(db.upsert_recipient({.recipient_id = "Anna", .github_item_id = "PVTI_anna"}));
          },
      .save = [](SqliteRepository& db, const std::string& value) -> std::optional<std::int64_t> {
        auto saved = save_recipient_field(db, {.recipient_id = "Anna",
                                               .field = std::string(kRxOdField),
                                               .value = value.substr(6),
                                               .project_id = "PVT_p"});
        EXPECT_TRUE(saved) << saved.error();
        return saved ? std::optional(*saved) : std::nullopt;
      },
      .written = [](const test::GhCall& call) -> std::optional<std::string> {
        if (!test::has_arg(call, "itemId=PVTI_anna")) return std::nullopt;
        const std::string value = test::input_field(call, "value");
        if (value.empty()) return std::nullopt;
        return "value=" + value;
      },
  });
  const auto card_setup = [](SqliteRepository& db) {
    ASSERT_TRUE(db.upsert_card({.card_id = "Ann", .recipient_name = "Ann", .shipment_status = "Preparing"}));
    ASSERT_TRUE(db.set_card_issue_number("Ann", 11));
  };
  const auto card_answers = [](test::FakeGh& gh) {
    gh.ok({"issue", "edit", "11"}, "");
    gh.ok(kTitleEdit, "{}");
  };
  const auto card_save = [](auto change) {
    return [change](SqliteRepository& db, const std::string& value) -> std::optional<std::int64_t> {
      auto card = db.get_card("Ann");
      EXPECT_TRUE(card && *card);
      if (!card || !*card) return std::nullopt;
      change(**card, value);
      EXPECT_TRUE(db.upsert_card(**card));
      queue_card_issue_edits(db, **card);
      return std::nullopt;
    };
  };
  all.push_back({
      .name = "UpdateCardBody",
      .old_value = "\"Packing\"",
      .new_value = "\"Delivered\"",
      .held = {.args_prefix = {"issue", "edit", "11"}, .delay_ms = kHoldMs, .times = 1},
      .answers = card_answers,
      .setup = card_setup,
      .save = card_save(
          [](Card& card, const std::string& value) { card.shipment_status = value.substr(1, value.size() - 2); }),
      .written = [](const test::GhCall& call) { return body_written_to(call, "11"); },
  });
  all.push_back({
      .name = "UpdateCardTitle",
      .old_value = "Ann Older",
      .new_value = "Ann Newer",
      .held = {.args_prefix = kTitleEdit, .delay_ms = kHoldMs, .times = 1},
      .answers = card_answers,
      .setup = card_setup,
      .save = card_save([](Card& card, const std::string& value) { card.recipient_name = value; }),
      .written = [](const test::GhCall& call) -> std::optional<std::string> {
        if (!std::ranges::equal(call.args | std::views::take(kTitleEdit.size()), kTitleEdit)) return std::nullopt;
        const std::string title = test::input_field(call, "title");
        return title.empty() ? std::nullopt : std::optional(title);
      },
  });
  all.push_back({
      .name = "UpdateUnitState",
      .old_value = "\"Packing\"",
      .new_value = "\"Delivered\"",
      .held = {.args_prefix = {"issue", "edit", "42"}, .delay_ms = kHoldMs, .times = 1},
      .answers =
          [](test::FakeGh& gh) {
            gh.ok({"issue", "edit", "42"}, "");
          },
      .setup =
          [](SqliteRepository& db) {
            ASSERT_TRUE(db.upsert_product({.product_id = "P", .name = "Lens"}));
            ASSERT_TRUE(db.upsert_serial_instance(
                {.serial_id = "S", .product_id = "P", .state = "Available", .github_issue_number = 42}));
          },
      .save = [](SqliteRepository& db, const std::string& value) -> std::optional<std::int64_t> {
        EXPECT_TRUE(change_unit_state(db, "P", "S", value.substr(1, value.size() - 2), false).stored);
        return std::nullopt;
      },
      .written = [](const test::GhCall& call) { return body_written_to(call, "42"); },
  });
  all.push_back({
      .name = "UpdateProductBody",
      .old_value = "https://img.example/old.png",
      .new_value = "https://img.example/new.png",
      .held = {.args_prefix = {"issue", "edit", "70"}, .delay_ms = kHoldMs, .times = 1},
      .answers =
          [](test::FakeGh& gh) {
            gh.ok({"issue", "edit", "70"}, "");
          },
      .setup =
          [](SqliteRepository& db) {
            ASSERT_TRUE(db.upsert_product({.product_id = "P2", .name = "Case", .github_issue_number = 70}));
          },
      .save = [](SqliteRepository& db, const std::string& value) -> std::optional<std::int64_t> {
        store_product_image_url(db, "P2", value);
        return std::nullopt;
      },
      .written = [](const test::GhCall& call) { return body_written_to(call, "70"); },
  });
  return all;
}

// True when the fake answers `call` by `rule`.
bool answers_by(const test::GhCall& call, const test::GhRule& rule) {
  if (call.args.size() < rule.args_prefix.size() ||
      !std::equal(rule.args_prefix.begin(), rule.args_prefix.end(), call.args.begin())) {
    return false;
  }
  return std::ranges::all_of(rule.contains, [&](const std::string& arg) { return test::has_arg(call, arg); });
}

bool has_ended(long pid) { return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH; }

// For each kind, the older value was saved while GitHub was down and its
// retry now goes out, slowly: either the retry of this very edit (`behind`
// false) or of another edit listed before it (`behind` true). The newer
// value is saved meanwhile, and tried at once where the kind has a first
// try. GitHub ends with the newer value; nothing older is sent after the
// save, and the newer write starts only once every older write has ended.
TEST(FlusherRace, ASaveDuringAFlusherRetryLeavesGitHubWithTheNewerValue) {
  for (const Kind& kind : kinds()) {
    for (const bool behind : {false, true}) {
      SCOPED_TRACE(std::string(kind.name) + (behind ? ", listed behind another retry" : ", its own retry"));
      test::TempEnv env;
      test::FakeGh gh(env);
      const auto file = env.root() / "merrowin.db";
      auto opened = SqliteRepository::open(file);
      ASSERT_TRUE(opened);
      SqliteRepository& db = **opened;
      const github::GhIssuesClient issues("gh");

      // Card 99's title edit, the retry listed first.
      const std::vector<std::string> other_edit = {"api", "repos/Harbrook/lumet-dispatch/issues/99", "--method",
                                                   "PATCH"};
      const test::GhRule held =
          behind ? test::GhRule{.args_prefix = other_edit, .delay_ms = kHoldMs, .times = 1} : kind.held;
      gh.on(held);
      if (behind) gh.ok(other_edit, "{}");
      kind.answers(gh);
      kind.setup(db);
      (void)kind.save(db, kind.old_value);
      // GitHub was down: every try so far failed, the last one long ago.
      test::raw_exec(file, "UPDATE pending_edits SET retry_count = 1, last_attempted_at = '0'");
      if (behind) {
        ASSERT_TRUE(db.enqueue_pending_edit("card", "Other", "UpdateCardTitle",
                                            payload_of(UpdateCardTitle{.issue_number = 99, .title = "Other"})));
        test::raw_exec(file, "UPDATE pending_edits SET created_at = '2000-01-01T00:00:00Z' WHERE entity_id = 'Other'");
      }

      std::atomic<bool> pass_done = false;
      std::thread pass([&] {
        flush_pending_edits(db, issues);
        pass_done = true;
      });
      // The slow write has started.
      const auto until = std::chrono::steady_clock::now() + 20s;
      const auto slow_write = [&] {
        for (const test::GhCall& call : gh.calls()) {
          if (answers_by(call, held)) return true;
        }
        return false;
      };
      while (!slow_write()) {
        ASSERT_LT(std::chrono::steady_clock::now(), until) << "the retry never started";
        std::this_thread::sleep_for(5ms);
      }
      const std::size_t calls_before_save = gh.calls().size();
      const std::optional<std::int64_t> first_try = kind.save(db, kind.new_value);
      std::atomic<bool> try_done = !first_try;
      std::thread tried([&] {
        if (first_try) (void)try_queued_edit(db, issues, *first_try);
        try_done = true;
      });
      // The moment the newer value starts out, every older write has ended.
      bool newer_seen = false;
      while (!newer_seen && !(pass_done && try_done)) {
        const std::vector<test::GhCall> calls = gh.calls();
        for (std::size_t i = 0; i < calls.size() && !newer_seen; ++i) {
          const auto value = kind.written(calls[i]);
          if (!value || value->find(kind.new_value) == std::string::npos) continue;
          newer_seen = true;
          for (std::size_t k = 0; k < i; ++k) {
            if (!kind.written(calls[k])) continue;
            EXPECT_TRUE(has_ended(calls[k].pid)) << "an older write still runs";
          }
        }
        std::this_thread::sleep_for(2ms);
      }
      pass.join();
      tried.join();
      // The next pass sends what the first try did not.
      flush_pending_edits(db, issues);

      EXPECT_TRUE(db.list_pending_edits()->empty());
      std::optional<std::string> last;
      const std::vector<test::GhCall> calls = gh.calls();
      for (std::size_t i = 0; i < calls.size(); ++i) {
        const auto value = kind.written(calls[i]);
        if (!value) continue;
        if (i >= calls_before_save) {
          EXPECT_EQ(value->find(kind.old_value), std::string::npos) << "an older value went out after the save";
        }
        last = value;
      }
      ASSERT_TRUE(last) << "nothing reached GitHub";
      EXPECT_NE(last->find(kind.new_value), std::string::npos) << *last;
    }
  }
}

}  // namespace
}  // namespace mw::actions
