#pragma once
// Adding a serial-numbered unit to the product shown in the product detail:
// the unit is stored at once (a serial is made up when none was typed), and a
// worker creates its GitHub issue under the product's issue, both through the
// unit actions (unit_issues.h). The handler runs on the UI thread; the worker
// reports through log lines, and through a warning toast when the issue is
// left to the queue.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/handlers/board_cells.h"
#include "app/window/weak_window.h"
#include "service/db/records.h"

namespace mw {

// "{prefix}-{number:03}": the first three letters of the product name in upper
// case ("UNT" without any), and one more than the largest numeric suffix
// (after the last "-") among the product's units, or 1.
std::string made_up_serial(std::string_view product_name, std::span<const SerialInstance> units);

// The warning toast of a unit whose issue create is left to the queue.
inline constexpr std::string_view kUnitIssueQueuedToast =
    "Unit saved locally. Its GitHub issue will be created on retry.";

// What a unit create's worker calls, on its thread, when the unit's issue is
// left to the queue: the warning toast, once the UI thread has it.
std::function<void()> warn_unit_issue_queued(WeakWindow window);

// `on-product-create-unit-with-serial` (product id, typed serial).
std::function<void(const std::string&, const std::string&)> make_on_product_create_unit_with_serial(Session& session);

}  // namespace mw
