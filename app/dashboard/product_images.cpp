/*
 * Keeps decoded product pictures in a map keyed by product id, one map per thread. A lookup tries
 * the map first, then the image file on disk; storing and evicting change only the map and leave
 * the file alone.
 */
#include "app/dashboard/product_images.h"

#include <QString>
#include <string>
#include <unordered_map>

#include "app/remote/product_image_cache.h"

namespace mw {
namespace {

// Together with `std::equal_to<>` this lets `find` take a `string_view` without building a
// `std::string`. The standard gives both types the same hash for the same text, so stored keys are
// found.
struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

using ImageMap = std::unordered_map<std::string, QImage, StringHash, std::equal_to<>>;

ImageMap& thread_cache() {
  thread_local ImageMap cache;
  return cache;
}

}  // namespace

std::optional<QImage> cached_product_image(std::string_view product_id, std::string_view image_url) {
  ImageMap& cache = thread_cache();
  if (const auto hit = cache.find(product_id); hit != cache.end()) return hit->second;
  const auto path = cached_image_path(product_id, image_url);
  if (!path) return std::nullopt;
  QImage image(QString::fromStdString(path->string()));
  if (image.isNull()) return std::nullopt;
  cache.emplace(std::string(product_id), image);
  return image;
}

void store_cached_product_image(std::string_view product_id, QImage image) {
  thread_cache().insert_or_assign(std::string(product_id), std::move(image));
}

void evict_cached_product_image(std::string_view product_id) {
  ImageMap& cache = thread_cache();
  if (const auto hit = cache.find(product_id); hit != cache.end()) cache.erase(hit);
}

}  // namespace mw
