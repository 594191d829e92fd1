#pragma once
// The product grid of the shipped-products view built from the stored
// catalogue: every product with the number of cards that carry it, and the
// plain product rows that the product workers read for the UI thread.
// `load_product_list` runs on any thread; everything else on the UI thread.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/board/card_board.h"
#include "app/board/discovery.h"
#include "app/board/filters.h"
#include "app/board/rows.h"
#include "app/board/view_model.h"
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

// One row per product with the board's count of cards whose product name
// equals the product's name ignoring ASCII letter case (a card counts once;
// `product_name_counts`), sorted by the fully lower-cased name; equal names
// keep catalogue order.
std::vector<ProductSummary> product_summaries(std::span<const Product> products,
                                              const ProductNameCounts& cards_with_name);

// The product grid of the shipped-products view, narrowed to the products
// whose name holds the view's search text (trimmed, any letter case): with a
// catalogue on the board, its products with the number of the board's cards
// that carry each, whatever the chip filters; without one, the product names
// of the cards the grid shape shows (`grid`, the board as filtered; none
// outside the grid shape gives nothing to write). Every path that writes
// `product-tiles` writes this, so one board state shows one grid however it
// was reached.
std::optional<std::vector<ProductTile>> product_grid(const CardBoard& board, const Board* grid,
                                                     const DiscoveryState& discovery);

// The catalogue (`products`, read from the store) becomes the board's and the
// grid is written from it; with an empty one the board refresh writes the
// grid of the cards. `refresh_product_tiles` reads the catalogue first; an
// unreadable one counts as empty; without a repository nothing happens.
void refresh_product_tiles(MainWindow& window, SqliteRepository* repository, CardBoard& board,
                           const DashboardState& state);
void show_product_tiles(MainWindow& window, std::vector<Product> products, CardBoard& board,
                        const DashboardState& state);
// The same with the rows a product worker read.
void show_product_list(MainWindow& window, std::vector<ProductListRow> rows, CardBoard& board,
                       const DashboardState& state);

// Where a product worker's UI-thread task hands the catalogue it read: to
// `show_product_list` over the session's board.
using ProductListSink = std::function<void(MainWindow&, std::vector<ProductListRow>)>;

// The catalogue in the store's order (by name); empty without a repository or
// when the read fails.
std::vector<ProductListRow> load_product_list(SqliteRepository* repository);

}  // namespace mw
