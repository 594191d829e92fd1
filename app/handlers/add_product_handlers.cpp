#include "app/handlers/add_product_handlers.h"

#include "app/actions/product_actions.h"
#include "app/core/ui_thread.h"
#include "app/dashboard/product_tiles.h"
#include "app/window/main_window.h"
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

// The id of the product GitHub refused last when the form holds its fields
// again and it is still stored without an issue (or nothing is stored without
// a configuration): the retry then only creates its issue.
std::optional<std::string> refused_product_to_retry(const AddProductSave& save, const std::string& name,
                                                    const std::optional<std::string>& shopify_url,
                                                    const std::optional<WorkerContext>& context) {
  if (!save.refused || save.refused->name != name || save.refused->shopify_product_url != shopify_url)
    return std::nullopt;
  if (context) {
    auto stored = context->database->get_product(save.refused->product_id);
    if (!stored || !*stored || (*stored)->github_issue_number) return std::nullopt;
  }
  return save.refused->product_id;
}

}  // namespace

ProductListSink show_products_on_board(Session& session) {
  // The workers' tasks call it only once they found the window alive, and
  // the session outlives the window.
  return [&session](MainWindow& window, std::vector<ProductListRow> rows) {
    show_product_list(window, std::move(rows), session.board.cards, session.board.dashboard);
  };
}

std::function<void()> make_on_product_add_clicked(WeakWindow window_handle) {
  return [window_handle = std::move(window_handle)] {
    MainWindow* window = window_handle.upgrade();
    if (!window) return;
    window->set_add_product_visible(true);
    window->set_add_product_validation_error("");
  };
}

std::function<void()> make_on_add_product_submit(Session& session) {
  auto save = std::make_shared<AddProductSave>();
  return [&session, save] {
    const WeakWindow& window_handle = session.window;
    const std::optional<WorkerContext> context = session.connection.worker();
    session.board.invalidate_lookup();
    MainWindow* window = window_handle.upgrade();
    if (!window) return;
    // One save at a time: a second click would store and create a second product.
    if (save->running) return;
    std::string name = window->get_add_product_name();
    // A control character would cut or split the issue title.
    if (text::trim(name).empty() || text::has_control_chars(name)) {
      window->set_add_product_validation_error(std::string(kProductNameRequired));
      return;
    }
    // An issue made now would have its number kept nowhere, so the next
    // save would make a second one.
    if (!context) {
      window->set_add_product_validation_error(std::string(kProductNeedsSettings));
      return;
    }
    const std::string url_field = window->get_add_product_shopify_url();
    const std::string_view url_text = text::trim(url_field);
    const std::optional<std::string> shopify_url =
        url_text.empty() ? std::nullopt : std::optional<std::string>(url_text);
    if (std::optional<std::string> refused = actions::product_refusal(name, shopify_url)) {
      window->set_add_product_validation_error(std::move(*refused));
      return;
    }
    std::optional<std::string> retried = refused_product_to_retry(*save, name, shopify_url, context);
    Product product =
        actions::new_product(retried ? std::move(*retried) : items::new_uuid_v4(), std::move(name), shopify_url);
    if (context && !retried) actions::store_added_product(*context->database, product);
    save->running = true;
    const bool started = spawn_detached("add-product", [product = std::move(product), window_handle, context, save,
                                                        show_products = show_products_on_board(session)]() mutable {
      product_issue_worker(std::move(product), window_handle, context, save, show_products);
    });
    if (!started) {
      save->running = false;
      window->set_add_product_validation_error(std::string(kProductIssueRefused));
    }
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

void product_issue_worker(Product product, WeakWindow window, std::optional<WorkerContext> context,
                          std::shared_ptr<AddProductSave> save, ProductListSink show_products) {
  SqliteRepository* database = context ? context->database.get() : nullptr;
  if (!actions::file_added_product(worker_issues_client(context), database, product)) {
    // The form waits for an answer whatever failed; the stored product is kept
    // for a retry of the same fields.
    post_to_ui([window, save, refused = std::move(product)]() mutable {
      save->running = false;
      save->refused = std::move(refused);
      if (MainWindow* w = window.upgrade()) w->set_add_product_validation_error(std::string(kProductIssueRefused));
    });
    return;
  }
  post_to_ui([window, save, show_products = std::move(show_products), rows = load_product_list(database)]() mutable {
    save->running = false;
    save->refused.reset();
    MainWindow* w = window.upgrade();
    if (!w) return;
    clear_form(*w);
    show_products(*w, std::move(rows));
  });
}

}  // namespace mw
