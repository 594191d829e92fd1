#pragma once
// The sync cycle's product step: products and their serial units read back
// from the "mw-product" issues and their sub-issues into the local store,
// stale products removed, and missing product images taken from the store
// and written back into the product issue through a queued edit. What the
// user saved during a read stays as saved (actions/write_guard.h). Runs on
// the sync thread.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "integrations/github/issues_client.h"
#include "integrations/shopify/rest_client.h"
#include "service/db/repository.h"

namespace mw::sync {

// Stores every product of an open "mw-product" issue and its units (a unit
// with live queued edits is left alone, a product with a queued body edit
// keeps its stored image address, and a product or unit the user saved after
// the listing began keeps what was saved), removes stored products whose
// issue is no longer open (only after a whole listing: one that refused an
// issue or stopped at its limit removes nothing, with one log line), and
// with a store client fills in missing images:
// the store's image goes only on a product that still has none and that the
// user has not saved since it was read, and its issue body edit is queued.
// The number of product issues read, or an error text.
std::expected<std::size_t, std::string> sync_products(const github::GhIssuesClient& issues, SqliteRepository& database,
                                                      const shopify::ShopifyClient* store);

// Rewrites the product issue's body at once, its JSON block carrying the
// image address; the title is not touched. The image fill queues its edit
// instead, so nothing calls this now.
std::expected<void, std::string> update_product_issue_body(const github::GhIssuesClient& issues,
                                                           std::int64_t issue_number, std::string_view product_id,
                                                           const std::optional<std::string>& shopify_product_url,
                                                           std::string_view image_url);

// The store's product id: the digits after the address's last "/", before
// any "?"; none when that is empty or holds anything but ASCII digits.
std::optional<std::string> shopify_product_id(std::string_view shopify_product_url);

}  // namespace mw::sync
