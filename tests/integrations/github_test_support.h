#pragma once
// A private environment with the fake gh first on PATH, for the GitHub client
// tests.

#include <gtest/gtest.h>

#include <string>

#include "integrations/github/unsure_writes.h"
#include "tests/support/fake_gh_harness.h"
#include "tests/support/temp_env.h"

namespace mw::github {

struct GhFixture : ::testing::Test {
  void TearDown() override { forget_unsure_writes(); }

  test::TempEnv env;
  test::FakeGh gh{env};

  // What a call was handed on its standard input, checked to be the one
  // request it was given ("--input -" or "--body-file -"): a person's text
  // never touches the disk.
  static std::string handed_input(const test::GhCall& call) {
    EXPECT_EQ(call.files.size(), 1u);
    EXPECT_TRUE(call.files.contains("-")) << "a request not on standard input";
    if (call.args.size() < 2) return {};
    EXPECT_EQ(call.args.back(), "-");
    const std::string& flag = call.args[call.args.size() - 2];
    EXPECT_TRUE(flag == "--input" || flag == "--body-file") << flag;
    const auto handed = call.files.find("-");
    return handed == call.files.end() ? std::string() : handed->second;
  }
};

}  // namespace mw::github
