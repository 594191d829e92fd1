#pragma once
// The add-product form: opening, clearing and closing it, and creating the
// product. The product is stored at once under a new random id and a worker
// files its GitHub issue, both through the product actions; the worker then,
// on the UI thread, closes the form and shows the catalogue it read in the
// product grid, with each product's count of cards. Without a configuration
// nothing is stored or made, and the form says the settings come first.
// Handlers run on the UI thread; the worker reaches the window only through
// posted tasks.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dashboard/catalog_poll.h"
#include "app/dashboard/product_tiles.h"
#include "app/handlers/board_cells.h"
#include "service/db/records.h"

namespace mw {

inline constexpr std::string_view kProductNameRequired = "Product name is required";
inline constexpr std::string_view kProductIssueRefused =
    "Could not save product to GitHub. Check your connection and try again.";
// Without a configuration there is no store to keep the product or its
// issue's number in, so nothing is saved or made: the settings come first.
inline constexpr std::string_view kProductNeedsSettings = "GitHub is not set up. Fill in the Settings first.";

// The form's save: whether a worker runs, and the product GitHub refused
// last, which a retry with the same fields reuses. UI thread only.
struct AddProductSave {
  bool running = false;
  std::optional<Product> refused;
};

// `on-product-add-clicked`: shows the form with no error line; the fields keep their text.
std::function<void()> make_on_product_add_clicked(WeakWindow window);
// `on-add-product-submit`: nothing while a save runs; without a
// configuration only the form's `kProductNeedsSettings`.
std::function<void()> make_on_add_product_submit(Session& session);
// `on-add-product-discard`: hides and empties the form.
std::function<void()> make_on_add_product_discard(WeakWindow window);
// `on-add-product-name-changed`: typing a name clears the error line.
std::function<void(const std::string&)> make_on_add_product_name_changed(WeakWindow window);
// `on-add-product-shopify-url-changed` and `on-add-product-suggestion-selected`:
// nothing to do.
std::function<void(const std::string&)> make_on_add_product_text_ignored();
// `on-add-product-noop`.
std::function<void()> make_on_add_product_noop();

// Files the product's issue (`file_added_product`) and reports to the form
// and to `save`, also when GitHub cannot be reached at all. Runs on its own
// thread.
void product_issue_worker(Product product, WeakWindow window, std::optional<WorkerContext> context,
                          std::shared_ptr<AddProductSave> save, ProductListSink show_products);

// Where the product workers' UI-thread tasks hand the catalogue they read:
// the session's board takes it and the product grid is written from it, as
// every other path writes it. Call the result only while the window lives.
ProductListSink show_products_on_board(Session& session);

}  // namespace mw
