#pragma once
// Giving a product an image: the desktop's file dialog lets the user pick a
// file; a worker caches it and shows it in the product detail at once, uploads it to the repository's
// "product-images" branch, stores its address with the product, rewrites the
// product's issue body and reloads the tiles and the board's square images.
// The handler runs on the UI thread; the worker on its own thread, reaching
// the window only through posted tasks.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/dashboard/product_tiles.h"
#include "app/handlers/board_cells.h"

namespace mw {

inline constexpr std::string_view kImageUploading = "Uploading product image...";
inline constexpr std::string_view kImageUploaded = "Product image uploaded";
inline constexpr std::string_view kImageUploadFailed = "Image upload failed. Check your connection and try again.";

// `on-product-sidecar-set-image` (product id): opens the file dialog
// "Select product image" over the window; a chosen file starts the worker, a
// cancelled dialog changes nothing.
std::function<void(const std::string&)> make_on_product_sidecar_set_image(Session& session);

// The worker's body for the chosen file; logs "[set-image]" lines. The
// catalogue it reads after the upload goes to `show_products`.
void set_image_worker(std::string product_id, std::filesystem::path file, WeakWindow window,
                      std::optional<WorkerContext> context, ProductListSink show_products);

}  // namespace mw
