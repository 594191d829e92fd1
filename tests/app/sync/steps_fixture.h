#pragma once
// A private environment for the sync step tests: temporary XDG folders with
// the database at its real place (so the image cache sits beside it), the
// fake gh first on PATH, an issues client over it, and a flusher wake that
// only counts.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/sync/edit_hooks.h"
#include "integrations/github/issues_client.h"
#include "integrations/github/unsure_writes.h"
#include "integrations/http/endpoints.h"
#include "integrations/http/http_client.h"
#include "service/db/database_path.h"
#include "service/db/repository.h"
#include "tests/support/fake_gh_harness.h"
#include "tests/support/mock_https_server.h"
#include "tests/support/temp_env.h"

namespace mw::test {

inline constexpr const char* kRepo = "Harbrook/lumet-dispatch";

struct StepsTest : ::testing::Test {
  void SetUp() override {
    const auto path = database_path();
    ASSERT_TRUE(path);
    std::filesystem::create_directories(path->parent_path());
    auto opened = SqliteRepository::open(*path);
    ASSERT_TRUE(opened) << opened.error().message;
    db = *opened;
  }

  void TearDown() override {
    github::forget_unsure_writes();
    http::set_test_ca_bundle({});
    http::set_service_endpoints({});
  }

  // A mock HTTPS server, trusted, with the store's admin base at
  // "<server>/{slug}". Register routes on the result, then call start().
  MockHttpsServer& server() {
    if (!server_) server_ = std::make_unique<MockHttpsServer>();
    return *server_;
  }
  void start_server() {
    server().start();
    http::set_test_ca_bundle(server().ca_file());
    http::set_service_endpoints({.shopify_admin = server().base_url() + "/{slug}"});
  }

  // The server records a request just after answering it: wait briefly for
  // `count` of them.
  std::vector<RecordedRequest> requests(size_t count) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    auto got = server().requests();
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      got = server().requests();
    }
    return got;
  }

  void add_card(Card card) {
    if (card.recipient_id) {
      ASSERT_TRUE(db->upsert_recipient({.recipient_id = *card.recipient_id}));
    }
    ASSERT_TRUE(db->upsert_card(card));
    if (card.github_issue_number) {
      ASSERT_TRUE(db->set_card_issue_number(card.card_id, *card.github_issue_number));
    }
  }

  std::vector<PendingEdit> queued() {
    auto edits = db->list_pending_edits();
    EXPECT_TRUE(edits);
    return edits.value_or(std::vector<PendingEdit>{});
  }

  // The contents of the card's unposted notes, earliest first.
  std::vector<std::string> unsynced(const std::string& card) {
    std::vector<std::string> contents;
    const auto notes = db->unsynced_notes_for_card(card);
    EXPECT_TRUE(notes);
    for (const auto& note : notes.value_or(std::vector<UnsyncedNote>{})) contents.push_back(note.content);
    return contents;
  }

  // The calls whose arguments start with `prefix`.
  std::vector<GhCall> calls_of(const std::vector<std::string>& prefix) const {
    std::vector<GhCall> found;
    for (auto& call : gh.calls()) {
      if (call.args.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), call.args.begin())) {
        found.push_back(call);
      }
    }
    return found;
  }

  // The content of the one file handed to a call (a body or comment file).
  static std::string handed(const GhCall& call) { return call.files.empty() ? "" : call.files.begin()->second; }

  std::unique_ptr<MockHttpsServer> server_;
  TempEnv env;
  FakeGh gh{env};
  std::shared_ptr<SqliteRepository> db;
  std::shared_ptr<const github::GhIssuesClient> issues = std::make_shared<github::GhIssuesClient>("gh");
  int wakes = 0;
  sync::WakeFlusher wake = [this] { ++wakes; };
};

}  // namespace mw::test
