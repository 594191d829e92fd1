/*
 * Builds the product grid from the board's catalogue, or from the cards while that catalogue is
 * empty. The refresh and list functions both end in `show_product_tiles`, which gives the board
 * its catalogue before `product_grid` reads it. Without a catalogue it hands over to
 * `apply_filters`, which calls `product_grid` again with a filtered board. `load_product_list`
 * touches neither window nor board, so a worker can run it and pass its rows on to
 * `show_product_list`.
 */
#include "app/dashboard/product_tiles.h"

#include <algorithm>

#include "app/board/card_board.h"
#include "app/board/picture.h"
#include "app/board/recipient_tiles.h"
#include "app/dashboard/product_images.h"
#include "app/dashboard/window_rows.h"
#include "app/remote/product_image_cache.h"
#include "app/window/main_window.h"
#include "platform/text.h"
#include "platform/unicode_case.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// The tile shows the cached file, decoded off the UI thread when drawn.
ProductTile product_tile(const std::string& product_id, const std::string& name, const std::string& image_url,
                         int recipient_count) {
  const std::optional<std::filesystem::path> file = cached_image_path(product_id, image_url);
  Picture image = file ? picture_file(*file) : Picture{};
  // Read before `image` is moved into the tile below; afterwards the picture could no longer be
  // asked.
  const bool has_image = !image.empty();
  return ProductTile{.dimmed = false,
                     .has_image = has_image,
                     .image = std::move(image),
                     .image_hint = image_url,
                     .name = name,
                     .product_id = product_id,
                     .recipient_count = recipient_count};
}

}  // namespace

std::vector<ProductSummary> product_summaries(std::span<const Product> products,
                                              const ProductNameCounts& cards_with_name) {
  // The sort key is made once per product and travels with its row, so the comparisons never
  // lower-case a name again.
  struct Keyed {
    std::string key;
    ProductSummary row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(products.size());
  for (const Product& product : products) {
    // Two lower-casings on purpose: the counts are looked up by the ASCII-lowered name, the sort
    // uses the fully lowered one. An accented capital stays as it is in the first and changes in
    // the second, so one key cannot serve for both.
    const auto count = cards_with_name.find(text::to_lower_ascii(product.name));
    keyed.push_back({text::to_lower_full(product.name),
                     ProductSummary{.product_id = product.product_id,
                                    .name = product.name,
                                    .image_url = product.image_url,
                                    .recipient_count = count == cards_with_name.end() ? 0 : count->second}});
  }
  std::ranges::stable_sort(keyed, [](const Keyed& a, const Keyed& b) { return text::byte_less(a.key, b.key); });

  std::vector<ProductSummary> rows;
  rows.reserve(keyed.size());
  for (Keyed& entry : keyed) rows.push_back(std::move(entry.row));
  return rows;
}

std::optional<std::vector<ProductTile>> product_grid(const CardBoard& board, const Board* grid,
                                                     const DiscoveryState& discovery) {
  // The grid belongs to the shipped-products view, whichever mode is current
  // when it is written, so it is narrowed by that view's own search.
  const std::string query = search_query(discovery.mode_state(ViewMode::ByProductShipped).search_text);
  // An empty query lets every name through. Otherwise the name is lowered to match the query: a
  // search for "LAS" finds "Glasses".
  const auto named = [&query](std::string_view name) {
    return query.empty() || text::to_lower_full(name).find(query) != std::string::npos;
  };
  std::vector<ProductTile> tiles;
  if (board.catalogue().empty()) {
    // The only way to get no value: an empty catalogue and no filtered board. A caller that passes
    // a board can rely on a result, even if it is an empty list.
    if (!grid) return std::nullopt;
    tiles = build_shipped_product_tiles(board.rows_at(grid->tile_rows), grid->dimmed_items);
    std::erase_if(tiles, [&](const ProductTile& tile) { return !named(tile.name); });
    return tiles;
  }
  tiles.reserve(board.catalogue().size());
  for (const ProductSummary& summary : product_summaries(board.catalogue(), board.product_name_counts())) {
    if (!named(summary.name)) continue;
    tiles.push_back(product_tile(summary.product_id, summary.name, summary.image_url.value_or(""),
                                 static_cast<int>(summary.recipient_count)));
  }
  return tiles;
}

void refresh_product_tiles(MainWindow& window, SqliteRepository* repository, CardBoard& board,
                           const DashboardState& state) {
  if (!repository) return;
  show_product_tiles(window, repository->list_products().value_or(std::vector<Product>{}), board, state);
}

void show_product_tiles(MainWindow& window, std::vector<Product> products, CardBoard& board,
                        const DashboardState& state) {
  board.set_catalogue(std::move(products));
  // With a null grid, no value means exactly that the catalogue is empty, so the cards must supply
  // the tiles.
  if (auto tiles = product_grid(board, nullptr, state.discovery)) {
    // The result count is shared by all views. It is written here only while the product grid is
    // on screen; otherwise the tiles are refreshed in the background and the visible view keeps
    // its own number.
    if (state.discovery.mode() == ViewMode::ByProductShipped && window.get_show_option_grid())
      window.set_search_result_count(static_cast<int>(tiles->size()));
    window.set_product_tiles(std::move(*tiles));
  } else {
    apply_filters(window, board, state.discovery);
  }
}

void show_product_list(MainWindow& window, std::vector<ProductListRow> rows, CardBoard& board,
                       const DashboardState& state) {
  std::vector<Product> products;
  products.reserve(rows.size());
  for (ProductListRow& row : rows) {
    // An empty URL becomes an absent one again, undoing the `value_or("")` of `load_product_list`,
    // so both routes give the board the same kind of product.
    products.push_back(
        Product{.product_id = std::move(row.product_id),
                .name = std::move(row.name),
                .image_url = row.image_url.empty() ? std::nullopt : std::optional(std::move(row.image_url))});
  }
  show_product_tiles(window, std::move(products), board, state);
}

std::vector<ProductListRow> load_product_list(SqliteRepository* repository) {
  if (!repository) return {};
  auto products = repository->list_products();
  if (!products) return {};
  std::vector<ProductListRow> rows;
  rows.reserve(products->size());
  for (Product& product : *products) {
    rows.push_back(ProductListRow{.product_id = std::move(product.product_id),
                                  .name = std::move(product.name),
                                  .image_url = std::move(product.image_url).value_or("")});
  }
  return rows;
}

}  // namespace mw
