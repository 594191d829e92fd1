#pragma once
// Helpers for the dashboard's remote-operation tests: the fake gh's calls
// without its PATH probes, and a database broken behind the repository's back.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/fake_gh_harness.h"

namespace mw::test {

// Every call but the `gh --version` probes that look for the tool.
inline std::vector<GhCall> gh_work(const FakeGh& gh) {
  std::vector<GhCall> out;
  for (auto& call : gh.calls()) {
    if (call.args != std::vector<std::string>{"--version"}) out.push_back(std::move(call));
  }
  return out;
}

inline bool has_arg(const GhCall& call, const std::string& arg) {
  return std::ranges::find(call.args, arg) != call.args.end();
}

// Drops the recipients table through a second connection, so the
// repository's next statement on it fails.
inline void drop_recipients_table(const std::filesystem::path& db) {
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(raw, "PRAGMA foreign_keys=OFF; DROP TABLE recipients;", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(raw);
}

}  // namespace mw::test
