#pragma once
// What the live client tests share: a private environment with the fake gh
// first on PATH and a fresh database, and answers in the shapes GitHub and
// the store give them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

#include "service/db/repository.h"
#include "tests/support/fake_gh_harness.h"
#include "tests/support/temp_env.h"

namespace mw::test {

struct LiveFixture {
  LiveFixture() {
    auto opened = SqliteRepository::open(env.root() / "merrowin.db");
    EXPECT_TRUE(opened) << (opened ? "" : opened.error().message);
    if (opened) db = *opened;
  }

  TempEnv env;
  FakeGh gh{env};
  std::shared_ptr<SqliteRepository> db;
};

// One project row: its title and, when given, its Shopify profile address.
inline nlohmann::json project_item(const std::string& id, const std::string& title,
                                   const std::string& shopify_url = "") {
  nlohmann::json values = nlohmann::json::array({{{"field", {{"name", "Title"}}}, {"text", title}}});
  if (!shopify_url.empty()) values.push_back({{"field", {{"name", "Shopify Profile URL"}}}, {"text", shopify_url}});
  return {{"id", id}, {"fieldValues", {{"nodes", values}}}};
}

// The one page of project items that `gh api graphql` prints.
inline std::string project_page(const nlohmann::json& items) {
  return nlohmann::json{
      {"data",
       {{"node", {{"items", {{"pageInfo", {{"hasNextPage", false}, {"endCursor", nullptr}}}, {"nodes", items}}}}}}}}
      .dump();
}

}  // namespace mw::test
