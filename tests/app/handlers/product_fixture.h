#pragma once
// What the product handler tests share: a real window over a fresh store,
// the session of an empty board, and the worker context of a configured
// program.

#include <memory>
#include <optional>
#include <vector>

#include "app/handlers/board_cells.h"
#include "app/window/main_window.h"
#include "tests/app/session_fixture.h"
#include "tests/service/db_test_support.h"
#include "tests/support/fake_gh_harness.h"

namespace mw::test {

class ProductHandlerTest : public DbTest, protected test::SessionFixture {
 protected:
  void SetUp() override {
    DbTest::SetUp();
    ASSERT_TRUE(window);
    session.board.dashboard.archive = ArchiveStore::load(env.root() / "a.json");
    // The live client's issues client, made over the fake gh without a probe.
    context = WorkerContext{
        repo, std::make_shared<const AppConfig>(),
        github::found_issues_client(std::make_shared<const github::GhIssuesClient>(FakeGh::binary().string()))};
  }

  std::optional<WorkerContext>& context = connection.worker;
};

}  // namespace mw::test
