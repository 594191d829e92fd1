/*
 * Checks the product image cache end to end: how bytes and URLs choose a file name, when a stored
 * file counts as a hit, and how a download through the web server or gh ends up on disk. The
 * ImageCache fixture builds on StepsTest, whose server, gh stub and database the tests share with
 * the code under test. A test that serves an image registers its route, starts the server, then
 * builds URLs from base_url(). Request and gh call counts are part of the evidence, because they
 * show that a hit or a refusal came before any transfer.
 */
#include <gmock/gmock.h>

#include "app/remote/product_image_cache.h"
#include "integrations/github/base64.h"
#include "tests/app/sync/steps_fixture.h"

namespace mw::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

const std::string kPng = std::string("\x89PNG\r\n\x1a\n", 8) + "png-data";
// A hex escape takes in every hex digit that follows it, so \xE0 ends correctly here just because
// 'j' is not one.
const std::string kJpeg = "\xFF\xD8\xFF\xE0jpeg-data";

struct ImageCache : StepsTest {
  fs::path dir() { return *image_cache_dir(); }
  fs::path file(const std::string& name) { return dir() / name; }
  void put(const std::string& name, const std::string& bytes) { write_text(file(name), bytes); }
};

TEST(ImageSniffing, NamesTheTypeFromTheFirstBytes) {
  // The length is given because the string holds NUL bytes; without it the text would end after
  // "RIFF". 4 + 4 + 4 bytes make exactly 12.
  const std::string webp12 = std::string("RIFF\0\0\0\0WEBP", 12);
  // Twelve header bytes alone still answer jpg, and a thirteenth makes it webp. Unknown, empty and
  // cut-off input, such as three bytes of the PNG signature, also falls back to jpg.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {kPng, "png"},          {kJpeg, "jpg"}, {"GIF89a....", "jpg"}, {webp12, "jpg"},
      {webp12 + "V", "webp"}, {"", "jpg"},    {"\x89PN", "jpg"},
  };
  for (const auto& [bytes, want] : cases) EXPECT_EQ(sniff_image_extension(bytes), want) << bytes;
}

TEST_F(ImageCache, LivesBesideTheDatabaseAndNamesFilesByTheUrlsOwnExtension) {
  EXPECT_EQ(dir(), database_path()->parent_path() / "product-images");
  // The extension match is case-sensitive, so .PNG falls back to jpg, and the query is dropped
  // first, so ".gif" in "size=2.gif" plays no part. A .jpeg ending is kept as it is, which means
  // one type can have two file names.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"https://x/photo.png", "p.png"}, {"https://x/photo.PNG", "p.jpg"}, {"https://x/a.webp?size=2.gif", "p.webp"},
      {"https://x/a.jpeg", "p.jpeg"},   {"https://x/noext", "p.jpg"},     {"https://x/a.bmp", "p.jpg"},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(cache_path_for_url("p", url), file(name)) << url;
}

TEST_F(ImageCache, RefusesAProductIdThatIsNotOneFileNameComponent) {
  server().routes().Get("/img",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content(kPng, "image/png"); });
  start_server();
  // The backslash and colon are refused as well as the slash, and so is an empty id. All four
  // entry points must refuse, since each takes an id from its caller.
  for (const std::string id : {"../x", "..", "a/b", "a\\b", "c:d", ""}) {
    EXPECT_FALSE(cache_path_for_url(id, "https://x/a.png")) << id;
    EXPECT_FALSE(cached_image_path(id, "https://x/a.png")) << id;
    EXPECT_FALSE(write_image_cache(id, kPng)) << id;
    EXPECT_FALSE(fetch_product_image(server().base_url() + "/img", id)) << id;
  }
  EXPECT_TRUE(server().requests().empty());
  // "../x" joined to the image folder would resolve to x.png in the folder above it.
  EXPECT_FALSE(fs::exists(env.config_home() / "Merrowin" / "x.png"));
  // The folder may be missing or empty. Existence is tested first because is_empty throws on a
  // missing path.
  EXPECT_FALSE(fs::exists(dir()) && !fs::is_empty(dir()));
}

