#pragma once
// The product image cache: one image file per product in the folder
// "product-images" beside the database, named after the product id and the
// image type read from the file's first bytes. Plain functions without state,
// called by the sync thread, the start-up pre-fetch thread and UI workers;
// every failure gives no result and at most one "[product-image]" line.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "service/db/repository.h"

namespace mw {

// Gives the cached file of the product's image, downloading it first when no
// usable file exists. Only "https://" URLs are fetched; an image of the
// program's own repository on GitHub's raw-file host goes through gh.
std::optional<std::filesystem::path> fetch_product_image(std::string_view url, std::string_view product_id);

// The body of the start-up pre-fetch thread: every stored product's image.
void prefetch_product_images(SqliteRepository& database);

// The database's folder plus "product-images"; none without an
// application-data folder.
std::optional<std::filesystem::path> image_cache_dir();

// The cache file the URL's own extension names ("jpg" unless the URL ends in
// one of jpg, jpeg, png, webp, gif). None for a product id that is not one
// file-name component.
std::optional<std::filesystem::path> cache_path_for_url(std::string_view product_id, std::string_view url);

// An existing, non-empty cache file of the product: the URL's own one, else
// the first of png, jpg, jpeg, webp that exists.
std::optional<std::filesystem::path> cached_image_path(std::string_view product_id, std::string_view url);

// The cache file for these bytes (their sniffed type); creates and writes nothing.
std::optional<std::filesystem::path> write_image_cache(std::string_view product_id, std::string_view bytes);

// Deletes the product's other cache files, keeping `keep`.
void remove_stale_image_variants(std::string_view product_id, const std::filesystem::path& keep);

// "png", "webp", or "jpg" for anything else (GIF included).
std::string sniff_image_extension(std::string_view bytes);

// One plain GET; the body bytes, or none after a logged failure.
std::optional<std::string> download_https(std::string_view url, std::string_view product_id);

// The file behind a raw-file URL of the program's repository, read through
// `gh api` with the user's login; none for any other URL.
std::optional<std::string> download_via_gh_api(std::string_view url);

}  // namespace mw
