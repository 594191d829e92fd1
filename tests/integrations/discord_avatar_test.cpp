/*
 * Checks where avatars are cached, which CDN URLs are built and how a download ends. A user id has
 * to be numeric to become a file name or part of a URL; otherwise the helpers give nullopt and the
 * fetch an error. The fetch tests add their routes, start the fixture's server, fetch, and then
 * look at the files on disk and the requests the server recorded.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "integrations/discord/avatar_fetcher.h"
#include "platform/temp_file.h"
#include "tests/integrations/http_test_fixture.h"
#include "tests/support/temp_env.h"

namespace mw::test {
namespace {

namespace fs = std::filesystem;
using ::testing::StartsWith;

TEST(DiscordAvatarPlaces, CacheFilesAreNamedByNumericUserIds) {
  const fs::path db = "/home/u/.config/Merrowin/merrowin.db";
  const fs::path dir = discord::avatar_cache_dir(db);
  // The cache folder lies beside the database file: its name is replaced by avatars.
  EXPECT_EQ(dir, fs::path("/home/u/.config/Merrowin/avatars"));
  EXPECT_EQ(discord::avatar_cache_path(dir, "42"), dir / "42.png");
  EXPECT_EQ(discord::avatar_cache_path(dir, "80351110224678912"), dir / "80351110224678912.png");
  // Ids that would climb out of the folder, add a path part or carry an extension, a space or
  // letters are refused rather than cleaned up.
  for (const char* id : {"", "..", "../42", "a/b", "a\\b", "c:d", "42.png", " 42", "abc"}) {
    EXPECT_EQ(discord::avatar_cache_path(dir, id), std::nullopt) << id;
  }
}

TEST(DiscordAvatarPlaces, CdnUrlsOnlyForAHashAndANumericId) {
  // Sets the endpoints explicitly, so the URLs expected below do not depend on what an earlier
  // test left.
  http::set_service_endpoints({});
  EXPECT_EQ(discord::avatar_cdn_url("42", "a_1f2e"), "https://cdn.discordapp.com/avatars/42/a_1f2e.png?size=256");
  // The hash is percent-encoded, / to %2F and ? to %3F, so it can start neither a new path part
  // nor a query.
  EXPECT_EQ(discord::avatar_cdn_url("42", "x/y?z"), "https://cdn.discordapp.com/avatars/42/x%2Fy%3Fz.png?size=256");
  EXPECT_EQ(discord::avatar_cdn_url("42", ""), std::nullopt);
  EXPECT_EQ(discord::avatar_cdn_url("../42", "abc"), std::nullopt);
}

class DiscordAvatarFetch : public RemoteTest {
 protected:
  TempEnv env;
  fs::path dir = env.root() / "Merrowin" / "avatars";
  std::string image = "\x89PNG first";
};

TEST_F(DiscordAvatarFetch, DownloadsIntoTheCacheAndReplacesAnEarlierFile) {
  // The handler captures this and not a copy of the bytes, so assigning image between the fetches
  // changes what the same URL serves.
  server.routes().Get("/cdn/avatars/42/abc.png",
                      [this](const httplib::Request&, httplib::Response& res) { res.set_content(image, "image/png"); });
  start();

  auto path = discord::fetch_avatar(dir, "42", "abc");
  ASSERT_TRUE(path) << path.error();
  EXPECT_EQ(*path, dir / "42.png");
  EXPECT_EQ(platform::read_file(*path).value(), image);

  image = "\x89PNG second";
  ASSERT_TRUE(discord::fetch_avatar(dir, "42", "abc"));
  EXPECT_EQ(platform::read_file(dir / "42.png").value(), image);

  // Two requests for two fetches: a file already in the cache does not stop a new download.
  const auto seen = requests(2);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].target, "/cdn/avatars/42/abc.png?size=256");
  EXPECT_EQ(seen[0].headers.count("Authorization"), 0u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);  // no temporary left over
}

TEST_F(DiscordAvatarFetch, FailuresStopBeforeAnythingIsWritten) {
  server.routes().Get("/cdn/avatars/7/gone.png",
                      [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
  start();

  auto empty_hash = discord::fetch_avatar(dir, "42", "");
  ASSERT_FALSE(empty_hash);
  EXPECT_EQ(empty_hash.error(), "avatar_hash is empty — cannot build CDN URL");
  auto bad_id = discord::fetch_avatar(dir, "../42", "abc");
  ASSERT_FALSE(bad_id);
  // Both bad arguments are refused before the cache folder is even created.
  EXPECT_FALSE(fs::exists(dir));

  auto missing = discord::fetch_avatar(dir, "7", "gone");
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error(), StartsWith("Failed to fetch avatar from Discord CDN: "));
  // A 404 comes later: the folder exists by then, but no file for the user does.
  EXPECT_TRUE(fs::exists(dir));
  EXPECT_FALSE(fs::exists(dir / "7.png"));
  // Only the third fetch reached the server.
  EXPECT_EQ(requests(1).size(), 1u);
}

}  // namespace
}  // namespace mw::test
