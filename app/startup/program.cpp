#include "app/startup/program.h"

#include <QGuiApplication>
#include <QQuickStyle>

#include <cstdlib>
#include <memory>
#include <string_view>

#include "app/board/picture.h"
#include "app/bridge/app_bridge_handler.h"
#include "app/bridge/start_bridge.h"
#include "app/core/config.h"
#include "app/core/ui_thread.h"
#include "app/startup/discord_guild.h"
#include "app/startup/private_files.h"
#include "app/startup/signals.h"
#include "app/startup/startup.h"
#include "app/startup/timing.h"
#include "app/window/event_loop.h"
#include "app/window/main_window.h"
#include "app/window/window_images.h"
#include "integrations/github/unsure_writes.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/thread.h"
#include "service/db/database_path.h"
#include "service/security/keyring_secret_store.h"
#include "snagrove/server_module.h"

namespace mw {
namespace {

[[noreturn]] void end_process(int code) {
  // Worker threads are detached and never joined: end the process here so
  // none of them meets a static destructor. Queued edits stay in the database.
  mark_event_loop_ended();
  // A gh still running (a call that hangs) must not outlive the program.
  if (const std::size_t running = platform::running_children(); running > 0)
    logf("[process] Ending {} child process(es) still running", running);
  platform::kill_running_children();
  // The bridge's quit ends the loop while its answer may still be on its
  // way out; let it finish so the caller sees a clean quit.
  (void)snagrove::wait_for_module_answers(std::chrono::seconds(1));
  flush_log();
  std::_Exit(code);
}

[[noreturn]] void fail(std::string_view reason) {
  logf("[startup] {}", reason);
  end_process(1);
}

}  // namespace

void run_program(int argc, char** argv) {
  limit_allocator_pools();
  // The bridge's server (with cpp-httplib and OpenSSL) loads beside the
  // window's creation; the bridge starts once both are done.
  snagrove::begin_loading_server_module();
  QGuiApplication app(argc, argv);
  install_qt_event_loop();
  QGuiApplication::setApplicationName(QStringLiteral("Merrowin"));
  QQuickStyle::setStyle(QStringLiteral("Basic"));
  quit_on_termination_signals();

  // Rows name only pictures the window can show; the first rows are built
  // while the window is made, so the check stands before they are.
  set_picture_check(&picture_readable);

  // Before any of the program's files is read or written.
  keep_program_files_private();
  remove_requests_earlier_runs_left();

  // A gh an earlier run left running (a run killed outright) is ended
  // before anything could send its write again; creates an earlier run left
  // without an answer are looked for before anything can make them again.
  if (const auto database = database_path()) {
    platform::keep_children_record_in(database->parent_path() / "running_children");
    github::keep_unsure_writes_in(database->parent_path() / "unsure_writes.txt");
  }

  // The stored cards of a configured start load while the window is made.
  std::optional<EarlyBoard> early = begin_first_board();

  // Creating the window registers the Inter faces and loads the QML.
  StepTimer timer;
  auto window = MainWindow::create();
  if (!window) fail(window.error());
  timer.log("window create");

  const auto secrets = std::make_shared<const KeyringSecretStore>();
  // The guild, when one is to be found, is looked for once the session
  // stands, on a worker: only local things are read before the first frame.
  std::optional<AppConfig> config = AppConfig::load();
  if (const auto path = config_path(); !config && path) {
    // Unconfigured with a file in place: say so, and why. The file stays; a
    // save keeps it beside before it writes.
    if (auto read = read_app_config_file(*path); !read)
      logf("[config] Could not read {}: {}", path->string(), read.error());
  }
  timer.log("config load + discord guild");
  if (early && !early->read_for(config)) early.reset();

  // The session lives until the process ends: the window's handlers hold it.
  auto session = start_up(**window, config, secrets, std::move(early));
  if (!session) fail(session.error());

  // The bridge shares the start-up client's database, or opens its own; its
  // configuration answer stays the start-up one, with the guild found for it.
  const Session& started = **session;
  auto bridge = start_bridge(**window, started.connection.config(),
                             started.connection.worker() ? started.connection.worker()->database : nullptr);
  if (!bridge) fail(bridge.error());
  if (config && !detect_discord_guild_in_background(**session, *config, [handler = *bridge](const std::string& guild) {
        handler->adopt_discord_guild(guild);
      }))
    fail("failed to spawn thread");

  const auto ran = (*window)->run();
  if (!ran) fail(ran.error());
  end_process(0);
}

}  // namespace mw
