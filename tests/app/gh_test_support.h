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

// An argument gh was given, or a "name=value" GraphQL variable it was handed
// in its --input file.
inline bool has_arg(const GhCall& call, const std::string& arg) {
  return std::ranges::find(call.args, arg) != call.args.end() ||
         std::ranges::find(call.input_fields, arg) != call.input_fields.end();
}

// The field writes gh was asked for on `item_id`, as "fieldId=value"
// ("fieldId=option:<id>" for a single-select option).
inline std::vector<std::string> item_field_writes(const FakeGh& gh, const std::string& item_id) {
  std::vector<std::string> out;
  for (const auto& call : gh_work(gh)) {
    if (std::ranges::find(call.input_fields, "itemId=" + item_id) == call.input_fields.end()) continue;
    std::string field, value;
    for (const auto& arg : call.input_fields) {
      if (arg.starts_with("fieldId=")) field = arg.substr(8);
      if (arg.starts_with("value=")) value = arg.substr(6);
      if (arg.starts_with("optionId=")) value = "option:" + arg.substr(9);
    }
    out.push_back(field + "=" + value);
  }
  return out;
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
