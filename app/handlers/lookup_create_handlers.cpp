#include <fmt/format.h>

#include <exception>
#include <string>

#include "app/actions/product_actions.h"
#include "app/actions/unit_issue_claim.h"
#include "app/actions/unit_issues.h"
#include "app/dashboard/lookup_helpers.h"
#include "app/dashboard/product_tiles.h"
#include "app/handlers/item_commands.h"
#include "app/handlers/lookup_card_updates.h"
#include "app/handlers/lookup_handlers.h"
#include "app/handlers/unit_creation.h"
#include "app/window/main_window.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/issues_client.h"
#include "integrations/shopify/product_image.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "service/api/items.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// Puts the product on the stored card (when there is one), queues the card
// issue's edits so the issue lists it, and rebuilds the card's squares.
void put_on_card(Session& session, SqliteRepository& database, const std::string& card_id,
                 const std::string& product_name, const std::optional<ProductRef>& ref) {
  (void)edit_stored_card(database, card_id, [&](Card& card) {
    if (ref)
      record_product_on_card(card, product_name, *ref);
    else
      record_product_name(card, product_name);
    return true;
  });
  reload_card_items(session.board.cards, database, card_id);
}

void close_lookup(MainWindow& window, const Session& session) {
  reset_lookup_dialog(window);
  window.set_lookup_modal_open(false);
  session.board.redraw();
}

// What the two workers of one product creation share. Each writes only its
// own column of the product, so they need no order between them.
struct ProductWrites {
  std::string product_id;
  std::string name;
  std::optional<WorkerContext> worker;
};

void lookup_issue_worker(const std::shared_ptr<ProductWrites>& product, const std::optional<std::string>& url) {
  const auto created =
      create_product_issue(worker_issues_client(product->worker), product->product_id, product->name, url);
  if (!created) {
    if (const auto* no_client = std::get_if<std::string>(&created.error())) {
      logf("[lookup-create] GhIssuesClient init failed: {}", *no_client);
    } else {
      logf("[lookup-create] Failed to create mw-product issue for '{}': {}", product->name,
           debug_form(std::get<github::GhIssuesError>(created.error())));
    }
    return;
  }
  if (!product->worker) return;
  const std::int64_t number = *created;
  if (auto stored = product->worker->database->set_product_issue_number(product->product_id, number); !stored) {
    logf("[lookup-create] Failed to write issue number for {}: {}", product->product_id, debug_form(stored.error()));
    return;
  }
  logf("[lookup-create] Created mw-product issue #{} for '{}'", number, product->name);
}

void fetch_product_image(const std::shared_ptr<ProductWrites>& product, const std::string& handle) {
  const std::optional<std::string> image = shopify::fetch_shopify_product_image(handle);
  if (!image || !product->worker) return;
  SqliteRepository& database = *product->worker->database;
  if (auto stored = database.get_product(product->product_id); !stored || !*stored) return;
  (void)database.set_product_image_url(product->product_id, *image);
  logf("[lookup-create] Fetched image for '{}': {}", product->product_id, *image);
}

}  // namespace

std::function<void(int, const std::string&, const std::string&, const std::string&)> make_lookup_product_selected(
    Session& session) {
  return [&session](int index, const std::string& product_id, const std::string& name, const std::string& serial) {
    const std::optional<WorkerContext> worker = session.connection.worker();
    const std::shared_ptr<ServiceClient> client = session.connection.client();
    auto window = session.window.upgrade();
    if (!window) return;
    const CardViewModel* card = chosen_card(*window, session, window->get_lookup_card_id(), index);
    if (!card) return;
    // Copied: putting the product on the card changes the board.
    const std::string card_id = card->package_id;
    const std::string recipient = card->recipient_name;
    if (worker) {
      std::optional<ProductRef> ref;
      if (!product_id.empty()) ref = ProductRef{product_id, std::nullopt, name};
      put_on_card(session, *worker->database, card_id, name, ref);
    }
    (void)run_item_command(*client, lookup_add_item(recipient, card_id, name, serial, ""));
    close_lookup(*window, session);
  };
}

