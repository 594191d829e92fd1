#include "app/actions/product_actions.h"

#include <functional>

#include "app/actions/card_items.h"
#include "app/actions/queue/first_try.h"
#include "app/actions/queue/issue_creates.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/queue_edits.h"
#include "app/actions/write_guard.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/unsure_writes.h"
#include "integrations/shopify/product_image.h"
#include "platform/debug_form.h"
#include "platform/log.h"
#include "service/db/repository.h"

namespace mw::actions {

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
    return {};
  }
  return fill;
}

void store_product_image_url(SqliteRepository& database, std::string_view product_id, std::string_view image_url) {
  bool queued = false;
  auto committed = database.in_one_transaction([&] {
    if (auto read = database.get_product(product_id); !read || !*read) return;
    (void)count_user_save(database, RevisionKey::product(std::string(product_id)), "[set-image]");
    queued = store_image_with_body_edit(database, product_id, image_url, "[set-image]");
  });
  if (!committed) logf("[set-image] SQLite upsert failed: {}", to_string(committed.error()));
  if (committed && queued) wake_flusher();
}

std::expected<github::CreatedIssue, ProductIssueRefusal> create_product_issue(
    const github::SharedIssuesClient& issues, std::string_view product_id, std::string_view name,
    const std::optional<std::string>& shopify_url) {
  if (!issues) return std::unexpected(ProductIssueRefusal(std::in_place_index<0>, issues.error()));
  const std::string body = product_issue_body(product_id, std::nullopt, shopify_url);
  auto issue = (*issues)->create_product_issue(name, body);
  if (!issue) return std::unexpected(ProductIssueRefusal(std::in_place_index<1>, std::move(issue.error())));
  return std::move(*issue);
}

Product new_product(std::string product_id, std::string name, std::optional<std::string> shopify_url) {
  return Product{.product_id = std::move(product_id),
                 .name = std::move(name),
                 .image_url = std::nullopt,
                 .shopify_product_url = std::move(shopify_url),
                 .github_issue_number = std::nullopt};
}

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

// The queued create's first try: the product's issue number once it has one
// (also when the flusher took the edit first), else why not.
std::expected<std::int64_t, std::string> first_try_of_product_issue(const github::SharedIssuesClient& issues,
                                                                    SqliteRepository& database, const Product& product,
                                                                    std::int64_t id) {
  auto tried = first_try(database, github::found_issues_client(issues), id);
  if (!tried) return std::unexpected(tried.error().message());
  auto stored = database.get_product(product.product_id);
  if (stored && *stored && (*stored)->github_issue_number) return *(*stored)->github_issue_number;
  return std::unexpected("the product's issue create is still queued");
}

std::expected<std::int64_t, ProductIssueRefusal> try_queued_product_issue(const github::SharedIssuesClient& issues,
                                                                          SqliteRepository& database,
                                                                          const Product& product, std::int64_t id) {
  if (!issues) {
    logf("GhIssuesClient init failed: {}", issues.error());
    return std::unexpected(ProductIssueRefusal(std::in_place_index<0>, issues.error()));
  }
  auto number = first_try_of_product_issue(issues, database, product, id);
  if (!number) {
    logf("Failed to create product GH Issue: {}", number.error());
    return std::unexpected(
        ProductIssueRefusal(std::in_place_index<1>, github::GhIssuesError::transport(number.error())));
  }
  return *number;
}

}  // namespace

std::expected<std::int64_t, ProductIssueRefusal> file_added_product(const github::SharedIssuesClient& issues,
                                                                    SqliteRepository* database,
                                                                    const Product& product) {
  if (database) {
    // Not queued when the form's own store failed: there is no product row.
    if (const auto queued = queue_product_issue_create(*database, product.product_id, "[add-product]"))
      return try_queued_product_issue(issues, *database, product, *queued);
  }
  auto created = create_product_issue(issues, product.product_id, product.name, product.shopify_product_url);
  if (!created) {
    if (const auto* no_client = std::get_if<std::string>(&created.error()))
      logf("GhIssuesClient init failed: {}", *no_client);
    else
      logf("Failed to create product GH Issue: {}", to_string(std::get<github::GhIssuesError>(created.error())));
    return std::unexpected(std::move(created.error()));
  }
  const auto number = static_cast<std::int64_t>(created->number);
  if (!database) return number;
  // Only the number, unless the form's own store failed and there is no row.
  bool stored_number = false;
  if (auto stored = database->get_product(product.product_id); stored && *stored) {
    stored_number = database->set_product_issue_number(product.product_id, number).has_value();
  } else {
    Product numbered = product;
    numbered.github_issue_number = number;
    stored_number = database->upsert_product(numbered).has_value();
  }
  // Unstored, the mark stays: the next attempt takes this issue.
  if (stored_number) github::clear_unsure(created->mark);
  return number;
}

namespace {

// The card change that records a product: its reference when it has one,
// else only its name.
std::function<bool(Card&)> recording(std::string_view name, const std::optional<ProductRef>& ref) {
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
    return false;
  }
  return stored_product;
}

bool file_lookup_product(const github::SharedIssuesClient& issues, SqliteRepository* database, const Product& product) {
  // A stored product's create is queued first, so a refused one reaches
  // GitHub from the flusher later, as the add-product form's does.
  if (database) {
    if (const auto queued = queue_product_issue_create(*database, product.product_id, "[lookup-create]")) {
      if (!issues) {
        logf("[lookup-create] GhIssuesClient init failed: {}", issues.error());
        return false;
      }
      const auto number = first_try_of_product_issue(issues, *database, product, *queued);
      if (!number) {
        logf("[lookup-create] Failed to create mw-product issue for '{}': {}", product.name, number.error());
        return false;
      }
      logf("[lookup-create] Created mw-product issue #{} for '{}'", *number, product.name);
      return true;
    }
  }
  const auto created = create_product_issue(issues, product.product_id, product.name, product.shopify_product_url);
  if (!created) {
    if (const auto* no_client = std::get_if<std::string>(&created.error())) {
      logf("[lookup-create] GhIssuesClient init failed: {}", *no_client);
    } else {
      logf("[lookup-create] Failed to create mw-product issue for '{}': {}", product.name,
           debug_form(std::get<github::GhIssuesError>(created.error())));
    }
    return false;
  }
  if (!database) return true;
  const auto number = static_cast<std::int64_t>(created->number);
  if (auto stored = database->set_product_issue_number(product.product_id, number); !stored) {
    logf("[lookup-create] Failed to write issue number for {}: {}", product.product_id, debug_form(stored.error()));
    return false;
  }
  github::clear_unsure(created->mark);
  logf("[lookup-create] Created mw-product issue #{} for '{}'", number, product.name);
  return true;
}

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
