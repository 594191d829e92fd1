#pragma once
// The board's navigation: four view modes, each with its own search text,
// chip filters, show-archived choice and tile state; the Escape ladder; and
// the dashboard state that bundles them with the archive store. Plain data
// kept on the UI thread for the whole run; the caller passes the clock.

#include <array>
#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "app/board/archive.h"
#include "app/board/view_model.h"

namespace mw {

// The index (0 to 3) is the window's active mode index.
enum class ViewMode : int { ByStatusUpdated = 0, ByShipDate = 1, ByRecipient = 2, ByProductShipped = 3 };

inline int mode_index(ViewMode mode) { return static_cast<int>(mode); }
ViewMode next_mode(ViewMode mode);
ViewMode prev_mode(ViewMode mode);
// "ByStatusUpdated", "ByShipDate", "ByRecipient", "ByProductShipped".
std::string_view mode_name(ViewMode mode);
// The two modes that can show a grid of tiles instead of cards.
inline bool is_option_mode(ViewMode mode) {
  return mode == ViewMode::ByRecipient || mode == ViewMode::ByProductShipped;
}

// The navigation state of one view mode.
struct ModeState {
  std::string search_text;
  std::set<std::string, std::less<>> status_filters;  // status chips and "Unassigned"
  std::set<std::string, std::less<>> purpose_filters;
  // Absent until the mode's grid is first opened; then true while one tile's
  // cards are shown and false while the grid is.
  std::optional<bool> tile_selected;
  std::optional<std::string> selected_tile;
  // The tile's panel (the recipient sidebar) was closed with its cards left
  // shown: coming back to the view keeps it closed. A tile chosen opens it.
  bool panel_closed = false;
  bool show_archived = false;

  bool operator==(const ModeState&) const = default;
};

enum class EscapeAction { None, SearchCleared, BackToGrid, FiltersCleared, BackToStatusUpdated };
// The toast text of an action; empty for None.
std::string_view escape_label(EscapeAction action);

// Two top-level Escapes at most this far apart return to the first mode.
inline constexpr std::chrono::milliseconds kDoubleEscape{500};

class DiscoveryState {
 public:
  using Clock = std::chrono::steady_clock;

  ViewMode mode() const { return mode_; }
  void set_mode(ViewMode mode) { mode_ = mode; }
  const ModeState& current() const { return modes_[static_cast<size_t>(mode_index(mode_))]; }
  const ModeState& mode_state(ViewMode mode) const { return modes_[static_cast<size_t>(mode_index(mode))]; }
  ModeState& current_mut() { return modes_[static_cast<size_t>(mode_index(mode_))]; }

  ViewMode mode_up();
  ViewMode mode_down();
  // Clamps the index to 0..3.
  ViewMode select_tab(int index);
  void select_tile(std::string tile);
  void set_search_text(std::string text);
  void toggle_show_archived();
  // Toggles a status chip ("Unassigned" included) or a purpose chip.
  void toggle_status(std::string_view label);
  void toggle_purpose(std::string_view label);

  // One Escape press. With a text input focused nothing changes; else it
  // clears the search, then leaves the tile for the grid, then clears the
  // chip filters, and a second such press within half a second goes back to
  // the first mode.
  EscapeAction on_escape(bool text_input_focused, Clock::time_point now);
  EscapeAction escape_home(Clock::time_point now);

  std::optional<Clock::time_point> last_escape() const { return last_escape_; }

 private:
  std::array<ModeState, 4> modes_{};
  ViewMode mode_ = ViewMode::ByStatusUpdated;
  std::optional<Clock::time_point> last_escape_;
};

struct CardRefreshState {
  RefreshStatus status = RefreshStatus::Idle;
  std::optional<std::string> error;

  bool operator==(const CardRefreshState&) const = default;
};

// Everything the window handlers keep between events: navigation, archive
// records and each card's refresh state (keyed by recipient name). One per
// run, on the UI thread.
struct DashboardState {
  DiscoveryState discovery;
  ArchiveStore archive;
  std::map<std::string, CardRefreshState, std::less<>> refresh;

  explicit DashboardState(ArchiveStore store) : archive(std::move(store)) {}

  // Refreshing clears the error; back to idle keeps it.
  void set_refreshing(std::string_view key, bool refreshing);
  void set_refresh_failed(std::string_view key, std::string error);

 private:
  CardRefreshState& refresh_of(std::string_view key);
};

}  // namespace mw
