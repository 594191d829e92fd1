#pragma once
// The user's writes of a new product: the add-product form's save and the
// lookup's "create product". Each stores the product at once without an
// issue; a worker then queues its "mw-product" issue create and gives it its
// first try, the one way a product's issue is made (issue_creates.h), which
// stores the number and converges the issue to the product as stored. Each
// operation keeps its own log lines.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/actions/queue/issue_creates.h"
#include "app/actions/write_guard.h"
#include "app/core/write_failure.h"
#include "integrations/github/issues_client.h"
#include "service/api/product_refs.h"
#include "service/db/records.h"

namespace mw {
class SqliteRepository;
}  // namespace mw

namespace mw::actions {

// Stores the product's new image address and, in the same transaction, queues
// the "UpdateProductBody" edit of its issue with the body as now stored
// (replacing an older one), then wakes the flusher. A product that is not
// stored is left alone; one without an issue only gets its address, which its
// issue's create, queued or under way, converges to. A failed
// write is logged as "[set-image] SQLite upsert failed: {}". Any thread.
void store_product_image_url(SqliteRepository& database, std::string_view product_id, std::string_view image_url);
// Its writes, for any writer of a product's image inside its own transaction:
// the stored product's address set and its body edit queued. True when the
// edit was queued (the caller wakes the flusher after the commit); failures
// are logged under `tag` as above.
bool store_image_with_body_edit(SqliteRepository& database, std::string_view product_id, std::string_view image_url,
                                std::string_view tag);

// What a fill of a product's missing image did: it wrote the address, and
// queued the issue's body edit with it (the caller wakes the flusher).
struct ImageFill {
  bool written = false;
  bool queued = false;
};
// The store's image address for a product, found after a wait on the store
// that began at `read`: in one transaction, written (with its body edit, as
// store_image_with_body_edit) only while the product is stored, still has no
// image and was not saved since `read`; a product kept so is logged under
// `tag`. Any thread.
ImageFill fill_missing_image(SqliteRepository& database, const ReadMark& read, std::string_view product_id,
                             std::string_view image_url, std::string_view tag);

// A new product as both operations store it first: no image, no issue.
Product new_product(std::string product_id, std::string name, std::optional<std::string> shopify_url);

// Why the form's name or Shopify address cannot make a product: past its
// bound (bounds::kProductName, the issue title the products sync reads back
// as the name; bounds::kProductShopifyUrl). Both forms refuse it before
// anything is stored or queued. None when both fit.
std::optional<std::string> product_refusal(std::string_view name, const std::optional<std::string>& shopify_url);

// The add-product form's save: stores the product; a failure is logged as
// "[add-product] Failed to write product to SQLite: {}". UI thread.
void store_added_product(SqliteRepository& database, const Product& product);
// The form's worker: the product's issue through the queue, never made
// beside it. The product's "CreateProductIssue" is queued (written as tried),
// with the product stored first in the same transaction when the form's own
// store failed and there is no row, and this is its first try: refused, it
// stays queued and the flusher retries it with back-off, so the product
// reaches GitHub whatever the form does next. The product's issue number, or
// the typed failure, logged ("GhIssuesClient init failed: {}", "Failed to
// create product GH Issue: {}"). Without a `database` (no configuration)
// there is no queue, and nothing is made.
std::expected<std::int64_t, WriteFailure> file_added_product(const github::SharedIssuesClient& issues,
                                                             SqliteRepository* database, const Product& product);

// The lookup's choice of a product: records it on the stored card `card_id`
// (its reference when it has one, else only its name) with the card issue's
// edits queued; a card that is not stored is left alone. UI thread.
void add_product_to_card(SqliteRepository& database, std::string_view card_id, std::string_view name,
                         const std::optional<ProductRef>& ref);

// The lookup's "create product": stores the product and records it on the
// stored card `card_id` with the card issue's edits queued, in one
// transaction. A failed product write is logged as "[lookup-create] Failed to
// write product to SQLite: {}" and the card still records it; a card that is
// not stored is left alone. True when the product is stored. UI thread.
bool create_product_on_card(SqliteRepository& database, const Product& product, std::string_view card_id);
// The lookup's issue worker: the product's issue through the queue, as the
// form's worker files it (a product the lookup could not store is stored
// with its create), each outcome logged under "[lookup-create]". The issue
// number, or the typed failure (a refused create stays queued).
std::expected<std::int64_t, WriteFailure> file_lookup_product(const github::SharedIssuesClient& issues,
                                                              SqliteRepository* database, const Product& product);
// The lookup's image worker: the image of the store's product `handle`,
// written on the product by fill_missing_image, from a read begun before the
// store was asked: an image the user picks meanwhile stays, and one written
// reaches the issue through its queued body edit. Only the image address, so
// an issue number stored meanwhile stays. Nothing without a `database`.
void store_shopify_image(SqliteRepository* database, std::string_view product_id, std::string_view handle);

}  // namespace mw::actions
