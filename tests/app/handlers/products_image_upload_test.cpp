/*
 * Runs the worker that takes a picked picture for a product: it caches a copy, shows it in the
 * detail, uploads it through gh and records its address. A test sets the fake gh's replies first,
 * then starts the worker, mostly on a thread of its own while the test's thread serves the window.
 * The toast, the cache, the gh calls and the store then tell how far it got. The issue's body
 * changes only later, when the pending edits are flushed.
 */
#include "app/handlers/image_upload.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QTest>

#include <fstream>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/dashboard/product_images.h"
#include "app/handlers/add_product_handlers.h"
#include "app/remote/product_image_cache.h"
#include "app/window/main_window.h"
#include "platform/thread.h"
#include "tests/app/handlers/product_fixture.h"
#include "tests/app/window_test_app.h"
#include "tests/service/db_test_support.h"
#include "tests/support/fake_gh_harness.h"

namespace mw {
namespace {

// kRef asks for the branch and kRead for the file already on it; kPut is the path of kRead without
// its query, for the upload.
const std::string kRef = "repos/Harbrook/lumet-dispatch/git/ref/heads/product-images";
const std::string kRead = "repos/Harbrook/lumet-dispatch/contents/images/P.jpg?ref=product-images";
const std::string kPut = "repos/Harbrook/lumet-dispatch/contents/images/P.jpg";

class ImageUpload : public test::ProductHandlerTest {
 protected:
  void SetUp() override {
    ProductHandlerTest::SetUp();
    if (HasFatalFailure()) return;
    window->on_refresh_products([this] { ++refreshes; });
    picture = QImage(3, 3, QImage::Format_ARGB32);
    picture.fill(Qt::blue);
    picked = env.root() / "pick me.png";
    ASSERT_TRUE(picture.save(QString::fromStdString(picked.string()), "PNG"));
  }

  // Runs the worker for the picked file on its own thread, as the file
  // dialog's answer does, and waits for the toast.
  void upload(std::optional<WorkerContext> with, const std::string& toast) {
    // The thread reaches picked and session through this, so the fixture must outlive it; the
    // window goes in as a weak handle and the context as the thread's own copy.
    spawn_detached("set-image", [this, weak = window->as_weak(), with = std::move(with)] {
      set_image_worker("P", picked, weak, with, show_products_on_board(session));
    });
    // qWaitFor keeps the event loop running, so changes posted to the window get handled. On a
    // timeout ASSERT_TRUE leaves only this function, and the caller goes on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window->get_toast_message() == toast; }, 10000));
  }

  // The calls that reach GitHub (finding gh asks for its version first).
  std::vector<test::GhCall> github_calls() const {
    std::vector<test::GhCall> calls = gh.calls();
    std::erase_if(calls, [](const test::GhCall& call) { return call.args == std::vector<std::string>{"--version"}; });
    return calls;
  }

