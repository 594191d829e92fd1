#pragma once
// The UI thread's product image cache: product id to the decoded picture of
// the product's cached image file. Each thread has its own map (only the UI
// thread uses one), so no lock is needed. An entry lives until it is evicted,
// so a grid rebuilt on every search keystroke decodes each file once.

#include <QImage>
#include <optional>
#include <string_view>

namespace mw {

// The cached picture of the product; on a miss the product's image file is
// looked up (none for an empty URL) and decoded, and kept only on success.
// A hit is returned whatever URL is passed.
std::optional<QImage> cached_product_image(std::string_view product_id, std::string_view image_url);

// Puts a freshly loaded picture in place of the product's entry.
void store_cached_product_image(std::string_view product_id, QImage image);

// Forgets the product's picture, so the next request reads its file again
// (after a new image was uploaded).
void evict_cached_product_image(std::string_view product_id);

}  // namespace mw
