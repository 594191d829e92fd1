/*
 * Answers bridge requests along three paths. Routes about the window wrap a helper call in a
 * closure and send it through on_window, which runs it on the UI thread and hands its result back.
 * Database routes call the repository directly on the calling thread and turn its rows into an
 * answer. The remaining routes work from fixed tables, the start-up configuration or a posted
 * task. Failures travel back as text in the unexpected side of the result, and the only state that
 * changes after construction is the detected guild, kept under its mutex.
 */
#include "app/bridge/app_bridge_handler.h"

#include <fmt/format.h>

#include <QCoreApplication>
#include <utility>

#include "app/bridge/window_access.h"
#include "app/bridge/window_input.h"
#include "app/bridge/window_snapshots.h"
#include "app/window/main_window.h"
#include "service/db/repository.h"
#include "snagrove/answers.h"
#include "snagrove/registry.h"

namespace mw {

using nlohmann::json;
using snagrove::BridgeResult;

AppBridgeHandler::AppBridgeHandler(WeakWindow window, std::shared_ptr<SqliteRepository> repository,
                                   std::optional<AppConfig> config, snagrove::UiPoster post,
                                   std::chrono::nanoseconds ui_wait_limit)
    : window_(std::move(window)),
      repository_(std::move(repository)),
      config_(std::move(config)),
      post_(std::move(post)),
      ui_wait_limit_(ui_wait_limit) {}

// Closures given to this own their captures by value: the wait is bounded, so a task that runs
// late could outlive the request whose strings it was built from.
template <class Work>
BridgeResult AppBridgeHandler::on_window(Work work) {
  return snagrove::run_on_ui_thread(
      post_,
      [window = window_, work = std::move(work)]() mutable -> BridgeResult {
        // Upgraded inside the task and not before posting, so a window destroyed while the task
        // was queued is noticed here.
        MainWindow* live = window.upgrade();
        if (!live) return std::unexpected(std::string(snagrove::kWindowDestroyed));
        return work(*live);
      },
      ui_wait_limit_);
}

// Neither this nor endpoints() goes through on_window, so a busy UI thread does not hold them up.
json AppBridgeHandler::health() { return snagrove::health_answer(); }

json AppBridgeHandler::endpoints() { return snagrove::endpoints_answer(); }

BridgeResult AppBridgeHandler::ui_cards() {
  return on_window([](MainWindow& window) -> BridgeResult { return read_cards(window); });
}

BridgeResult AppBridgeHandler::get_property(const std::string& name) {
  return on_window([name](MainWindow& window) { return read_property(window, name); });
}

BridgeResult AppBridgeHandler::set_property(const std::string& name, json value) {
  return on_window(
      [name, value = std::move(value)](MainWindow& window) { return write_property(window, name, value); });
}

BridgeResult AppBridgeHandler::invoke_callback(const std::string& name, std::vector<json> args) {
  return on_window([name, args = std::move(args)](MainWindow& window) { return call_callback(window, name, args); });
}

snagrove::BridgeText AppBridgeHandler::query(const std::string& sql) {
  const ReadOnlyQueryLimits limits;
  // The same limits object goes to the repository and to the size check below, so both stages
  // apply one cap.
  auto rows = repository_->run_read_only_query(sql, limits);
  if (!rows) return std::unexpected(std::move(rows.error()));
  // Column names come from the first row, so an empty result has none to report and is written
  // with no columns.
  if (rows->empty()) return snagrove::QueryAnswerWriter({}).finish();
  // The rows held are within the cap; written as JSON they can grow (a NUL
  // takes six characters), so the cap holds for what is sent too.
  std::vector<std::string> names;
  // Names are copied and only the values are moved out later, so the first row can serve both as
  // header and as data.
  for (const auto& cell : rows->front()) names.push_back(cell.first);
  snagrove::QueryAnswerWriter answer(names);
  std::vector<std::string> cells;
  for (QueryRow& row : *rows) {
    cells.clear();
    for (auto& cell : row) cells.push_back(std::move(cell.second));
    answer.add_row(cells);
    // Measured after each row is added, so the text can pass the cap by at most the last row
    // before the query is refused; a size exactly at the cap is accepted.
    if (answer.size() > limits.max_answer_bytes) {
      return std::unexpected(fmt::format("Row error: the result is larger than {} bytes", limits.max_answer_bytes));
    }
  }
  return std::move(answer).finish();
}

BridgeResult AppBridgeHandler::discovery_state() {
  return on_window([](MainWindow& window) -> BridgeResult { return read_discovery(window); });
}

// Reads the card list first and then one archive state per card; the first failure discards the
// entries gathered so far, so a partial list is never answered.
BridgeResult AppBridgeHandler::archive_state() {
  auto cards = repository_->load_cards();
  if (!cards) return std::unexpected("SQLite error: " + to_string(cards.error()));
  std::vector<snagrove::ArchiveEntry> entries;
  entries.reserve(cards->size());
  for (Card& card : *cards) {
    auto state = repository_->get_archive_state(card.card_id);
    if (!state) return std::unexpected("SQLite error: " + to_string(state.error()));
    // A card with no stored archive state is reported as 0. The id is moved only now, after the
    // lookup above has used it.
    entries.push_back({std::move(card.card_id), std::move(card.recipient_name), state->value_or(0)});
  }
  return snagrove::archive_answer(entries);
}

// A later call replaces the earlier guild, and a guild set in the configuration still takes
// precedence in app_config().
void AppBridgeHandler::adopt_discord_guild(std::string guild) {
  std::lock_guard lock(guild_mutex_);
  detected_guild_ = std::move(guild);
}

BridgeResult AppBridgeHandler::app_config() {
  if (!config_) {
    // A file that is there but does not read is named as such, with why.
    const auto path = config_path();
    // With no path, the default-constructed result holds an empty optional and counts as success,
    // so no reason is given. A file that reads well by now gives no reason either: its contents
    // are dropped, because the summary describes the start-up configuration.
    const auto read = path ? read_app_config_file(*path) : std::expected<std::optional<AppConfig>, std::string>();
    return snagrove::app_config_answer(std::nullopt, read ? std::string_view() : std::string_view(read.error()));
  }
  std::optional<std::string> guild = config_->discord_guild_id;
  // The lock is taken only when the configuration names no guild, and it is released before the
  // answer is built.
  if (!guild) {
    std::lock_guard lock(guild_mutex_);
    guild = detected_guild_;
  }
  return snagrove::app_config_answer(snagrove::ConfigSummary{
      .shopify_store_slug = config_->shopify_store_slug,
      .shopify_secret_ref = config_->shopify_secret_ref,
      .github_project_node_id = config_->github_project_node_id,
      .discord_bot_secret_ref = config_->discord_bot_secret_ref,
      .discord_guild_id = std::move(guild),
  });
}

BridgeResult AppBridgeHandler::app_window() {
  return on_window([](MainWindow& window) -> BridgeResult { return read_window_state(window); });
}

json AppBridgeHandler::registry() { return bridge_registry_json(); }

BridgeResult AppBridgeHandler::quit() {
  // Only asks: the loop ends when control next returns to it, after this
  // answer has gone out.
  if (auto posted = post_([] { QCoreApplication::quit(); }); !posted) {
    return std::unexpected(snagrove::quit_failure(posted.error()));
  }
  return snagrove::quit_answer();
}

BridgeResult AppBridgeHandler::product_tiles() {
  return on_window([](MainWindow& window) -> BridgeResult { return read_product_tiles(window); });
}

BridgeResult AppBridgeHandler::detail_units() {
  return on_window([](MainWindow& window) -> BridgeResult { return read_detail_units(window); });
}

BridgeResult AppBridgeHandler::test_cleanup(const std::string& serial_id) {
  auto deleted = repository_->delete_test_serial(serial_id);
  if (!deleted) return std::unexpected(std::move(deleted.error()));
  return snagrove::cleanup_answer(*deleted);
}

// Any name but "window" is refused on the calling thread, without waiting for the UI thread.
BridgeResult AppBridgeHandler::element(const std::string& name) {
  if (name != "window") return std::unexpected(snagrove::unknown_element_error(name));
  return on_window([](MainWindow& window) -> BridgeResult { return read_window_geometry(window); });
}

BridgeResult AppBridgeHandler::click(std::int32_t x, std::int32_t y) {
  return on_window([x, y](MainWindow& window) { return click_window(window, x, y); });
}

}  // namespace mw
