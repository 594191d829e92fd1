#pragma once
// Small pieces of the product lookup dialog: its query matching, the height
// of its result list and the reset of its state. UI thread only.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace mw {

class MainWindow;

// An empty query matches; else the fully lower-cased text contains the fully
// lower-cased query.
bool name_matches_query(std::string_view text, std::string_view query);

// How a product answers a lookup query.
struct ProductQueryMatch {
  std::int32_t matching_serials = 0;  // 0 for an empty query
  bool name_matched = false;
  bool matches = false;  // the name, a serial, or an empty query

  bool operator==(const ProductQueryMatch&) const = default;
};
ProductQueryMatch product_matches_query(std::string_view product_name, std::span<const std::string> serial_ids,
                                        std::string_view query);

// Logical pixels: 32 per row plus 40, and 40 more for the "no results" line.
double lookup_results_height(std::size_t rows);

// Closes the dialog's sub-states: no expanded product, no new unit, no
// prompts, an empty search and no Shopify image fetch.
void reset_lookup_dialog(MainWindow& window);

}  // namespace mw
