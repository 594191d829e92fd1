#include "app/sync/products_sync.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "app/actions/product_actions.h"
#include "app/actions/queue/issue_numbers.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "app/actions/write_guard.h"
#include "app/remote/product_image_cache.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/http/http_client.h"
#include "integrations/http/listing.h"
#include "integrations/http/url_encoding.h"
#include "platform/debug_form.h"
#include "platform/json_read.h"
#include "platform/log.h"

namespace mw::sync {
namespace {

// One unit issue as read from GitHub: the unit its body names, and the body.
struct ListedUnit {
  SerialInstance unit;
  std::string body;
};

// One open product issue as read from GitHub: the product, its body, and the
// units of its sub-issues whose bodies could be read.
struct ProductIssue {
  Product product;
  std::string body;
  std::vector<ListedUnit> units;
};

std::vector<ListedUnit> read_units(const github::GhIssuesClient& issues, std::uint64_t product_issue) {
  std::vector<ListedUnit> units;
  auto subs = issues.list_sub_issues(product_issue);
  if (!subs) {
    logf("Failed to list subissues for product #{}: {}", product_issue, debug_form(subs.error()));
    return units;
  }
  if (!subs->whole()) {
    // Nothing goes for being absent from this list, so a partial one only
    // says what it could not read.
    logf("[sync] The sub-issues of product #{} were not read whole: {}", product_issue,
         http::left_out_summary(subs->left_out));
  }
  for (const github::SubIssue& sub : subs->rows) {
    auto body = github::parse_unit_issue_body(sub.body);
    if (!body) {
      logf("Skipping unit issue #{}: {}", sub.number, body.error());
      continue;
    }
    units.push_back({.unit = {.serial_id = body->serial_id,
                              .product_id = body->product_id,
                              .state = body->state,
                              .assigned_card_id = body->assigned_card_id,
                              .assigned_at = std::nullopt,
                              .github_issue_number = static_cast<std::int64_t>(sub.number)},
                     .body = sub.body});
  }
  return units;
}

// Rows by product id and by unit entity id.
struct RowIds {
  std::set<std::string> products;
  std::set<std::string> units;
};

// The rows stored without an issue number (`numberless`), and those of them
// whose issue create is queued, live or dead (`creating`). Such a row found
// in the listing takes its number through the one door
// (store_issue_number), which converges its issue to what the row holds and
// settles its queued create. A row being created holds what the user made
// and saved, which the issue may lack; any other takes what the listing
// shows first, as the guards allow.
struct Numberless {
  RowIds numberless;
  RowIds creating;
};

Numberless numberless_rows(SqliteRepository& database) {
  Numberless rows;
  if (auto products = database.list_products()) {
    for (Product& product : *products)
      if (!product.github_issue_number) rows.numberless.products.insert(std::move(product.product_id));
  }
  (void)database.for_each_serial_instance([&](SerialInstance& unit) {
    if (!unit.github_issue_number)
      rows.numberless.units.insert(actions::unit_entity_id(unit.product_id, unit.serial_id));
  });
  if (auto queued = database.list_pending_edits()) {
    for (PendingEdit& edit : *queued) {
      if (edit.edit_type == actions::kCreateProductIssue) rows.creating.products.insert(std::move(edit.entity_id));
      if (edit.edit_type == actions::kCreateUnitIssue) rows.creating.units.insert(std::move(edit.entity_id));
    }
  }
  return rows;
}

// A number the listing found for a row stored without one.
struct Adoption {
  RevisionKey row;
  actions::IssueAsRead issue;
};

// Stores one product's units; a unit with live queued edits keeps its local
// state until the flusher has written it to GitHub. An older edit queued under
// the bare serial cannot tell products apart, so it shields every unit with
// that serial until it is flushed. A unit the user saved during the listing
// (`saved`) keeps what was saved. A unit stored without a number takes it
// through the door (`adopt`) once the listing's writes are committed.
void store_units(SqliteRepository& database, const ProductIssue& listed, const actions::SavedRows& saved,
                 const Numberless& rows, std::vector<Adoption>& adopt) {
  const auto pending =
      database.entities_with_pending_edits(actions::kUnitEntity).value_or(std::unordered_set<std::string>{});
  for (const auto& [unit, body] : listed.units) {
    const std::string entity = actions::unit_entity_id(unit.product_id, unit.serial_id);
    const bool numberless = rows.numberless.units.contains(entity);
    const auto take_number = [&] {
      adopt.push_back(
          {.row = RevisionKey::unit(unit.product_id, unit.serial_id),
           .issue = {.number = *unit.github_issue_number,
                     .title = {},
                     .body = body,
                     .mark = github::unit_issue_key(static_cast<std::uint64_t>(*listed.product.github_issue_number),
                                                    unit.product_id, unit.serial_id)}});
    };
    if (numberless && rows.creating.units.contains(entity)) {
      take_number();
      continue;
    }
    if (pending.contains(entity) || pending.contains(unit.serial_id)) {
      logf("[sync] Skipping unit upsert for {} — pending edits in flight", unit.serial_id);
      continue;
    }
    if (numberless) take_number();
    if (const RevisionKey key = RevisionKey::unit(unit.product_id, unit.serial_id); saved.contains(key)) {
      actions::log_kept(key, "[sync]");
      continue;
    }
    SerialInstance stored = unit;
    if (numberless) stored.github_issue_number.reset();
    (void)database.upsert_serial_instance(stored);
  }
}

// What the store held when the product listing began: each product with the
// issue number it had, and each unit by its entity id. Only these can the
// listing have seen.
struct StoredAtListing {
  std::map<std::string, std::optional<std::int64_t>> products;
  std::set<std::string> units;
};

// The products and units the user saved after the listing began.
struct ListingSaves {
  actions::SavedRows products;
  actions::SavedRows units;
};

ListingSaves saved_during_listing(SqliteRepository& database, const actions::ReadMark& listing) {
  return {.products = actions::saved_since(database, listing, RevisionKey::Kind::Product, "[sync]"),
          .units = actions::saved_since(database, listing, RevisionKey::Kind::Unit, "[sync]")};
}

// None when the store cannot be read: then nothing is taken for stale.
std::optional<StoredAtListing> stored_at_listing(SqliteRepository& database) {
  StoredAtListing stored;
  auto products = database.list_products();
  if (!products) {
    logf("[sync] Cannot read stored products, so none is removed this cycle: {}", products.error().message);
    return std::nullopt;
  }
  for (Product& product : *products)
    stored.products.emplace(std::move(product.product_id), product.github_issue_number);
  auto units = database.for_each_serial_instance(
      [&](SerialInstance& unit) { stored.units.insert(actions::unit_entity_id(unit.product_id, unit.serial_id)); });
  if (!units) {
    logf("[sync] Cannot read stored units, so no product is removed this cycle: {}", units.error().message);
    return std::nullopt;
  }
  return stored;
}

// True when the listing could have seen the product as it is: it was stored,
// with this issue, before the listing began, and so was every unit it has
// now, and the user saved neither it nor one of them since (`saved`).
bool listed_as_stored(SqliteRepository& database, const StoredAtListing& before, const ListingSaves& saved,
                      const Product& product) {
  const auto was = before.products.find(product.product_id);
  if (was == before.products.end() || was->second != product.github_issue_number) return false;
  if (saved.products.contains(RevisionKey::product(product.product_id))) return false;
  auto units = database.serials_for_product(product.product_id);
  if (!units) return false;
  return std::ranges::all_of(*units, [&](const SerialInstance& unit) {
    return before.units.contains(actions::unit_entity_id(unit.product_id, unit.serial_id)) &&
           !saved.units.contains(RevisionKey::unit(unit.product_id, unit.serial_id));
  });
}

// Removes stored products whose issue is gone. A product whose issue is still
// open stays even when its body could not be read this time, and so does one
// stored, given its issue or given a unit after the listing began (`before`):
// the listing is older than it.
std::expected<void, std::string> remove_stale_products(SqliteRepository& database, const std::set<std::string>& seen,
                                                       const std::set<std::int64_t>& open_issues,
                                                       const std::optional<StoredAtListing>& before,
                                                       const ListingSaves& saved) {
  if (!before) return {};
  auto products = database.list_products();
  if (!products) return std::unexpected(products.error().message);
  for (const Product& product : *products) {
    if (!product.github_issue_number || seen.contains(product.product_id) ||
        open_issues.contains(*product.github_issue_number) || !listed_as_stored(database, *before, saved, product)) {
      continue;
    }
    logf("[sync] Removed stale product: {} (GH Issue no longer open)", product.name);
    (void)database.delete_product(product.product_id);
  }
  return {};
}

// The first image address of the store's product, or none after a logged failure.
std::optional<std::string> fetch_store_image(const shopify::ShopifyClient& store, const Product& product,
                                             std::string_view store_product_id) {
  auto base = store.rest_base_url();
  if (!base) {
    logf("[sync_products] image fetch error: {}", base.error().message);
    return std::nullopt;
  }
  auto response = http::send({
      .method = http::Method::Get,
      .url = fmt::format("{}/products/{}.json?fields=images", *base, store_product_id),
      .headers = {shopify::access_token_header(store.access_token())},
  });
  if (!response) {
    logf("[sync_products] image fetch error: {}", response.error().message);
    return std::nullopt;
  }
  logf("[sync_products] image fetch status: {}", response->status);
  auto answer = platform::parse_json(response->body);
  if (!answer) {
    logf("[sync_products] Failed to parse Shopify product JSON for {}: {}", product.product_id, answer.error());
    return std::nullopt;
  }
  std::optional<std::string> src;
  const nlohmann::json::json_pointer pointer("/product/images/0/src");
  if (answer->contains(pointer) && answer->at(pointer).is_string()) src = answer->at(pointer).get<std::string>();
  logf("[sync_products] image_src={}", debug_optional(src));
  return src;
}

// Fills the image of a product read (after `read` was taken) without one.
// The store may take a minute to answer: the address is written only where
// the product still has no image and the user has not saved it since, and
// its body edit is queued like every other. True when an edit was queued.
bool fill_store_image(SqliteRepository& database, const shopify::ShopifyClient& store, const Product& product,
                      const actions::ReadMark& read) {
  const std::string& url = *product.shopify_product_url;
  logf("[sync_products] shopify_url={}", url);
  const auto store_product_id = shopify_product_id(url);
  if (!store_product_id) {
    logf("[sync_products] Could not parse Shopify product_id from URL: {} (skipping image fetch)", url);
    return false;
  }
  logf("[sync_products] extracted product_id={}", *store_product_id);
  logf("[sync_products] fetching image for product {}", *store_product_id);
  auto image = fetch_store_image(store, product, *store_product_id);
  if (!image) return false;
  logf("[sync_products] Auto-fetched Shopify image for product {}: {}", product.name, *image);
  const actions::ImageFill fill =
      actions::fill_missing_image(database, read, product.product_id, *image, "[sync_products]");
  // Only an image the product now has goes into the cache.
  if (!fill.written) return false;
  if (image->starts_with("https://")) {
    (void)fetch_product_image(*image, product.product_id);
  } else {
    logf("[sync_products] Rejecting non-https image URL: {}", *image);
  }
  return fill.queued;
}

// A row stored without a number takes the one its issue has in the listing,
// through the door: the row keeps what it holds, its issue converges to it,
// and its queued create is settled. A row whose create is under way is left
// to that create, which learns the number itself.
void adopt_listed_number(SqliteRepository& database, const Adoption& found) {
  const bool unit = found.row.kind == RevisionKey::Kind::Unit;
  const std::string entity = unit ? actions::unit_entity_id(found.row.id, found.row.part) : found.row.id;
  DbResult<bool> stored = false;
  const bool idle = actions::while_entity_idle(unit ? actions::kUnitEntity : actions::kProductEntity, entity, [&] {
    stored = actions::store_issue_number(database, found.row, found.issue);
  });
  if (!idle) {
    logf("[sync] Leaving issue #{} to the create under way for {}", found.issue.number, entity);
  } else if (!stored) {
    logf("[sync] Failed to store issue #{} for {}: {}", found.issue.number, entity, debug_form(stored.error()));
  } else {
    logf("[sync] Took issue #{} for {} from the listing", found.issue.number, entity);
  }
}

}  // namespace

std::optional<std::string> shopify_product_id(std::string_view shopify_product_url) {
  const size_t slash = shopify_product_url.rfind('/');
  std::string_view last = slash == std::string_view::npos ? shopify_product_url : shopify_product_url.substr(slash + 1);
  last = last.substr(0, last.find('?'));
  if (!http::is_ascii_digits(last)) return std::nullopt;
  return std::string(last);
}

std::expected<std::size_t, std::string> sync_products(const github::GhIssuesClient& issues, SqliteRepository& database,
                                                      const shopify::ShopifyClient* store) {
  // Read before GitHub is asked: what is stored or saved after this, the
  // listing cannot show.
  const actions::ReadMark listing = actions::begin_background_read(database, "[sync]");
  const std::optional<StoredAtListing> before = stored_at_listing(database);
  auto listed = issues.list_issues(github::kProductLabel);
  if (!listed) return std::unexpected("Failed to list mw-product issues: " + debug_form(listed.error()));
  // Everything is read from GitHub first, so the store is held only for the
  // writes, which land together.
  std::vector<ProductIssue> read;
  std::set<std::int64_t> open_issues;
  // A product missing from a partial listing may be on an issue it left out
  // (refused, or past the listing's limit): only a whole one removes any.
  const bool whole = listed->whole();
  if (!whole) {
    logf("[sync] The product issues were not read whole, so no product is removed this cycle: {}",
         http::left_out_summary(listed->left_out));
  }
  for (const github::GhIssueRow& issue : listed->rows) {
    open_issues.insert(static_cast<std::int64_t>(issue.number));
    auto body = github::parse_product_issue_body(issue.body);
    if (!body) {
      logf("Skipping product issue #{}: {}", issue.number, body.error());
      continue;
    }
    read.push_back({.product = {.product_id = body->product_id,
                                .name = issue.title,
                                .image_url = body->image_url,
                                .shopify_product_url = body->shopify_product_url,
                                .github_issue_number = static_cast<std::int64_t>(issue.number)},
                    .body = issue.body,
                    .units = read_units(issues, issue.number)});
  }

  std::expected<std::size_t, std::string> count = 0;
  std::vector<Adoption> adopt;
  const auto write = [&] {
    std::set<std::string> seen;
    const ListingSaves saved = saved_during_listing(database, listing);
    const Numberless rows = numberless_rows(database);
    // A product whose body edit is queued keeps its stored image address: the
    // issue still shows the older one until the flusher applies the edit.
    const auto edited =
        database.entities_with_pending_edits(actions::kProductEntity).value_or(std::unordered_set<std::string>{});
    for (ProductIssue& p : read) {
      // Its number goes through the door once this transaction is committed.
      const bool numberless = rows.numberless.products.contains(p.product.product_id);
      if (numberless) {
        adopt.push_back({.row = RevisionKey::product(p.product.product_id),
                         .issue = {.number = *p.product.github_issue_number,
                                   .title = p.product.name,
                                   .body = p.body,
                                   .mark = github::product_issue_key(p.product.product_id)}});
      }
      if (numberless && rows.creating.products.contains(p.product.product_id)) {
        // Its create's row holds what the user made and saved since.
      } else if (const RevisionKey key = RevisionKey::product(p.product.product_id); saved.products.contains(key)) {
        // A product the user saved during the listing keeps what was saved.
        actions::log_kept(key, "[sync]");
      } else {
        if (edited.contains(p.product.product_id)) {
          if (auto stored = database.get_product(p.product.product_id); stored && *stored)
            p.product.image_url = (*stored)->image_url;
        }
        Product row = p.product;
        if (numberless) row.github_issue_number.reset();
        if (auto stored = database.upsert_product(row); !stored) {
          count = std::unexpected(stored.error().message);
          return;
        }
      }
      seen.insert(p.product.product_id);
      store_units(database, p, saved.units, rows, adopt);
      ++*count;
    }
    if (!whole) return;
    if (auto removed = remove_stale_products(database, seen, open_issues, before, saved); !removed) {
      count = std::unexpected(removed.error());
    }
  };
  if (auto written = database.in_one_transaction(write); !written) return std::unexpected(written.error().message);
  if (!count) return count;
  // Each in a transaction of its own, once the listing's writes are
  // committed: the door clears the create's mark only after its own commit.
  for (const Adoption& found : adopt) adopt_listed_number(database, found);

  logf("[sync_products] shopify_client is_some={}", store != nullptr);
  if (store) {
    const actions::ReadMark images_read = actions::begin_background_read(database, "[sync_products]");
    std::vector<Product> needing_image;
    if (auto products = database.list_products()) {
      std::ranges::copy_if(*products, std::back_inserter(needing_image),
                           [](const Product& p) { return p.shopify_product_url && !p.image_url; });
    }
    logf("[sync_products] products_needing_image: {}", needing_image.size());
    bool queued = false;
    for (const Product& product : needing_image)
      queued = fill_store_image(database, *store, product, images_read) || queued;
    if (queued) actions::wake_flusher();
  }
  return count;
}

std::expected<void, std::string> update_product_issue_body(const github::GhIssuesClient& issues,
                                                           std::int64_t issue_number, std::string_view product_id,
                                                           const std::optional<std::string>& shopify_product_url,
                                                           std::string_view image_url) {
  const std::string body = actions::product_issue_body(product_id, std::string(image_url), shopify_product_url);
  if (auto updated = issues.update_issue_body(static_cast<std::uint64_t>(issue_number), body); !updated) {
    return std::unexpected(
        fmt::format("Failed to update issue #{} body: {}", issue_number, debug_form(updated.error())));
  }
  return {};
}

}  // namespace mw::sync