TEST_F(ImageCache, RejectsAPlainHttpUrlWithoutFetching) {
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fetch_product_image("http://example.invalid/a.png", "p"));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("[product-image] Rejecting non-https image URL for p: http://example.invalid/a.png"));
  // The URL is refused before the cache folder is created, unlike a download that starts and then
  // fails.
  EXPECT_FALSE(fs::exists(dir()));
}

TEST_F(ImageCache, DownloadsNamesTheFileByItsBytesAndRemovesStaleVariants) {
  server().routes().Get("/photo.PNG",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content(kPng, "image/png"); });
  start_server();
  put("p.jpg", "");        // empty: no cache hit
  put("p.gif", "GIF89a");  // not a fallback type: no cache hit either
  put("other.jpg", kJpeg);
  // The upper-case ending makes p.jpg the name expected from the URL, while the bytes are PNG.
  // That mismatch is what separates naming by URL from naming by content.
  const std::string url = server().base_url() + "/photo.PNG";

  auto path = fetch_product_image(url, "p");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, file("p.png"));
  EXPECT_EQ(read_text(*path), kPng);
  EXPECT_FALSE(fs::exists(file("p.jpg")));
  EXPECT_FALSE(fs::exists(file("p.gif")));
  EXPECT_TRUE(fs::exists(file("other.jpg")));

  // The URL's own name is p.jpg, which is gone; the fallback finds p.png.
  EXPECT_EQ(cached_image_path("p", url), file("p.png"));
  EXPECT_EQ(fetch_product_image(url, "p"), file("p.png"));
  // Two fetches made one request, so the second was answered from p.png.
  EXPECT_EQ(requests(1).size(), 1u);
}

TEST_F(ImageCache, AFailedDownloadLeavesNothing) {
  server().routes().Get("/gone.png", [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  start_server();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(fetch_product_image(server().base_url() + "/gone.png", "p"));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("[product-image] Download failed for p: status code 404"));
  // is_empty throws if the folder is missing, so this also requires that a failed download has
  // already created it.
  EXPECT_TRUE(fs::is_empty(dir()));
}

TEST_F(ImageCache, ReadsImagesOfTheOwnRepositoryThroughGhWithEncodedComponents) {
  const std::string b64 = github::base64_encode(kPng);
  // The line break falls after five characters, inside a four-character base64 group, so the
  // decoder has to drop line breaks before it groups.
  const std::string wrapped = b64.substr(0, 5) + "\n" + b64.substr(5) + "\n";
  gh.ok({"api"}, nlohmann::json{{"content", wrapped}}.dump());
  const std::string url =
      "https://raw.githubusercontent.com/Harbrook/lumet-dispatch/product-images/images/a%20b%3Fc.jpg?token=1";

  auto path = fetch_product_image(url, "p");
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, file("p.png"));
  EXPECT_EQ(read_text(*path), kPng);
  const auto calls = gh.calls();
  ASSERT_EQ(calls.size(), 2u);  // the --version probe, then the read
  // The path stays percent-encoded: a decoded %3F would be a '?' and start the query too early.
  // The branch moves into ref and the token is dropped.
  EXPECT_EQ(calls[1].args,
            (std::vector<std::string>{
                "api", "/repos/Harbrook/lumet-dispatch/contents/images/a%20b%3Fc.jpg?ref=product-images"}));
}

TEST_F(ImageCache, NeverReadsOtherRepositoriesOrOddPathsThroughGh) {
  // These cover another owner, a branch without a file path, plain and encoded "..", an encoded
  // slash that would add a path component, and the right host name placed in another host's path.
  for (const std::string url : {
           "https://raw.githubusercontent.com/someone/else/main/a.png",
           "https://raw.githubusercontent.com/Harbrook/lumet-dispatch/main",
           "https://raw.githubusercontent.com/Harbrook/lumet-dispatch/main/../../user/repos",
           "https://raw.githubusercontent.com/Harbrook/lumet-dispatch/main/a/%2E%2E/b.png",
           "https://raw.githubusercontent.com/Harbrook/lumet-dispatch/main/a%2Fb.png",
           "https://example.com/raw.githubusercontent.com/Harbrook/lumet-dispatch/main/a.png",
       }) {
    EXPECT_FALSE(download_via_gh_api(url)) << url;
  }
  // Not even the --version probe ran, so the URL is judged before gh is looked for.
  EXPECT_TRUE(gh.calls().empty());
}

