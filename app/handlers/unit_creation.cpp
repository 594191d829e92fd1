/*
 * Adds a unit to a product under a typed or made-up serial. The handler checks the text, stores
 * the unit in the local database, rebuilds the detail rows from there and then starts the
 * sub-issue for it. The made-up serial joins letters of the product's name to a number one above
 * the largest suffix among its units. Without a worker context nothing is stored.
 */
#include "app/handlers/unit_creation.h"

#include <QChar>

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

#include "app/actions/unit_issues.h"
#include "app/core/ui_thread.h"
#include "app/dashboard/product_detail.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"
#include "platform/field_bounds.h"
#include "platform/log.h"
#include "platform/text.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// Counts decoded characters, not bytes, and skips digits, spaces and signs: "A4 Lens" gives "ALE".
// A shorter name gives fewer letters, and one without letters gives "UNT".
std::string serial_prefix(std::string_view name) {
  std::string letters;
  int taken = 0;
  for (std::size_t pos = 0; pos < name.size() && taken < 3;) {
    const char32_t c = text::decode_one(name, pos);
    if (!QChar::isLetter(c)) continue;
    text::append_utf8(letters, c);
    ++taken;
  }
  return taken == 0 ? std::string("UNT") : text::to_upper(letters);
}

// Reads what follows the last dash, or the whole serial if it has none: "ABC-007" gives 7.
// "ABC-7b", "ABC-" and a number past 32 bits give nothing, so they don't affect the numbering.
std::optional<std::uint32_t> numeric_suffix(std::string_view serial) {
  const std::size_t dash = serial.rfind('-');
  const std::string_view tail = dash == std::string_view::npos ? serial : serial.substr(dash + 1);
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(tail.data(), tail.data() + tail.size(), value);
  if (tail.empty() || error != std::errc{} || end != tail.data() + tail.size()) return std::nullopt;
  return value;
}

}  // namespace

std::function<void()> warn_unit_issue_queued(WeakWindow window) {
  // The toast is posted to the UI thread, so the callback may run on a worker.
  return [window = std::move(window)] {
    (void)post_to_ui([window] { show_toast(window, std::string(kUnitIssueQueuedToast), false, true); });
  };
}

std::string made_up_serial(std::string_view product_name, std::span<const SerialInstance> units) {
  // Counted in 64 bits: a suffix at the 32-bit limit still gets a larger,
  // unused number.
  std::uint64_t largest = 0;
  for (const SerialInstance& unit : units)
    if (auto suffix = numeric_suffix(unit.serial_id)) largest = std::max<std::uint64_t>(largest, *suffix);
  // Suffixes 7 and 12 lead to 013, no units to 001; past 999 the number just grows wider. The
  // maximum spans all prefixes, so renaming the product doesn't restart the count.
  return fmt::format("{}-{:03}", serial_prefix(product_name), largest + 1);
}

std::function<void(const std::string&, const std::string&)> make_on_product_create_unit_with_serial(Session& session) {
  return [&session](const std::string& product_id, const std::string& typed) {
    const WeakWindow& window_handle = session.window;
    const std::optional<WorkerContext> context = session.connection.worker();
    MainWindow* window = window_handle.upgrade();
    if (!window) return;
    // Every way out lets "+" work again.
    window->set_detail_creating_unit(false);
    if (text::has_control_chars(text::trim(typed))) {
      log_line("[unit-create] Refusing a serial with control characters");
      return;
    }
    // The serial is the unit's id in its issue's body, which the sub-issues
    // listing refuses past its bound.
    if (!bounds::within(bounds::kSerial, text::trim(typed))) {
      show_toast(window_handle, bounds::too_long(bounds::kSerial), false, true);
      return;
    }
    if (!context) return;
    SqliteRepository& repository = *context->database;
    auto product = repository.get_product(product_id);
    if (!product || !*product) {
      logf("Product not found: {}", product_id);
      return;
    }
    std::string serial(text::trim(typed));
    // Blank input trims to empty and asks for a made-up serial.
    if (serial.empty())
      serial = made_up_serial((*product)->name,
                              repository.serials_for_product(product_id).value_or(std::vector<SerialInstance>{}));
    (void)actions::add_unit(repository, product_id, serial);
    // The rows are read back from the store, so the unit has to be added first.
    set_detail_unit_rows(*window, detail_unit_rows(repository, product_id, session.board.cards.models()));
    actions::start_unit_sub_issue(
        context->database, context->issues, **product, serial,
        {.tag = "[unit-create]", .no_product_issue = "has no GH issue number", .thread = "unit-create"},
        warn_unit_issue_queued(window_handle));
  };
}

}  // namespace mw
