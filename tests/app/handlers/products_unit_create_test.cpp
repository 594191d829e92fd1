/*
 * Checks how a unit gets its serial number and what happens when one is added to a product. The
 * serial rule is tested alone on names and existing serials; the handler then runs against a test
 * database, a window and a fake gh. Storing the unit and redrawing the detail are done when the
 * handler returns, so those checks follow the call directly. The GitHub issue is the work of a
 * worker, so its results are waited for.
 */
#include "app/handlers/unit_creation.h"

#include <gtest/gtest.h>
#include <QTest>

#include <utility>

#include "app/window/main_window.h"
#include "platform/field_bounds.h"
#include "tests/app/handlers/product_fixture.h"
#include "tests/app/stderr_log.h"
#include "tests/app/window_test_app.h"
#include "tests/service/db_test_support.h"
#include "tests/support/fake_gh_harness.h"

namespace mw {
namespace {

SerialInstance unit(std::string serial) { return SerialInstance{.serial_id = std::move(serial), .product_id = "P"}; }

TEST(MadeUpSerial, FollowsTheLargestNumericSuffixUnderTheNamesLetters) {
  struct Case {
    std::string name;
    std::vector<SerialInstance> units;
    std::string expected;
  };
  // The prefix is the name's first three letters, digits skipped, or UNT when it has none; 3D has
  // one letter and gives D. The number is one above the largest suffix whatever letters precede
  // it, so X-7 leads to HEA-008, and serials without a number add nothing. Three digits are a
  // minimum: 999 is followed by 1000, and 4294967295 goes on past 32 bits without wrapping.
  const std::vector<Case> cases = {
      {"Quest Pro 3", {unit("QUE-001"), unit("QUE-009")}, "QUE-010"},
      {"3D", {unit("ABC")}, "D-001"},
      {"123", {}, "UNT-001"},
      {"Headset", {unit("X-7"), unit("ABC"), unit("Y-")}, "HEA-008"},
      {"Headset", {unit("HEA-041")}, "HEA-042"},
      {"Headset", {unit("OLD-999")}, "HEA-1000"},
      {"été ok", {}, "ÉTÉ-001"},  // letters of any script, upper-cased
      {"Headset", {unit("H-4294967295")}, "HEA-4294967296"},
  };
  for (const Case& c : cases) EXPECT_EQ(made_up_serial(c.name, c.units), c.expected) << c.name;
}

class UnitCreation : public test::ProductHandlerTest {
 protected:
  void SetUp() override {
    ProductHandlerTest::SetUp();
    if (HasFatalFailure()) return;
  }

  std::vector<std::string> detail_serials() const {
    std::vector<std::string> serials;
    for (const DetailUnit& row : window->get_detail_units().rows()) serials.push_back(row.serial_id);
    return serials;
  }

  test::FakeGh gh{env};
};

TEST_F(UnitCreation, StoresTheTrimmedOrMadeUpSerialAndLinksItsIssueUnderTheProducts) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "P", .name = "Headset", .github_issue_number = 70}));
  gh.ok(test::kIssueCreate, test::created_issue(77));
  // Linking takes an issue's id rather than its number, so 77 is looked up first and answered with
  // 7700.
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/77"}, "7700\n");
  // Both units get #77 here, so the second link finds the first one's mark
  // and reads the parent's sub-issues before it posts.
  gh.on({.args_prefix = {"api", "repos/Harbrook/lumet-dispatch/issues/70/sub_issues"},
         .stdout_text = "[]\n",
         .contains = {"--paginate"}});
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/70/sub_issues"}, "{}\n");
  // Set by hand, so that the false read after the call shows the handler cleared it.
  window->set_detail_creating_unit(true);
  auto create = make_on_product_create_unit_with_serial(session);

  create("P", "  HEA-005 ");
  EXPECT_EQ(detail_serials(), std::vector<std::string>{"HEA-005"});
  EXPECT_FALSE(window->get_detail_creating_unit());
  // A blank text counts as no serial. HEA-005 is the largest so far, so the made-up one is
  // HEA-006.
  create("P", "   ");
  EXPECT_EQ(detail_serials(), (std::vector<std::string>{"HEA-005", "HEA-006"}));
  EXPECT_EQ(rows("SELECT state, IFNULL(assigned_card_id,'NULL') FROM serial_instances WHERE serial_id='HEA-006'"),
            (test::Rows{{"Available", "NULL"}}));

  ASSERT_TRUE(QTest::qWaitFor([&] {
    return rows("SELECT COUNT(*) FROM serial_instances WHERE github_issue_number = 77") == test::Rows{{"2"}};
  }));
  const auto calls = gh.calls();
  // Found by title and not by position, because two issues are created and only this one belongs
  // to the made-up serial.
  const auto title = std::ranges::find_if(
      calls, [](const test::GhCall& call) { return test::input_field(call, "title") == "Headset (HEA-006)"; });
  ASSERT_NE(title, calls.end());
  EXPECT_EQ(test::input_field(*title, "body"),
            "```json\n{\n  \"assigned_card_id\": null,\n  \"product_id\": \"P\",\n  \"schema_version\": 1,\n"
            "  \"serial_id\": \"HEA-006\",\n  \"state\": \"Available\"\n}\n```");
}

TEST_F(UnitCreation, AMissingProductStoresNothingAndOneWithoutAnIssueOnlySkipsTheIssue) {
  auto create = make_on_product_create_unit_with_serial(session);
  window->set_detail_creating_unit(true);
  testing::internal::CaptureStderr();
  create("NOPE", "X-1");
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Product not found: NOPE"), std::string::npos);
  EXPECT_FALSE(window->get_detail_creating_unit());  // "+" works again
  EXPECT_EQ(rows("SELECT COUNT(*) FROM serial_instances"), (test::Rows{{"0"}}));
  // Without a configuration too.
  window->set_detail_creating_unit(true);
  // The context is taken out for this one call and put back, so the cases below run configured
  // again.
  const std::optional<WorkerContext> configured = std::exchange(context, std::nullopt);
  create("NOPE", "X-1");
  EXPECT_FALSE(window->get_detail_creating_unit());
  context = configured;

  // A serial with a control character is refused before anything is stored.
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "Q", .name = "Quest"}));
  for (const std::string serial : {"Q-1\nQ-2", "Q-1\x7f"}) {
    window->set_detail_creating_unit(true);
    create("Q", serial);
    EXPECT_FALSE(window->get_detail_creating_unit());
  }
  // The explicit length of 7 keeps the zero byte and the text after it; without it the string
  // would end at Q-1 and hold no control character.
  create("Q", std::string("Q-1\0Q-2", 7));
  // So is one past its bound, the unit's id in its issue's body, with a warning.
  create("Q", std::string(bounds::kTextBytes + 1, 's'));
  EXPECT_TRUE(window->get_toast_visible());
  EXPECT_EQ(window->get_toast_message(), "Serial number is too long (at most 4096 bytes)");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM serial_instances"), (test::Rows{{"0"}}));

  // A product without an issue: the unit is stored and shown, its worker
  // only logs that it skips the sub-issue.
  add_product("P", "Headset");
  // Opened before the call, so that the worker's line cannot be missed.
  const test::StderrLog log(env.root() / "stderr.txt");
  create("P", "HEA-001");
  EXPECT_EQ(detail_serials(), std::vector<std::string>{"HEA-001"});
  EXPECT_TRUE(log.wait_for("[unit-create] Product P has no GH issue number, skipping subissue"));
  EXPECT_TRUE(gh.calls().empty());
}

}  // namespace
}  // namespace mw
