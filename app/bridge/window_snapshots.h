#pragma once
// What the bridge reports of the window's current state: the board's cards,
// the window state, the discovery controls, the product tiles and the
// product detail's units. Each reads one live window in one go, so an answer
// belongs to one moment between two UI events. UI thread only.

#include <nlohmann/json.hpp>

namespace mw {

class MainWindow;

// Bare array of the cards model's rows, in row order.
nlohmann::json read_cards(const MainWindow& window);
nlohmann::json read_window_state(const MainWindow& window);
nlohmann::json read_discovery(const MainWindow& window);
// Bare array of the product-tiles model's rows, in row order.
nlohmann::json read_product_tiles(const MainWindow& window);
nlohmann::json read_detail_units(const MainWindow& window);

}  // namespace mw
