/*
 * Stands in for the real operations: each override packs its arguments into a BridgeCall and
 * passes it to record(), which stores it and produces the common answer. Tests read the log back
 * through calls(). Two operations can also be slowed down from outside: ui_cards sleeps while
 * counting overlapping calls, and query blocks while queries are held. One mutex guards the log
 * and the query state, so no method may call record() while holding it.
 */
#include "tests/snagrove/fake_bridge_handler.h"

#include <pthread.h>

#include <thread>

namespace mw::test {

using nlohmann::json;
using snagrove::BridgeResult;

// Returns a copy made under the lock, so a test can look through it while other threads go on
// recording.
std::vector<BridgeCall> FakeBridgeHandler::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

BridgeResult FakeBridgeHandler::record(BridgeCall call) {
  // Copied first, because the call is moved into the log before the answer is built from its name.
  std::string op = call.op;
  char name[16] = {};
  // Sixteen bytes hold the longest thread name Linux allows, with its terminator. If the lookup
  // fails, the zeroed buffer gives an empty name.
  pthread_getname_np(pthread_self(), name, sizeof(name));
  call.thread_name = name;
  {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
  }
  // Comes after the recording, so a call that is scripted to fail still appears in the log.
  // fail_with is read outside the lock and has to be set before other threads make calls.
  if (fail_with) return std::unexpected(*fail_with);
  return json{{"op", op}};
}

json FakeBridgeHandler::health() {
  // The result is dropped on purpose: this operation has no way to fail, so fail_with does not
  // change its answer.
  record({.op = "health"});
  return json{{"ok", true}, {"server", "snagrove"}, {"version", "0.1.0"}};
}

json FakeBridgeHandler::endpoints() {
  record({.op = "endpoints"});
  return json::array();
}

BridgeResult FakeBridgeHandler::ui_cards() {
  const int now = ++active_;
  int seen = max_concurrent_.load();
  // Raises the maximum without a lock. When the exchange fails, seen is reloaded with the current
  // maximum, and the loop ends once that is no longer below now. With a maximum of 1 and two calls
  // inside, 1 is replaced by 2.
  while (now > seen && !max_concurrent_.compare_exchange_weak(seen, now)) {
  }
  // Sleeping while still counted in active_ gives a second request time to overlap and be noticed.
  std::this_thread::sleep_for(ui_cards_delay);
  --active_;
  return record({.op = "ui_cards"});
}

BridgeResult FakeBridgeHandler::get_property(const std::string& name) {
  return record({.op = "get_property", .text = name});
}

BridgeResult FakeBridgeHandler::set_property(const std::string& name, json value) {
  return record({.op = "set_property", .text = name, .value = std::move(value)});
}

BridgeResult FakeBridgeHandler::invoke_callback(const std::string& name, std::vector<json> args) {
  return record({.op = "invoke_callback", .text = name, .args = std::move(args)});
}

void FakeBridgeHandler::hold_queries() {
  std::lock_guard lock(mutex_);
  queries_held_ = true;
}

void FakeBridgeHandler::release_queries() {
  std::lock_guard lock(mutex_);
  queries_held_ = false;
  queries_released_.notify_all();
}

int FakeBridgeHandler::queries_inside() const {
  std::lock_guard lock(mutex_);
  return queries_inside_;
}

snagrove::BridgeText FakeBridgeHandler::query(const std::string& sql) {
  {
    std::unique_lock lock(mutex_);
    ++queries_inside_;
    // Waiting gives up the mutex, so queries_inside() and release_queries() can still get in while
    // a query is held.
    queries_released_.wait(lock, [&] { return !queries_held_; });
    --queries_inside_;
  }
  // The block above has released the mutex by now; record() locks it again, and it is not
  // recursive, so calling from inside the block would deadlock.
  auto recorded = record({.op = "query", .text = sql});
  if (!recorded) return std::unexpected(std::move(recorded.error()));
  // This operation answers with text, so the object is written out here as {"op":"query"}.
  return recorded->dump();
}
BridgeResult FakeBridgeHandler::discovery_state() { return record({.op = "discovery_state"}); }
BridgeResult FakeBridgeHandler::archive_state() { return record({.op = "archive_state"}); }
BridgeResult FakeBridgeHandler::app_config() { return record({.op = "app_config"}); }
BridgeResult FakeBridgeHandler::app_window() { return record({.op = "app_window"}); }

json FakeBridgeHandler::registry() {
  record({.op = "registry"});
  return json::object();
}

BridgeResult FakeBridgeHandler::quit() { return record({.op = "quit"}); }
BridgeResult FakeBridgeHandler::product_tiles() { return record({.op = "product_tiles"}); }
BridgeResult FakeBridgeHandler::detail_units() { return record({.op = "detail_units"}); }

BridgeResult FakeBridgeHandler::test_cleanup(const std::string& serial_id) {
  return record({.op = "test_cleanup", .text = serial_id});
}

BridgeResult FakeBridgeHandler::element(const std::string& name) { return record({.op = "element", .text = name}); }

BridgeResult FakeBridgeHandler::click(std::int32_t x, std::int32_t y) {
  return record({.op = "click", .x = x, .y = y});
}

}  // namespace mw::test
