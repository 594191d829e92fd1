#include "app/handlers/add_product_handlers.h"

#include <gtest/gtest.h>
#include <QTest>

#include "app/window/main_window.h"
#include "platform/field_bounds.h"
#include "tests/app/handlers/product_fixture.h"
#include "tests/app/window_test_app.h"
#include "tests/service/db_test_support.h"
#include "tests/support/fake_gh_harness.h"

namespace mw {
namespace {

class AddProductForm : public test::ProductHandlerTest {
 protected:
  void SetUp() override {
    ProductHandlerTest::SetUp();
    if (HasFatalFailure()) return;
    catalogue.push_back(CatalogueEntry{});
  }

  void fill(std::string name, std::string url) {
    window->set_add_product_visible(true);
    window->set_add_product_name(std::move(name));
    window->set_add_product_shopify_url(std::move(url));
  }

  test::FakeGh gh{env};
  LookupCatalogue& catalogue = session.board.lookup_catalogue;
};

TEST_F(AddProductForm, SubmitStoresTheProductThenItsIssueNumberAndClosesTheForm) {
  gh.ok(test::kIssueCreate, test::created_issue(31));
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/31"}, "3100\n");
  fill("  Lens  ", "   ");
  make_on_add_product_submit(session)();
  EXPECT_TRUE(catalogue.empty());
  // Stored at once, with the name as typed and no URL.
  const auto stored = rows("SELECT product_id, name, IFNULL(shopify_product_url,'NULL') FROM products");
  ASSERT_EQ(stored.size(), 1u);
  const std::string id = stored[0][0];
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(id[14], '4');
  EXPECT_EQ(stored[0][1], "  Lens  ");
  EXPECT_EQ(stored[0][2], "NULL");

  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->get_add_product_visible(); }));
  EXPECT_EQ(window->get_add_product_name(), "");
  EXPECT_EQ(window->get_add_product_shopify_url(), "");
  ASSERT_EQ(window->get_product_tiles().rows().size(), 1u);
  EXPECT_EQ(rows("SELECT github_issue_number FROM products"), (test::Rows{{"31"}}));

  auto calls = gh.calls();
  std::erase_if(calls, [](const test::GhCall& call) { return call.args == std::vector<std::string>{"--version"}; });
  ASSERT_EQ(calls.size(), 2u);
  ASSERT_TRUE(test::is_issue_create(calls[0]));
  ASSERT_EQ(calls[0].files.size(), 1u);
  EXPECT_EQ(nlohmann::json::parse(calls[0].files.begin()->second),
            (nlohmann::json{{"title", "  Lens  "},
                            {"labels", {"mw-product"}},
                            {"body", "```json\n{\n  \"image_url\": null,\n  \"product_id\": \"" + id +
                                         "\",\n  \"schema_version\": 1,\n  \"shopify_product_url\": null\n}\n```"}}));
}

TEST_F(AddProductForm, ARefusedIssueKeepsTheFormOpenWithTheErrorLine) {
  gh.fail(test::kIssueCreate, "gh: Validation Failed (HTTP 422)");
  fill("Lens", " https://shop.example/products/9 ");
  make_on_add_product_submit(session)();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->get_add_product_validation_error().empty(); }));
  EXPECT_EQ(window->get_add_product_validation_error(), kProductIssueRefused);
  EXPECT_TRUE(window->get_add_product_visible());
  EXPECT_EQ(rows("SELECT shopify_product_url, IFNULL(github_issue_number,'NULL') FROM products"),
            (test::Rows{{"https://shop.example/products/9", "NULL"}}));

  // Typing in the URL field keeps the error; typing a name or reopening clears it.
  make_on_add_product_text_ignored()("x");
  EXPECT_EQ(window->get_add_product_validation_error(), kProductIssueRefused);
  make_on_add_product_name_changed(window->as_weak())("Lens 2");
  EXPECT_EQ(window->get_add_product_validation_error(), "");
  window->set_add_product_validation_error("old");
  make_on_product_add_clicked(window->as_weak())();
  EXPECT_EQ(window->get_add_product_validation_error(), "");
  EXPECT_EQ(window->get_add_product_name(), "Lens");

  make_on_add_product_discard(window->as_weak())();
  EXPECT_FALSE(window->get_add_product_visible());
  EXPECT_EQ(window->get_add_product_name(), "");
  EXPECT_EQ(window->get_add_product_shopify_url(), "");
}

// One save at a time, and a retry of a refused save only retries its issue:
// however the clicks fall, one product is stored and one issue made.
TEST_F(AddProductForm, ClicksDuringASaveAndRetriesMakeOneProductAndOneIssue) {
  const auto issue_creations = [&] {
    int count = 0;
    for (const test::GhCall& call : gh.calls()) count += test::is_issue_create(call);
    return count;
  };
  gh.on({.args_prefix = test::kIssueCreate,
         .stderr_text = "gh: Validation Failed (HTTP 422)",
         .exit_code = 1,
         .delay_ms = 200,
         .times = 1})
      .on({.args_prefix = test::kIssueCreate, .stdout_text = test::created_issue(31), .delay_ms = 200})
      .ok({"api", "repos/Harbrook/lumet-dispatch/issues/31"}, "3100\n");
  const auto submit = make_on_add_product_submit(session);
  fill("Lens", "https://admin.shopify.com/store/s/products/9");
  submit();
  submit();  // while the first save runs: nothing
  ASSERT_TRUE(QTest::qWaitFor([&] { return window->get_add_product_validation_error() == kProductIssueRefused; }));
  EXPECT_EQ(issue_creations(), 1);
  const test::Rows stored = rows("SELECT product_id, IFNULL(github_issue_number,'NULL') FROM products");
  ASSERT_EQ(stored.size(), 1u);

  submit();  // the retry: the same product, only its issue
  submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->get_add_product_visible(); }));
  EXPECT_EQ(issue_creations(), 2);
  EXPECT_EQ(rows("SELECT product_id, github_issue_number FROM products"), (test::Rows{{stored[0][0], "31"}}));

  // Once the issue exists, the same fields again make a new product.
  fill("Lens", "https://admin.shopify.com/store/s/products/9");
  submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->get_add_product_visible(); }));
  EXPECT_EQ(issue_creations(), 3);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM products"), (test::Rows{{"2"}}));
}

