#pragma once
// A fresh database file per test, and raw access to it that bypasses the
// repository, for arranging rows the repository would never write and for
// checking what it wrote.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "service/db/repository.h"
#include "tests/support/temp_env.h"

namespace mw::test {

// Every cell rendered as text ("NULL" for NULL), row by row.
using Rows = std::vector<std::vector<std::string>>;

// Runs statements on a connection of its own, with foreign keys off so
// tests can arrange any state.
void raw_exec(const std::filesystem::path& file, const std::string& sql);
Rows raw_rows(const std::filesystem::path& file, const std::string& sql);

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override;

  // Runs on the repository's file.
  void exec(const std::string& sql) { raw_exec(path, sql); }
  Rows rows(const std::string& sql) { return raw_rows(path, sql); }

  void add_recipient(const std::string& id);
  void add_card(const std::string& id, std::vector<Note> notes = {});
  void add_product(const std::string& id, const std::string& name);

  TempEnv env;
  std::filesystem::path path;
  std::shared_ptr<SqliteRepository> repo;
};

}  // namespace mw::test
