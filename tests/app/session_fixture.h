#pragma once
// The session of the handler and session tests: a real window (offscreen)
// and a session over it, whose connection the test wires by hand around a
// client and store of its own, where the program connects a live client
// (which would start a sync thread and look for gh). A fixture takes it as a
// second base beside ::testing::Test or DbTest.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "app/session/session.h"
#include "app/window/main_window.h"
#include "tests/app/window_test_app.h"

namespace mw::test {

// What `connect_live_client` sets on a session, open for a test to set; the
// one way past the connection's read-only face, and only for tests.
struct ConnectionWiring {
  explicit ConnectionWiring(Session& session)
      : client(session.connection.state_.client),
        live(session.connection.state_.live),
        worker(session.connection.state_.worker),
        config(session.connection.state_.config),
        recipients(session.connection.state_.recipients),
        sync_now(session.connection.state_.sync_now),
        generation(session.connection.state_.generation) {}

  // The workers' context of a configured program over `database`, with
  // `settings` as the workers' copy of the settings.
  void use_store(std::shared_ptr<SqliteRepository> database, const AppConfig& settings = {},
                 github::SharedIssuesClient issues = std::unexpected(std::string("gh not looked for"))) {
    worker = WorkerContext{std::move(database), std::make_shared<const AppConfig>(settings),
                           github::found_issues_client(std::move(issues))};
  }

  std::shared_ptr<ServiceClient>& client;
  std::shared_ptr<LiveClient>& live;
  std::optional<WorkerContext>& worker;
  std::optional<AppConfig>& config;
  std::shared_ptr<RecipientList>& recipients;
  std::shared_ptr<std::atomic<bool>>& sync_now;
  std::uint64_t& generation;
};

class SessionFixture {
 protected:
  std::shared_ptr<MainWindow> window = create_window();
  Session session{window ? window->as_weak() : WeakWindow{}};
  ConnectionWiring connection{session};
};

}  // namespace mw::test
