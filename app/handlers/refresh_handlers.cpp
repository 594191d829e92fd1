#include "app/handlers/refresh_handlers.h"

#include "app/dashboard/chips.h"
#include "app/dashboard/window_rows.h"
#include "app/window/main_window.h"

namespace mw {
namespace {

void toggle(std::set<std::string, std::less<>>& set, std::string_view label) {
  if (const auto it = set.find(label); it != set.end())
    set.erase(it);
  else
    set.emplace(label);
}

constexpr int kShowArchivedIndex = static_cast<int>(kStatusLabels.size());

}  // namespace

std::function<void(int)> make_chip_toggled(BoardCells cells) {
  return [cells = std::move(cells)](int index) {
    DiscoveryState& discovery = cells.dashboard_state->discovery;
    if (index >= 0 && index < kShowArchivedIndex) {
      toggle(discovery.current_mut().status_filters, kStatusLabels[static_cast<std::size_t>(index)]);
    } else if (index == kShowArchivedIndex) {
      discovery.toggle_show_archived();
    } else {
      // Later chips are known by their label only.
      MainWindow* window = cells.window.upgrade();
      if (!window) return;
      const std::optional<StatusChip> chip = window->get_status_chips().row(index);
      if (!chip || chip->label.empty()) return;
      if (chip->label == kUnassignedChip)
        toggle(discovery.current_mut().status_filters, chip->label);
      else
        toggle(discovery.current_mut().purpose_filters, chip->label);
    }
    MainWindow* window = cells.window.upgrade();
    if (!window) return;
    update_status_chips(*window, discovery, *cells.all_cards);
    redraw_board(*window, cells);
  };
}

}  // namespace mw
