// The Qt poster under run_on_ui_thread: before there is an application, with
// a busy UI thread, after the loop has ended, and quit ending the loop. Each
// case makes (or lacks) its own application object.
#include "app/bridge/ui_poster.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QTimer>
#include <future>
#include <thread>

#include "app/bridge/app_bridge_handler.h"
#include "app/core/ui_thread.h"
#include "app/window/event_loop.h"
#include "app/window/main_window.h"

namespace mw {
namespace {

using namespace std::chrono_literals;
using snagrove::BridgeResult;

// As start-up does: the posts go to Qt's loop, whichever application object
// a case makes.
[[maybe_unused]] const bool qt_loop_installed = (install_qt_event_loop(), true);

std::string text_of(const BridgeResult& result) { return result ? result->dump() : "error: " + result.error(); }

BridgeResult answer_one() { return nlohmann::json(1); }

AppBridgeHandler handler_without_window() { return AppBridgeHandler(WeakWindow(), nullptr, std::nullopt, ui_poster()); }

TEST(UiPoster, WithoutAnApplicationNothingWaits) {
  ASSERT_EQ(QCoreApplication::instance(), nullptr);
  EXPECT_EQ(text_of(snagrove::run_on_ui_thread(ui_poster(), answer_one)),
            "error: Event loop error: NoEventLoopProvider");
  EXPECT_EQ(text_of(handler_without_window().quit()), "error: Failed to quit: NoEventLoopProvider");
}

TEST(UiPoster, ABusyUiThreadGivesTheTimeOutAndTheWorkRunsLater) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  bool ran = false;
  std::thread bridge([&] {
    const BridgeResult result = snagrove::run_on_ui_thread(
        ui_poster(),
        [&]() -> BridgeResult {
          ran = true;
          return nlohmann::json(2);
        },
        50ms);
    EXPECT_EQ(text_of(result), "error: UI query timed out: Timeout");
  });
  bridge.join();  // the UI thread is busy joining
  EXPECT_FALSE(ran);

  // The next request gets its own answer, though the late task runs first.
  auto next =
      std::async(std::launch::async, [] { return text_of(snagrove::run_on_ui_thread(ui_poster(), answer_one)); });
  while (next.wait_for(1ms) != std::future_status::ready) QCoreApplication::processEvents();
  EXPECT_EQ(next.get(), "1");
  EXPECT_TRUE(ran);
}

TEST(UiPoster, QuitEndsTheEventLoop) {
  int argc = 0;
  QCoreApplication app(argc, nullptr);
  AppBridgeHandler handler = handler_without_window();
  std::string answer;
  std::thread bridge;
  QTimer::singleShot(0, [&] { bridge = std::thread([&] { answer = text_of(handler.quit()); }); });
  EXPECT_EQ(QCoreApplication::exec(), 0);
  bridge.join();
  EXPECT_EQ(answer, R"({"status":"quitting"})");
}

TEST(UiPosterDeathTest, AfterTheLoopHasEndedPostsAreRefusedAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        int argc = 0;
        QCoreApplication app(argc, nullptr);
        mark_event_loop_ended();
        const bool refused = text_of(snagrove::run_on_ui_thread(ui_poster(), answer_one)) ==
                                 "error: Event loop error: EventLoopTerminated" &&
                             text_of(handler_without_window().quit()) == "error: Failed to quit: EventLoopTerminated";
        std::_Exit(refused ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace mw
