#pragma once
// The product grid of the shipped-products view built from the stored
// catalogue: every product with the number of cards that carry it, and the
// plain product rows that the product workers read for the UI thread.
// `load_product_list` runs on any thread; everything else on the UI thread.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/board/card_board.h"
#include "app/board/discovery.h"
#include "app/board/view_model.h"
#include "app/window/rows.h"
#include "service/db/records.h"

namespace mw {

class MainWindow;
class SqliteRepository;

// A catalogue product with the number of cards that carry it.
struct ProductSummary {
  std::string product_id;
  std::string name;
  std::optional<std::string> image_url;
  std::size_t recipient_count = 0;

  bool operator==(const ProductSummary&) const = default;
};

// A catalogue product as a worker hands it to the UI thread; `image_url` is
// empty when the product has none.
struct ProductListRow {
  std::string product_id;
  std::string name;
  std::string image_url;

  bool operator==(const ProductListRow&) const = default;
};

// One row per product, counting the cards with a product name equal to the
// product's name ignoring ASCII letter case (a card counts once), sorted by
// the fully lower-cased name; equal names keep catalogue order.
std::vector<ProductSummary> filter_products(std::span<const Product> products, std::span<const CardViewModel> cards);
// The same from the board's counts of cards per product name.
std::vector<ProductSummary> product_summaries(std::span<const Product> products,
                                              const ProductNameCounts& cards_with_name);

// Rewrites `product-tiles` from the catalogue and the cards. Without a
// repository nothing happens; with an empty (or unreadable) catalogue the
// board refresh fills the grid from the cards instead.
void refresh_product_tiles(MainWindow& window, SqliteRepository* repository, const CardBoard& board,
                           const DashboardState& state);
// The same from a catalogue already read.
void show_product_tiles(MainWindow& window, std::span<const Product> products, const CardBoard& board,
                        const DashboardState& state);

// The catalogue in the store's order (by name); empty without a repository or
// when the read fails.
std::vector<ProductListRow> load_product_list(SqliteRepository* repository);

// The tiles of the rows, in their order, with cached images and no counts.
std::vector<ProductTile> product_tiles_model(std::vector<ProductListRow> rows);

}  // namespace mw
