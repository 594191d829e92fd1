#include "app/dashboard/product_tiles.h"

#include <algorithm>

#include "app/board/card_board.h"
#include "app/core/product_image_cache.h"
#include "app/dashboard/product_images.h"
#include "app/dashboard/window_rows.h"
#include "app/window/main_window.h"
#include "app/window/window_images.h"
#include "platform/text.h"
#include "platform/unicode_case.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// The tile shows the cached file, decoded off the UI thread when drawn.
ProductTile product_tile(const std::string& product_id, const std::string& name, const std::string& image_url,
                         int recipient_count) {
  const std::optional<std::filesystem::path> file = cached_image_path(product_id, image_url);
  WindowImage image = file ? image_file(*file) : WindowImage{};
  const bool has_image = !image.isNull();
  return ProductTile{.dimmed = false,
                     .has_image = has_image,
                     .image = std::move(image),
                     .image_hint = image_url,
                     .name = name,
                     .product_id = product_id,
                     .recipient_count = recipient_count};
}

}  // namespace

std::vector<ProductSummary> filter_products(std::span<const Product> products, std::span<const CardViewModel> cards) {
  return product_summaries(products, product_name_counts(cards));
}

std::vector<ProductSummary> product_summaries(std::span<const Product> products,
                                              const ProductNameCounts& cards_with_name) {
  struct Keyed {
    std::string key;
    ProductSummary row;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(products.size());
  for (const Product& product : products) {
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

void refresh_product_tiles(MainWindow& window, SqliteRepository* repository, const CardBoard& board,
                           const DashboardState& state) {
  if (!repository) return;
  // An unreadable catalogue shows like an empty one: the grid of the cards.
  show_product_tiles(window, repository->list_products().value_or(std::vector<Product>{}), board, state);
}

void show_product_tiles(MainWindow& window, std::span<const Product> products, const CardBoard& board,
                        const DashboardState& state) {
  if (products.empty()) {
    apply_filters(window, board, state.discovery);
    return;
  }

  std::vector<ProductTile> tiles;
  tiles.reserve(products.size());
  for (const ProductSummary& summary : product_summaries(products, board.product_name_counts())) {
    tiles.push_back(product_tile(summary.product_id, summary.name, summary.image_url.value_or(""),
                                 static_cast<int>(summary.recipient_count)));
  }
  window.set_product_tiles(std::move(tiles));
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

std::vector<ProductTile> product_tiles_model(std::vector<ProductListRow> rows) {
  std::vector<ProductTile> tiles;
  tiles.reserve(rows.size());
  for (const ProductListRow& row : rows) tiles.push_back(product_tile(row.product_id, row.name, row.image_url, 0));
  return tiles;
}

}  // namespace mw
