/*
 * Moves between the view modes and changes the state of the current one, so filters, search and
 * tile set in one mode are still there on return. Escape undoes one layer per press and keeps the
 * time of the last top-level press, shared by all modes, to recognise a double press. Refresh
 * states are kept apart from this, in a map whose entries are made when first written.
 */
#include "app/board/discovery.h"

#include <algorithm>

namespace mw {

namespace {

// The sets compare with `std::less<>`, so a label is looked up as a view and a string is made only
// when it is added.
void toggle_label(std::set<std::string, std::less<>>& set, std::string_view label) {
  if (const auto it = set.find(label); it != set.end())
    set.erase(it);
  else
    set.emplace(label);
}

}  // namespace

ViewMode next_mode(ViewMode mode) { return static_cast<ViewMode>((mode_index(mode) + 1) % 4); }
// Adding 3 steps back one without going negative: from mode 0, (0 + 3) % 4 gives 3, the last mode.
ViewMode prev_mode(ViewMode mode) { return static_cast<ViewMode>((mode_index(mode) + 3) % 4); }

std::string_view mode_name(ViewMode mode) {
  switch (mode) {
    case ViewMode::ByStatusUpdated:
      return "ByStatusUpdated";
    case ViewMode::ByShipDate:
      return "ByShipDate";
    case ViewMode::ByRecipient:
      return "ByRecipient";
    case ViewMode::ByProductShipped:
      return "ByProductShipped";
  }
  return "ByStatusUpdated";
}

std::string_view escape_label(EscapeAction action) {
  switch (action) {
    case EscapeAction::None:
      return "";
    case EscapeAction::SearchCleared:
      return "Search cleared";
    case EscapeAction::BackToGrid:
      return "Back to grid";
    case EscapeAction::FiltersCleared:
      return "Filters cleared";
    case EscapeAction::BackToStatusUpdated:
      return "Back to Status Updated";
  }
  return "";
}

ViewMode DiscoveryState::mode_up() {
  set_mode(prev_mode(mode_));
  return mode_;
}

ViewMode DiscoveryState::mode_down() {
  set_mode(next_mode(mode_));
  return mode_;
}

ViewMode DiscoveryState::select_tab(int index) {
  // The clamp keeps the mode a valid position in `modes_`, which is indexed without a check.
  set_mode(static_cast<ViewMode>(std::clamp(index, 0, 3)));
  return mode_;
}

void DiscoveryState::select_tile(std::string tile) {
  ModeState& state = current_mut();
  state.selected_tile = std::move(tile);
  state.tile_selected = true;
  state.panel_closed = false;
}

void DiscoveryState::set_search_text(std::string text) { current_mut().search_text = std::move(text); }

void DiscoveryState::toggle_show_archived() { current_mut().show_archived = !current().show_archived; }

void DiscoveryState::toggle_status(std::string_view label) { toggle_label(current_mut().status_filters, label); }

void DiscoveryState::toggle_purpose(std::string_view label) { toggle_label(current_mut().purpose_filters, label); }

// The order matters: each step returns at once, so one press undoes one thing. Clearing a search
// or leaving a tile does not touch `last_escape_`, so such a press is never the first half of a
// double press.
EscapeAction DiscoveryState::on_escape(bool text_input_focused, Clock::time_point now) {
  if (text_input_focused) return EscapeAction::None;
  ModeState& state = current_mut();
  if (!state.search_text.empty()) {
    state.search_text.clear();
    return EscapeAction::SearchCleared;
  }
  // An absent value compares unequal to true, so a mode whose grid was never opened falls through
  // to the last step.
  if (state.tile_selected == true) {
    state.tile_selected = false;
    state.selected_tile.reset();
    return EscapeAction::BackToGrid;
  }
  return escape_home(now);
}

EscapeAction DiscoveryState::escape_home(Clock::time_point now) {
  if (last_escape_) {
    // A clock that went backwards counts as no time passed.
    const auto elapsed = now > *last_escape_ ? now - *last_escape_ : Clock::duration::zero();
    // The limit is inclusive: presses 500 ms apart count as double, 501 ms apart do not. A
    // backwards clock gives zero and so counts as double.
    if (elapsed <= kDoubleEscape) {
      // Forgetting the time makes a third quick press start a new pair.
      last_escape_.reset();
      set_mode(ViewMode::ByStatusUpdated);
      return EscapeAction::BackToStatusUpdated;
    }
  }
  last_escape_ = now;
  // Status chips are only ever added by a click, so this press is the way to
  // take them off again; the show-archived choice has its own chip.
  ModeState& state = current_mut();
  // Only the current mode's filters are cleared, and the result is FiltersCleared even when there
  // were none.
  state.status_filters.clear();
  state.purpose_filters.clear();
  return EscapeAction::FiltersCleared;
}

CardRefreshState& DashboardState::refresh_of(std::string_view key) {
  auto it = refresh.find(key);
  // The key is copied into a string only for a new entry, which starts with default values.
  if (it == refresh.end()) it = refresh.emplace(std::string(key), CardRefreshState{}).first;
  return it->second;
}

void DashboardState::set_refreshing(std::string_view key, bool refreshing) {
  CardRefreshState& state = refresh_of(key);
  if (refreshing) {
    state.status = RefreshStatus::Refreshing;
    state.error.reset();
  } else {
    state.status = RefreshStatus::Idle;
  }
}

void DashboardState::set_refresh_failed(std::string_view key, std::string error) {
  CardRefreshState& state = refresh_of(key);
  state.status = RefreshStatus::Failed;
  state.error = std::move(error);
}

}  // namespace mw