TEST_F(AddProductForm, ARetryWithOtherFieldsIsANewProduct) {
  gh.fail(test::kIssueCreate, "gh: Validation Failed (HTTP 422)");
  const auto submit = make_on_add_product_submit(session);
  fill("Lens", "");
  submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->get_add_product_validation_error().empty(); }));
  window->set_add_product_validation_error("");
  fill("Lens 2", "");
  submit();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->get_add_product_validation_error().empty(); }));
  EXPECT_EQ(rows("SELECT name FROM products ORDER BY name"), (test::Rows{{"Lens"}, {"Lens 2"}}));
}

TEST_F(AddProductForm, ABlankNameOrOneWithControlCharactersIsRefusedWithoutStoringOrCallingGitHub) {
  using namespace std::string_literals;
  for (const std::string& name : {" \t "s, "Lens\nLine"s, "Lens\0Cut"s}) {
    window->set_add_product_validation_error("");
    fill(name, "");
    make_on_add_product_submit(session)();
    EXPECT_EQ(window->get_add_product_validation_error(), kProductNameRequired) << name;
    EXPECT_TRUE(window->get_add_product_visible());
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM products"), (test::Rows{{"0"}}));
  QTest::qWait(50);
  EXPECT_TRUE(gh.calls().empty());
}

// The name becomes the product issue's title, which the products sync reads
// back and refuses past its bound: a 1 MiB name was once sent as a
// 1,048,381-byte title. Past the bound (name or URL) the form says so and
// nothing is stored, queued or sent; at the bound the product is made.
TEST_F(AddProductForm, ANameOrURLPastItsBoundIsRefusedInTheForm) {
  gh.ok(test::kIssueCreate, test::created_issue(31));
  gh.ok({"api", "repos/Harbrook/lumet-dispatch/issues/31"}, "3100\n");
  const std::string at_bound(bounds::kTextBytes, 'n');
  const struct {
    std::string name, url, error;
  } refused[] = {
      {std::string(1024 * 1024, 'n'), "", "Product name is too long (at most 4096 bytes)"},
      {at_bound + "n", "", "Product name is too long (at most 4096 bytes)"},
      {"Lens", "https://shop.example/" + std::string(bounds::kTextBytes, 'u'),
       "Shopify URL is too long (at most 4096 bytes)"},
  };
  for (const auto& r : refused) {
    fill(r.name, r.url);
    make_on_add_product_submit(session)();
    EXPECT_EQ(window->get_add_product_validation_error(), r.error);
    EXPECT_TRUE(window->get_add_product_visible());
    EXPECT_EQ(window->get_add_product_name(), r.name);  // kept for an edit
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM products"), (test::Rows{{"0"}}));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM pending_edits"), (test::Rows{{"0"}}));
  QTest::qWait(50);
  EXPECT_TRUE(gh.calls().empty());

  fill(at_bound, "");
  make_on_add_product_submit(session)();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window->get_add_product_visible(); }));
  EXPECT_EQ(rows("SELECT length(name), github_issue_number FROM products"), (test::Rows{{"4096", "31"}}));
}

// Without a configuration there is no store, so no queue to make the issue
// through: nothing is made, and the form says that the settings are missing,
// not that GitHub failed; a second click says the same, and a blank name is
// still refused for its name first.
TEST_F(AddProductForm, WithoutAConfigurationNoIssueIsMadeAndTheFormAsksForTheSettings) {
  gh.ok(test::kIssueCreate, test::created_issue(31)).ok({"api"}, "3100\n");
  context.reset();
  const auto submit = make_on_add_product_submit(session);
  fill("Lens", "https://admin.shopify.com/store/s/products/9");
  submit();
  EXPECT_EQ(window->get_add_product_validation_error(), kProductNeedsSettings);
  window->set_add_product_validation_error("");
  submit();
  EXPECT_EQ(window->get_add_product_validation_error(), kProductNeedsSettings);
  EXPECT_TRUE(window->get_add_product_visible());
  EXPECT_EQ(window->get_add_product_name(), "Lens");
  QTest::qWait(200);  // no worker runs that could still answer
  EXPECT_EQ(window->get_add_product_validation_error(), kProductNeedsSettings);
  fill(" ", "");
  submit();
  EXPECT_EQ(window->get_add_product_validation_error(), kProductNameRequired);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM products"), (test::Rows{{"0"}}));
  for (const test::GhCall& call : gh.calls()) EXPECT_FALSE(test::is_issue_create(call));
}

}  // namespace
}  // namespace mw
