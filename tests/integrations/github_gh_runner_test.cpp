#include "integrations/github/gh_runner.h"

#include <gtest/gtest.h>

#include "integrations/github/gh_cli_client.h"
#include "integrations/github/issues_client.h"
#include "tests/integrations/github_test_support.h"

namespace mw::github {
namespace {

TEST_F(GhFixture, FindGhTakesGhFromPathWhateverItsVersionAnswer) {
  gh.fail({"--version"}, "broken", 3);
  EXPECT_EQ(find_gh_binary("/nonexistent/gh"), "gh");
  EXPECT_EQ(gh.calls().at(0).args, std::vector<std::string>{"--version"});
}

TEST(FindGh, FallsBackToTheFixedPathThenToNothing) {
  test::TempEnv env;
  env.set("PATH", env.tmp().string());  // no gh here
  const auto fallback = env.root() / "gh-fallback";
  EXPECT_EQ(find_gh_binary(fallback), std::nullopt);
  test::write_text(fallback, "");
  EXPECT_EQ(find_gh_binary(fallback), fallback.string());
}

TEST(FindGh, ClientsWithoutGhReportTheNotFoundText) {
  if (std::filesystem::exists(kGhFallbackPath)) GTEST_SKIP() << "gh is installed at the fallback path";
  test::TempEnv env;
  env.set("PATH", env.tmp().string());
  EXPECT_EQ(GhIssuesClient::create().error(), "gh CLI binary not found in PATH or /usr/bin/gh");
  EXPECT_EQ(GhCliClient::create().error(), GhCliError::transport("gh CLI binary not found in PATH or /usr/bin/gh"));
}

TEST(RunGh, ReportsAChildThatCannotStart) {
  auto r = run_gh("/nonexistent/gh", {"--version"});
  ASSERT_FALSE(r);
  EXPECT_TRUE(r.error().starts_with("gh exec failed: ")) << r.error();
}

}  // namespace
}  // namespace mw::github
