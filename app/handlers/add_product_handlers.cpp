#include "app/handlers/add_product_handlers.h"

#include "app/dashboard/product_tiles.h"
#include "app/ui_thread.h"
#include "app/window/main_window.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/issues_client.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "service/api/items.h"
#include "service/db/repository.h"

namespace mw {
namespace {

void clear_form(MainWindow& window) {
  window.set_add_product_visible(false);
  window.set_add_product_name("");
  window.set_add_product_shopify_url("");
  window.set_add_product_validation_error("");
}

Product new_product(std::string product_id, std::string name, std::optional<std::string> shopify_url,
                    std::optional<std::int64_t> issue_number) {
  return Product{.product_id = std::move(product_id),
                 .name = std::move(name),
                 .image_url = std::nullopt,
                 .shopify_product_url = std::move(shopify_url),
                 .github_issue_number = issue_number};
}

}  // namespace

std::function<void()> make_on_product_add_clicked(WeakWindow window_handle) {
  return [window_handle = std::move(window_handle)] {
    MainWindow* window = window_handle.upgrade();
    if (!window) return;
    window->set_add_product_visible(true);
    window->set_add_product_validation_error("");
  };
}

std::function<void()> make_on_add_product_submit(Session& session) {
  return [&session] {
    const WeakWindow& window_handle = session.window;
    const std::optional<WorkerContext> context = session.worker;
    LookupCatalogue& lookup_catalogue = session.lookup_catalogue;
    lookup_catalogue.clear();
    MainWindow* window = window_handle.upgrade();
    if (!window) return;
    std::string name = window->get_add_product_name();
    if (text::trim(name).empty()) {
      window->set_add_product_validation_error(std::string(kProductNameRequired));
      return;
    }
    const std::string url_field = window->get_add_product_shopify_url();
    const std::string_view url_text = text::trim(url_field);
    const std::optional<std::string> shopify_url =
        url_text.empty() ? std::nullopt : std::optional<std::string>(url_text);
    std::string product_id = items::new_uuid_v4();
    std::string body = github::wrap_json_block(github::product_issue_json(github::ProductIssueBody{
        .product_id = product_id, .image_url = std::nullopt, .shopify_product_url = shopify_url}));
    if (context) {
      if (auto stored = context->database->upsert_product(new_product(product_id, name, shopify_url, std::nullopt));
          !stored)
        logf("[add-product] Failed to write product to SQLite: {}", to_string(stored.error()));
    }
    spawn_detached("add-product", [name = std::move(name), body = std::move(body), product_id = std::move(product_id),
                                   shopify_url, window_handle, context] {
      product_issue_worker(name, body, product_id, shopify_url, window_handle, context);
    });
  };
}

std::function<void()> make_on_add_product_discard(WeakWindow window_handle) {
  return [window_handle = std::move(window_handle)] {
    if (MainWindow* window = window_handle.upgrade()) clear_form(*window);
  };
}

std::function<void(const std::string&)> make_on_add_product_name_changed(WeakWindow window_handle) {
  return [window_handle = std::move(window_handle)](const std::string&) {
    if (MainWindow* window = window_handle.upgrade()) window->set_add_product_validation_error("");
  };
}

std::function<void(const std::string&)> make_on_add_product_text_ignored() {
  return [](const std::string&) {};
}

std::function<void()> make_on_add_product_noop() {
  return [] {};
}

void product_issue_worker(std::string name, std::string body, std::string product_id,
                          std::optional<std::string> shopify_url, WeakWindow window,
                          std::optional<WorkerContext> context) {
  auto client = github::GhIssuesClient::create();
  if (!client) {
    logf("GhIssuesClient init failed: {}", client.error());
    return;
  }
  auto created = client->create_issue(name, body, github::kProductLabel);
  if (!created) {
    logf("Failed to create product GH Issue: {}", created.error().display());
    post_to_ui([window] {
      if (MainWindow* w = window.upgrade()) w->set_add_product_validation_error(std::string(kProductIssueRefused));
    });
    return;
  }
  SqliteRepository* database = context ? context->database.get() : nullptr;
  if (database)
    (void)database->upsert_product(
        new_product(product_id, name, shopify_url, static_cast<std::int64_t>(created->number)));
  post_to_ui([window, rows = load_product_list(database)]() mutable {
    MainWindow* w = window.upgrade();
    if (!w) return;
    clear_form(*w);
    w->set_product_tiles(product_tiles_model(std::move(rows)));
  });
}

}  // namespace mw
