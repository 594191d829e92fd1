/*
 * Compares lookup queries with names and serials after full lower-casing, sizes the result list
 * and puts the dialog back to its starting state.
 */
#include "app/dashboard/lookup_helpers.h"

#include "app/window/main_window.h"
#include "platform/unicode_case.h"

namespace mw {

bool name_matches_query(std::string_view text, std::string_view query) {
  return query.empty() || text::to_lower_full(text).find(text::to_lower_full(query)) != std::string::npos;
}

ProductQueryMatch product_matches_query(std::string_view product_name, std::span<const std::string> serial_ids,
                                        std::string_view query) {
  // An empty query accepts the product without counting serials; otherwise find would report each
  // serial as a hit.
  if (query.empty()) return {.matching_serials = 0, .name_matched = true, .matches = true};
  const std::string lowered = text::to_lower_full(query);
  ProductQueryMatch match;
  match.name_matched = text::to_lower_full(product_name).find(lowered) != std::string::npos;
  // Serials are counted even when the name matched, so the caller gets both answers.
  for (const std::string& serial : serial_ids) {
    if (text::to_lower_full(serial).find(lowered) != std::string::npos) ++match.matching_serials;
  }
  match.matches = match.name_matched || match.matching_serials > 0;
  return match;
}

// Three rows give 3 * 32 + 40 = 136; no rows give 40 + 40 = 80.
double lookup_results_height(std::size_t rows) { return static_cast<double>(rows) * 32 + 40 + (rows == 0 ? 40 : 0); }

void reset_lookup_dialog(MainWindow& window) {
  window.set_lookup_expanded_product_id("");
  window.set_lookup_new_unit_product_id("");
  window.set_lookup_new_unit_serial("");
  window.set_lookup_move_prompt_open(false);
  window.set_lookup_search_text("");
  window.set_lookup_create_product_open(false);
  window.set_shopify_fetching_image(false);
  window.set_shopify_image_url("");
}

}  // namespace mw
