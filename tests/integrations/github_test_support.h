#pragma once
// A private environment with the fake gh first on PATH, for the GitHub client
// tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "integrations/github/unsure_writes.h"
#include "tests/support/fake_gh_harness.h"
#include "tests/support/temp_env.h"

namespace mw::github {

struct GhFixture : ::testing::Test {
  void TearDown() override { forget_unsure_writes(); }

  test::TempEnv env;
  test::FakeGh gh{env};

  // The one file handed to a call, checked to be a private file in the
  // temporary folder named `<prefix>XXXXXX<suffix>` and gone after the run.
  std::string handed_file(const test::GhCall& call, const std::string& prefix, const std::string& suffix) const {
    EXPECT_EQ(call.files.size(), 1u);
    if (call.files.empty()) return {};
    const auto& [path_text, content] = *call.files.begin();
    const std::filesystem::path path(path_text);
    const std::string name = path.filename().string();
    EXPECT_EQ(path.parent_path(), env.tmp());
    EXPECT_TRUE(name.starts_with(prefix) && name.ends_with(suffix)) << name;
    EXPECT_EQ(name.size(), prefix.size() + 6 + suffix.size()) << name;
    EXPECT_FALSE(std::filesystem::exists(path)) << "left behind: " << path;
    return content;
  }
};

}  // namespace mw::github