std::function<void(int, const std::string&, const std::string&)> make_lookup_create_product(Session& session) {
  return [&session](int index, const std::string& name, const std::string& shopify_url) {
    if (text::has_control_chars(name)) {
      log_line("[lookup-create] Refusing a product name with control characters");
      return;
    }
    const std::optional<WorkerContext> worker = session.connection.worker();
    const std::shared_ptr<ServiceClient> client = session.connection.client();
    auto window = session.window.upgrade();
    if (!window) return;
    const CardViewModel* card = chosen_card(*window, session, window->get_lookup_card_id(), index);
    if (!card) return;
    // Copied: putting the product on the card changes the board.
    const std::string card_id = card->package_id;
    const std::string recipient = card->recipient_name;
    const std::optional<std::string> url = shopify_url.empty() ? std::nullopt : std::optional{shopify_url};
    auto product = std::make_shared<ProductWrites>();
    product->product_id = items::new_uuid_v4();
    product->name = name;
    bool stored_product = false;
    if (worker) {
      product->worker = worker;
      const Product record{.product_id = product->product_id,
                           .name = name,
                           .image_url = std::nullopt,
                           .shopify_product_url = url,
                           .github_issue_number = std::nullopt};
      if (auto stored = worker->database->upsert_product(record); !stored)
        logf("[lookup-create] Failed to write product to SQLite: {}", debug_form(stored.error()));
      else
        stored_product = true;
    }

    (void)spawn_detached("lookup-issue", [product, url] { lookup_issue_worker(product, url); });

    if (worker) {
      put_on_card(session, *worker->database, card_id, name, ProductRef{product->product_id, std::nullopt, name});
    }
    const AddItem command = lookup_add_item(recipient, card_id, name, "", shopify_url);
    (void)run_item_command(*client, command);
    // The board's catalogue takes the new product now, so the product grid
    // shows it without waiting for the next sync or tab click.
    if (stored_product)
      refresh_product_tiles(*window, worker->database.get(), session.board.cards, session.board.dashboard);
    close_lookup(*window, session);
    if (command.shopify_product_id) {
      (void)spawn_detached("lookup-image",
                           [product, handle = *command.shopify_product_id] { fetch_product_image(product, handle); });
    }
  };
}

std::function<void(const std::string&, const std::string&)> make_lookup_create_unit(Session& session) {
  return [&session](const std::string& product_id, const std::string& serial_text) {
    const std::optional<WorkerContext> worker = session.connection.worker();
    const std::shared_ptr<std::atomic<bool>>& catalog_dirty = session.board.catalog_dirty;
    logf("[create-unit] ENTER product_id={}, serial={}", product_id, serial_text);
    const std::string serial{text::trim(serial_text)};
    if (serial.empty()) {
      log_line("[create-unit] EXIT empty serial number");
      return;
    }
    if (text::has_control_chars(serial)) {
      log_line("[create-unit] EXIT serial with control characters");
      return;
    }
    session.board.invalidate_lookup();
    if (!worker) return;
    auto product = worker->database->get_product(product_id);
    if (!product || !*product) {
      logf("[create-unit] EXIT product not found: {}", product_id);
      return;
    }
    const SerialInstance unit{.serial_id = serial,
                              .product_id = product_id,
                              .state = "Available",
                              .assigned_card_id = std::nullopt,
                              .assigned_at = std::nullopt,
                              .github_issue_number = std::nullopt};
    if (auto stored = worker->database->upsert_serial_instance(unit); !stored)
      logf("[create-unit] failed to upsert unit: {}", debug_form(stored.error()));
    catalog_dirty->store(true, std::memory_order_relaxed);
    logf("[create-unit] Unit {} written to SQLite, UI refreshing", serial);

    auto claim = claim_unit_issue(*worker->database, product_id, serial);
    if (!claim) {
      logf("[create-unit] No subissue for '{}': {}", serial, claim.error());
      return;
    }
    (void)spawn_detached("create-unit", [found = **product, serial, worker, claim = std::move(*claim)] {
      try {
        create_unit_sub_issue(found.github_issue_number, found.product_id, found.name, serial,
                              worker_issues_client(worker), worker ? worker->database.get() : nullptr,
                              {.tag = "[create-unit]", .no_product_issue = "has no GH issue"});
      } catch (const std::exception& error) {
        logf("[create-unit] PANIC caught: {}", error.what());
      } catch (...) {
        log_line("[create-unit] PANIC caught: unknown");
      }
    });
  };
}

}  // namespace mw
