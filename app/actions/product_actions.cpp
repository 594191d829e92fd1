/*
 * Stores products and their images, and queues the matching GitHub edit in the same transaction as
 * the local change or after it. An image change wakes the flusher once its transaction is
 * committed. An issue create is instead tried at once on the calling thread, and the new number is
 * then read back from the store. Images fetched in the background carry a read mark taken before
 * the fetch, so they give way to a change made meanwhile.
 */
#include "app/actions/product_actions.h"

#include <functional>

#include <fmt/format.h>

#include "app/actions/card_items.h"
#include "app/actions/queue/first_try.h"
#include "app/actions/queue/issue_creates.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/queue_edits.h"
#include "app/actions/write_guard.h"
#include "integrations/shopify/product_image.h"
#include "platform/debug_form.h"
#include "platform/field_bounds.h"
#include "platform/log.h"
#include "service/db/repository.h"

namespace mw::actions {

// True only when the body edit was queued; a failed image write queues nothing. Both
// fill_missing_image and store_product_image_url call this inside their transaction, so the
// address and its edit are committed together, and leave the wake until after it.
bool store_image_with_body_edit(SqliteRepository& database, std::string_view product_id, std::string_view image_url,
                                std::string_view tag) {
  // Only the address: an issue number or a name stored since stays.
  if (auto stored = database.set_product_image_url(product_id, image_url); !stored) {
    logf("{} SQLite upsert failed: {}", tag, to_string(stored.error()));
    return false;
  }
  // The body tells what is stored now, so it is read after the write.
  return queue_product_body_edit(database, product_id, tag);
}

// The fetch ran outside any transaction, so the product is read again here. It must still exist,
// be unchanged since the mark and have no image; otherwise both flags stay false.
ImageFill fill_missing_image(SqliteRepository& database, const ReadMark& read, std::string_view product_id,
                             std::string_view image_url, std::string_view tag) {
  ImageFill fill;
  const auto committed = database.in_one_transaction([&] {
    auto stored = database.get_product(product_id);
    if (!stored || !*stored) return;
    if (!unchanged_since(database, read, RevisionKey::product(std::string(product_id)), tag)) return;
    if ((*stored)->image_url) {
      logf("{} Kept the image of product {}: it was given one during the fetch", tag, product_id);
      return;
    }
    fill.written = true;
    fill.queued = store_image_with_body_edit(database, product_id, image_url, tag);
  });
  if (!committed) {
    logf("{} SQLite upsert failed: {}", tag, committed.error().message);
    // The flags may have been set before the commit failed, so a fresh result is returned rather
    // than `fill`.
    return {};
  }
  return fill;
}

// Replaces an image the product already has, unlike fill_missing_image. A product that cannot be
// read or is not stored is left alone: no save is counted and nothing is queued.
void store_product_image_url(SqliteRepository& database, std::string_view product_id, std::string_view image_url) {
  bool queued = false;
  auto committed = database.in_one_transaction([&] {
    if (auto read = database.get_product(product_id); !read || !*read) return;
    (void)count_user_save(database, RevisionKey::product(std::string(product_id)), "[set-image]");
    queued = store_image_with_body_edit(database, product_id, image_url, "[set-image]");
  });
  if (!committed) logf("[set-image] SQLite upsert failed: {}", to_string(committed.error()));
  // Waking inside the transaction could let the flusher list the queue before the edit is
  // committed. As a wake during a pass is not kept, the edit could then wait out the 60 s
  // interval.
  if (committed && queued) wake_flusher();
}

Product new_product(std::string product_id, std::string name, std::optional<std::string> shopify_url) {
  return Product{.product_id = std::move(product_id),
                 .name = std::move(name),
                 .image_url = std::nullopt,
                 .shopify_product_url = std::move(shopify_url),
                 .github_issue_number = std::nullopt};
}

// No value means the product is accepted. The name is checked first, so when both are too long
// only the name is reported; a missing address is not checked.
std::optional<std::string> product_refusal(std::string_view name, const std::optional<std::string>& shopify_url) {
  if (!bounds::within(bounds::kProductName, name)) return bounds::too_long(bounds::kProductName);
  if (shopify_url && !bounds::within(bounds::kProductShopifyUrl, *shopify_url))
    return bounds::too_long(bounds::kProductShopifyUrl);
  return std::nullopt;
}

// A failure is only logged. The product can still be filed afterwards, because queue_create_of
// stores it when it finds no row.
void store_added_product(SqliteRepository& database, const Product& product) {
  const auto done = database.in_one_transaction([&] {
    if (auto stored = database.upsert_product(product); !stored)
      logf("[add-product] Failed to write product to SQLite: {}", to_string(stored.error()));
    else
      (void)count_user_save(database, RevisionKey::product(product.product_id), "[add-product]");
  });
  if (!done) logf("[add-product] Failed to write product to SQLite: {}", to_string(done.error()));
}

namespace {

constexpr std::string_view kWriteFailed = "SQLite write error: ";

// Queues the product's issue create, written as tried, storing the product
// first when it has no row (its own store failed): one transaction, so the
// create never names a product that is not stored. The edit's id.
std::expected<std::int64_t, WriteFailure> queue_create_of(SqliteRepository& database, const Product& product,
                                                          std::string_view tag) {
  // Starts as success, so a product that already has a row does not count as a failed store. The
  // lambda returns nothing; its errors leave through this variable.
  DbResult<void> stored;
  std::optional<std::int64_t> queued;
  const auto committed = database.in_one_transaction([&] {
    auto held = database.get_product(product.product_id);
    if (!held) {
      stored = std::unexpected(std::move(held.error()));
      return;
    }
    // A row already there is not overwritten, which keeps whatever was saved to it since `product`
    // was built.
    if (!*held) {
      stored = database.upsert_product(product);
      if (!stored) return;
      (void)count_user_save(database, RevisionKey::product(product.product_id), tag);
    }
    queued = queue_product_issue_create(database, product.product_id, tag);
  });
  // The commit is checked first, since `queued` may hold the id of an edit that was never
  // committed. The store error comes next: it also leaves `queued` empty and would otherwise be
  // reported as a create that was not queued.
  if (!committed) return std::unexpected(local_failure(WriteStep::store, kWriteFailed, to_string(committed.error())));
  if (!stored) return std::unexpected(local_failure(WriteStep::store, kWriteFailed, to_string(stored.error())));
  if (!queued) return std::unexpected(local_failure(WriteStep::store, kWriteFailed, "the create was not queued"));
  return *queued;
}

// The one way a product's issue is made: its create queued, then its first
// try. The product's issue number once it has one (also when the flusher
// took the edit first), else why not.
std::expected<std::int64_t, WriteFailure> file_product(const github::SharedIssuesClient& issues,
                                                       SqliteRepository* database, const Product& product,
                                                       std::string_view tag) {
  if (!database) return std::unexpected(local_failure(WriteStep::store, "", "no store to queue the create in"));
  // Queued before the client is looked at, so that without gh the create is already in the queue
  // for a later pass.
  const auto queued = queue_create_of(*database, product, tag);
  if (!queued) return std::unexpected(queued.error());
  // The live client's probe found no gh: the create waits for the flusher.
  if (!issues) return std::unexpected(local_failure(WriteStep::no_gh, "", issues.error()));
  auto tried = first_try(*database, github::found_issues_client(issues), *queued);
  if (!tried) return std::unexpected(std::move(tried.error()));
  // The value of `tried` is not used: whether this try or the flusher applied the create, the
  // number is looked up in the product's row. A try that did not fail can still leave no number
  // there, for instance while the edit is being tried elsewhere.
  auto stored = database->get_product(product.product_id);
  if (stored && *stored && (*stored)->github_issue_number) return *(*stored)->github_issue_number;
  return std::unexpected(local_failure(WriteStep::not_ready, "", "the product's issue create is still queued"));
}

// A failed product create's line: gh not found ("{prefix}GhIssuesClient
// init failed: {}"), else `failed` and the failure.
void log_product_create_failure(const WriteFailure& failure, std::string_view prefix, std::string_view failed) {
  // `failed` is not used when gh is missing. With the lookup's prefix the line then reads
  // "[lookup-create] GhIssuesClient init failed: " and the detail.
  if (failure.step == WriteStep::no_gh)
    logf("{}GhIssuesClient init failed: {}", prefix, failure.detail);
  else
    logf("{}{}", failed, failure.message());
}

}  // namespace

// The failure is both logged and returned, so a caller need not log it again.
std::expected<std::int64_t, WriteFailure> file_added_product(const github::SharedIssuesClient& issues,
                                                             SqliteRepository* database, const Product& product) {
  auto number = file_product(issues, database, product, "[add-product]");
  if (!number) log_product_create_failure(number.error(), "", "Failed to create product GH Issue: ");
  return number;
}

namespace {

// The card change that records a product: its reference when it has one,
// else only its name.
std::function<bool(Card&)> recording(std::string_view name, const std::optional<ProductRef>& ref) {
  // The function keeps a view of the name and a reference to `ref`, so it must not be called after
  // either is gone. Both users pass it straight to edit_stored_card while their own variables are
  // alive.
  return [name, &ref](Card& card) {
    if (ref)
      record_product_on_card(card, name, *ref);
    else
      record_product_name(card, name);
    return true;
  };
}

}  // namespace

void add_product_to_card(SqliteRepository& database, std::string_view card_id, std::string_view name,
                         const std::optional<ProductRef>& ref) {
  (void)edit_stored_card(database, card_id, recording(name, ref));
}

// The card is edited even when the product write fails, and the false result tells the caller that
// the product has no stored row from this call. Filing it later stores the missing row before
// queuing the create.
bool create_product_on_card(SqliteRepository& database, const Product& product, std::string_view card_id) {
  bool stored_product = false;
  const auto done = database.in_one_transaction([&] {
    if (auto stored = database.upsert_product(product); !stored)
      logf("[lookup-create] Failed to write product to SQLite: {}", debug_form(stored.error()));
    else
      stored_product = true;
    if (stored_product) (void)count_user_save(database, RevisionKey::product(product.product_id), "[lookup-create]");
    const std::optional<ProductRef> ref = ProductRef{product.product_id, std::nullopt, product.name};
    (void)edit_stored_card(database, card_id, recording(product.name, ref));
  });
  if (!done) {
    logf("[lookup-create] Failed to write product to SQLite: {}", debug_form(done.error()));
    // False even if the upsert went through, because the transaction that held it was not
    // committed.
    return false;
  }
  return stored_product;
}

std::expected<std::int64_t, WriteFailure> file_lookup_product(const github::SharedIssuesClient& issues,
                                                              SqliteRepository* database, const Product& product) {
  auto number = file_product(issues, database, product, "[lookup-create]");
  if (!number) {
    log_product_create_failure(
        number.error(), "[lookup-create] ",
        fmt::format("[lookup-create] Failed to create mw-product issue for '{}': ", product.name));
    return number;
  }
  logf("[lookup-create] Created mw-product issue #{} for '{}'", *number, product.name);
  return number;
}

// Without a database the image is still fetched, but then dropped. A product that was changed or
// given an image during the fetch keeps what it has, and the flusher is not woken.
void store_shopify_image(SqliteRepository* database, std::string_view product_id, std::string_view handle) {
  // Taken before the store is asked, which may take a minute.
  const ReadMark read = database ? begin_background_read(*database, "[lookup-create]") : kNoRead;
  const std::optional<std::string> image = shopify::fetch_shopify_product_image(handle);
  if (!image || !database) return;
  const ImageFill fill = fill_missing_image(*database, read, product_id, *image, "[lookup-create]");
  if (!fill.written) return;
  logf("[lookup-create] Fetched image for '{}': {}", product_id, *image);
  if (fill.queued) wake_flusher();
}

}  // namespace mw::actions