TEST_F(ImageCache, GhAnswersWithoutUsableContentGiveNothing) {
  const std::string url = "https://raw.githubusercontent.com/Harbrook/lumet-dispatch/b/a.png";
  // Each rule serves one call, so the four calls below meet the four answers in turn: broken JSON,
  // no content field, content that is not base64, and a failing exit.
  gh.on({.args_prefix = {"api"}, .stdout_text = "not json", .times = 1});
  gh.on({.args_prefix = {"api"}, .stdout_text = R"({"sha":"x"})", .times = 1});
  gh.on({.args_prefix = {"api"}, .stdout_text = R"({"content":"@@@"})", .times = 1});
  gh.on({.args_prefix = {"api"}, .stderr_text = "HTTP 404", .exit_code = 1, .times = 1});
  testing::internal::CaptureStderr();
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(download_via_gh_api(url));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_THAT(log, HasSubstr("[product-image] gh api json parse error: "));
  EXPECT_THAT(log, HasSubstr("[product-image] gh api response missing 'content' field"));
  EXPECT_THAT(log, HasSubstr("[product-image] base64 decode error: "));
  EXPECT_THAT(log, HasSubstr("[product-image] gh api failed: HTTP 404"));
}

TEST_F(ImageCache, PrefetchCountsDownloadsAndFilesAlreadyThereEvenEmpty) {
  server().routes().Get("/b.jpg",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content(kJpeg, "image/jpeg"); });
  start_server();
  ASSERT_TRUE(db->upsert_product({.product_id = "a", .name = "A", .image_url = server().base_url() + "/a.png"}));
  ASSERT_TRUE(db->upsert_product({.product_id = "b", .name = "B", .image_url = server().base_url() + "/b.jpg"}));
  ASSERT_TRUE(db->upsert_product({.product_id = "c", .name = "C", .image_url = ""}));
  ASSERT_TRUE(db->upsert_product({.product_id = "d", .name = "D"}));
  // No route serves /a.png, so this empty file is what lets product a count as present.
  put("a.png", "");

  // The lookup treats the empty file as a miss although prefetch counts it as cached: the two use
  // different tests for presence.
  EXPECT_FALSE(cached_image_path("a", server().base_url() + "/a.png"));
  testing::internal::CaptureStderr();
  prefetch_product_images(*db);
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              HasSubstr("[product-image] prefetch complete: 1 downloaded, 1 already cached"));
  EXPECT_EQ(read_text(file("b.jpg")), kJpeg);
  // The single request is for b; a was not asked for again, and c and d have no URL to ask for.
  EXPECT_EQ(requests(1).size(), 1u);
}

TEST_F(ImageCache, PrefetchSkipsAProductIdTooLongForAFileName) {
  server().routes().Get("/b.jpg",
                        [](const httplib::Request&, httplib::Response& res) { res.set_content(kJpeg, "image/jpeg"); });
  start_server();
  // With its extension the name is 304 bytes long, above the 255-byte limit of common file
  // systems.
  const std::string long_id(300, 'x');
  fs::create_directories(dir());  // else the missing folder is all the file system reports
  ASSERT_TRUE(db->upsert_product({.product_id = long_id, .name = "A", .image_url = server().base_url() + "/a.jpg"}));
  ASSERT_TRUE(db->upsert_product({.product_id = "b", .name = "B", .image_url = server().base_url() + "/b.jpg"}));
  testing::internal::CaptureStderr();
  prefetch_product_images(*db);
  const std::string log = testing::internal::GetCapturedStderr();
  // The reason after the colon comes from the system and is left open. The skipped product enters
  // neither count, and b is still downloaded.
  EXPECT_THAT(log, HasSubstr("[product-image] prefetch: skipping " + long_id + ": "));
  EXPECT_THAT(log, HasSubstr("[product-image] prefetch complete: 1 downloaded, 0 already cached"));
  EXPECT_EQ(read_text(file("b.jpg")), kJpeg);
}

TEST_F(ImageCache, PrefetchWithoutImagesSaysNothing) {
  ASSERT_TRUE(db->upsert_product({.product_id = "d", .name = "D"}));
  testing::internal::CaptureStderr();
  prefetch_product_images(*db);
  // With no image URL in the database even the summary line is left out.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace mw::test
