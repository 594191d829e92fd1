// View modes, per-mode state, the Escape ladder and refresh records.
#include "app/board/discovery.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

using namespace std::chrono_literals;
using Clock = DiscoveryState::Clock;

// Tab numbers run from 0 to 3. A fresh state is on tab 0, so moving up wraps to the last mode and
// moving down wraps back. select_tab clamps instead of wrapping: -1 lands on tab 0 and 7 on tab 3.
TEST(Discovery, ModesCycleAndTabsClamp) {
  DiscoveryState d;
  EXPECT_EQ(d.mode_up(), ViewMode::ByProductShipped);
  EXPECT_EQ(d.mode_down(), ViewMode::ByStatusUpdated);
  EXPECT_EQ(d.mode_down(), ViewMode::ByShipDate);
  EXPECT_EQ(d.select_tab(-1), ViewMode::ByStatusUpdated);
  EXPECT_EQ(d.select_tab(7), ViewMode::ByProductShipped);
  EXPECT_EQ(mode_name(ViewMode::ByRecipient), "ByRecipient");
}

TEST(Discovery, EachModeKeepsItsOwnState) {
  DiscoveryState d;
  d.select_tab(1);
  d.set_search_text("anna");
  d.select_tab(2);
  EXPECT_EQ(d.current().search_text, "");
  d.select_tab(1);
  EXPECT_EQ(d.current().search_text, "anna");

  d.toggle_status("Delivered");
  EXPECT_EQ(d.current().status_filters.size(), 1u);
  d.toggle_status("Delivered");
  EXPECT_TRUE(d.current().status_filters.empty());
}

TEST(Discovery, EscapeLadder) {
  const Clock::time_point t0{};
  DiscoveryState d;
  d.select_tab(2);
  d.select_tile("Anna");
  d.set_search_text("x");
  d.toggle_status("Packing");

  // With true as the first argument the press does nothing, so the search text survives it.
  EXPECT_EQ(d.on_escape(true, t0), EscapeAction::None);
  EXPECT_EQ(d.current().search_text, "x");
  EXPECT_EQ(d.on_escape(false, t0), EscapeAction::SearchCleared);
  EXPECT_EQ(d.current().tile_selected, true);
  EXPECT_EQ(d.on_escape(false, t0), EscapeAction::BackToGrid);
  EXPECT_EQ(d.current().tile_selected, false);
  EXPECT_FALSE(d.current().selected_tile);
  // The search and tile steps leave no press time behind. Only the filters step records one, so a
  // quick run of earlier presses cannot count towards leaving the mode.
  EXPECT_FALSE(d.last_escape());

  EXPECT_EQ(d.on_escape(false, t0), EscapeAction::FiltersCleared);
  EXPECT_TRUE(d.current().status_filters.empty());
  EXPECT_EQ(d.on_escape(false, t0 + 501ms), EscapeAction::FiltersCleared);  // too slow: starts over
  EXPECT_EQ(d.mode(), ViewMode::ByRecipient);
  // The late press at 501ms became the new first press, so this one is exactly 500ms after it and
  // the limit is inclusive.
  EXPECT_EQ(d.on_escape(false, t0 + 1001ms), EscapeAction::BackToStatusUpdated);
  EXPECT_EQ(d.mode(), ViewMode::ByStatusUpdated);
  // Leaving the mode uses up the pair. Only 99ms have passed, yet this press counts as a first one
  // again.
  EXPECT_EQ(d.on_escape(false, t0 + 1100ms), EscapeAction::FiltersCleared);

  EXPECT_EQ(escape_label(EscapeAction::BackToStatusUpdated), "Back to Status Updated");
  EXPECT_EQ(escape_label(EscapeAction::None), "");
}

TEST(Discovery, EscapeWithABackwardsClockCountsAsQuick) {
  const Clock::time_point t0{10s};
  DiscoveryState d;
  d.on_escape(false, t0);
  EXPECT_EQ(d.on_escape(false, t0 - 5s), EscapeAction::BackToStatusUpdated);
}

TEST(DashboardState, RefreshRecords) {
  DashboardState state{ArchiveStore{}};
  state.set_refresh_failed("Anna", "timed out");
  // Ending a refresh keeps the last error, while starting one drops it.
  state.set_refreshing("Anna", false);
  EXPECT_EQ(state.refresh.at("Anna"), (CardRefreshState{RefreshStatus::Idle, "timed out"}));
  state.set_refreshing("Anna", true);
  EXPECT_EQ(state.refresh.at("Anna"), (CardRefreshState{RefreshStatus::Refreshing, std::nullopt}));
}

}  // namespace
}  // namespace mw