  test::FakeGh gh{env};
  QImage picture;
  std::filesystem::path picked;
  int refreshes = 0;
};

TEST_F(ImageUpload, APickedPngIsCachedShownUploadedOverTheOldFileAndRecorded) {
  ASSERT_TRUE(repo->upsert_product(Product{.product_id = "P",
                                           .name = "Headset",
                                           .shopify_product_url = "https://shop.example/p/1",
                                           .github_issue_number = 70}));
  // An older copy under another extension: it must go once P.png is written, or the product would
  // have two cached pictures.
  const std::filesystem::path stale = *image_cache_dir() / "P.jpg";
  std::filesystem::create_directories(stale.parent_path());
  std::ofstream(stale) << "old";
  gh.ok({"api", kRef}, R"({"ref": "refs/heads/product-images"})");
  gh.ok({"api", kRead}, R"({"sha": "old1"})");
  gh.ok({"api", "--method", "PUT", kPut}, R"({"content": {"sha": "new1"}})");
  // Fails once; then the reply below answers the same prefix, so the two flushes meet a failure
  // and a success.
  gh.on({.args_prefix = {"issue", "edit", "70"}, .stderr_text = "HTTP 502: Bad Gateway", .exit_code = 1, .times = 1});
  gh.ok({"issue", "edit", "70"}, "");
  window->set_detail_product_id("OTHER");

  upload(context, std::string(kImageUploaded));
  EXPECT_FALSE(window->get_toast_is_warning());
  EXPECT_TRUE(window->get_detail_has_image());  // whichever product the detail shows
  EXPECT_EQ(window->get_detail_image().pixel(1, 1), picture.pixel(1, 1));
  EXPECT_TRUE(std::filesystem::exists(*image_cache_dir() / "P.png"));
  EXPECT_FALSE(std::filesystem::exists(stale));
  EXPECT_EQ(refreshes, 1);
  ASSERT_EQ(window->get_product_tiles().rows().size(), 1u);

  const std::string url = "https://raw.githubusercontent.com/Harbrook/lumet-dispatch/product-images/images/P.jpg";
  EXPECT_EQ(rows("SELECT image_url FROM products"), (test::Rows{{url}}));
  auto calls = github_calls();
  // Branch, old file, upload. The PUT carries old1, the sha just read, because GitHub replaces an
  // existing file only when given its current sha.
  ASSERT_EQ(calls.size(), 3u);
  ASSERT_EQ(calls[2].files.size(), 1u);
  EXPECT_NE(calls[2].files.begin()->second.find(R"("sha":"old1")"), std::string::npos);

  // The issue's body goes out from the queue: a failed edit waits out its
  // back-off there and is applied by a later pass.
  EXPECT_EQ(rows("SELECT entity_type, entity_id, edit_type FROM pending_edits"),
            (test::Rows{{"product", "P", "UpdateProductBody"}}));
  const github::GhIssuesClient issues("gh");
  actions::flush_pending_edits(*repo, issues);
  EXPECT_EQ(rows("SELECT retry_count FROM pending_edits"), (test::Rows{{"1"}}));
  // Setting the last attempt back to 0 ends the back-off at once, so the second pass need not wait
  // for it.
  exec("UPDATE pending_edits SET last_attempted_at = '0'");
  actions::flush_pending_edits(*repo, issues);
  EXPECT_EQ(rows("SELECT COUNT(*) FROM pending_edits"), (test::Rows{{"0"}}));
  calls = github_calls();
  ASSERT_EQ(calls.size(), 5u);
  // Calls 3 and 4 are the failed edit and its retry; both send the same body with the new address.
  for (const std::size_t edit : {3u, 4u}) {
    ASSERT_EQ(calls[edit].files.size(), 1u);
    EXPECT_EQ(calls[edit].files.begin()->second, "```json\n{\n  \"image_url\": \"" + url +
                                                     "\",\n  \"product_id\": \"P\",\n  \"schema_version\": 1,\n"
                                                     "  \"shopify_product_url\": \"https://shop.example/p/1\"\n}\n```");
  }
}

TEST_F(ImageUpload, AFailedUploadWarnsAndLeavesTheProductAlone) {
  add_product("P", "Headset");
  gh.ok({"api", kRef}, R"({"ref": "refs/heads/product-images"})");
  // A 404 here means no picture yet and does not stop the worker: the upload is still tried, and
  // the PUT's 500 is what fails it.
  gh.fail({"api", kRead}, "HTTP 404: Not Found");
  gh.fail({"api", "--method", "PUT"}, "HTTP 500");

  upload(context, std::string(kImageUploadFailed));
  EXPECT_TRUE(window->get_toast_is_warning());
  EXPECT_TRUE(window->get_detail_has_image());  // the local copy shows all the same
  EXPECT_EQ(rows("SELECT IFNULL(image_url,'NULL') FROM products"), (test::Rows{{"NULL"}}));
  const auto calls = github_calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[2].files.begin()->second.find("\"sha\""), std::string::npos);  // a first upload names no file
  EXPECT_EQ(refreshes, 0);
}

TEST_F(ImageUpload, WithoutAConfigurationOnlyTheLocalCopyIsShown) {
  // Without a context the worker goes no further than the local copy, so the uploading toast is
  // the one to wait for.
  upload(std::nullopt, std::string(kImageUploading));
  EXPECT_TRUE(window->get_detail_has_image());
  QTest::qWait(100);
  EXPECT_TRUE(gh.calls().empty());
}

TEST_F(ImageUpload, AnUnreadableFileChangesNothing) {
  testing::internal::CaptureStderr();
  // Called on the test's own thread, as no toast comes to wait for; the short wait below lets
  // anything posted to the window arrive before the checks.
  set_image_worker("P", env.root() / "gone.png", window->as_weak(), context, show_products_on_board(session));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Failed to read image file"), std::string::npos);
  QTest::qWait(50);
  EXPECT_EQ(window->get_toast_message(), "");
  EXPECT_FALSE(window->get_detail_has_image());
  EXPECT_TRUE(gh.calls().empty());
}

}  // namespace
}  // namespace mw
