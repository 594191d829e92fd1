#pragma once
// What the board handlers share: the window handle, the dashboard state and
// every board row unfiltered. Made once by start-up; used on the UI thread.

#include <memory>
#include <optional>
#include <vector>

#include "app/config.h"
#include "app/dashboard/discovery.h"
#include "app/window/rows.h"
#include "app/window/weak_window.h"

namespace mw {

class MainWindow;
class SqliteRepository;

// What the handlers that read the store or start workers need of the live
// client; absent without a configuration.
struct WorkerContext {
  std::shared_ptr<SqliteRepository> database;
  std::shared_ptr<const AppConfig> config;
};

struct BoardCells {
  WeakWindow window;
  std::shared_ptr<DashboardState> dashboard_state;
  std::shared_ptr<std::vector<CardData>> all_cards;
};

// The row at `index` of the window's (filtered) `cards` model, when there is one.
std::optional<CardData> card_row(const MainWindow& window, int index);

// Recomputes the board from `all_cards` and the dashboard state.
void redraw_board(MainWindow& window, const BoardCells& cells);

}  // namespace mw
