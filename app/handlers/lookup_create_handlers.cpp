/*
 * Puts a picked or newly typed product on the card the lookup dialog was opened for, and stores
 * new units typed by serial. The two product handlers follow one path: find the card, write the
 * store, reload that card's items on the board, run the add-item command, then close the dialog.
 * Creating a product also starts detached threads for its GitHub issue and its Shopify image.
 * Creating a unit touches no card and does not close the dialog: it stores the unit, raises the
 * catalogue's dirty flag and starts the sub-issue.
 */
#include <string>

#include "app/actions/product_actions.h"
#include "app/actions/unit_issues.h"
#include "app/core/ui_thread.h"
#include "app/dashboard/lookup_helpers.h"
#include "app/dashboard/product_tiles.h"
#include "app/handlers/item_commands.h"
#include "app/handlers/lookup_card_updates.h"
#include "app/handlers/lookup_handlers.h"
#include "app/handlers/unit_creation.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"
#include "platform/field_bounds.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/thread.h"
#include "service/api/items.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// The warning toast of a lookup product whose issue create is left to the
// queue (the lookup has closed by then, so nothing else would say so).
constexpr std::string_view kProductIssueQueuedToast =
    "Product saved locally. Its GitHub issue will be created on retry.";

// The card the lookup was opened for, copied: putting a product on it
// changes the board.
struct LookupCard {
  std::string id;
  std::string recipient;
};

// Returns nullopt when the card cannot be found; both callers then stop before changing anything,
// and the dialog stays as it is.
std::optional<LookupCard> lookup_card(MainWindow& window, const Session& session, int index) {
  const CardViewModel* card = chosen_card(window, session, window.get_lookup_card_id(), index);
  if (!card) return std::nullopt;
  return LookupCard{card->package_id, card->recipient_name};
}

void close_lookup(MainWindow& window, const Session& session) {
  reset_lookup_dialog(window);
  window.set_lookup_modal_open(false);
  session.board.redraw();
}

}  // namespace

std::function<void(int, const std::string&, const std::string&, const std::string&)> make_lookup_product_selected(
    Session& session) {
  return [&session](int index, const std::string& product_id, const std::string& name, const std::string& serial) {
    const std::optional<WorkerContext> worker = session.connection.worker();
    const std::shared_ptr<ServiceClient> client = session.connection.client();
    auto window = session.window.upgrade();
    if (!window) return;
    const std::optional<LookupCard> card = lookup_card(*window, session, index);
    if (!card) return;
    const auto& [card_id, recipient] = *card;
    // Without a configuration the store and the board's items are skipped, but the command below
    // still runs.
    if (worker) {
      std::optional<ProductRef> ref;
      // An empty product id leaves the ref unset, so only the name is passed on. The nullopt is
      // the serial: the ref stands for the product as a whole, not for one of its units.
      if (!product_id.empty()) ref = ProductRef{product_id, std::nullopt, name};
      actions::add_product_to_card(*worker->database, card_id, name, ref);
      // Reads back what the line above stored, so the two cannot be swapped.
      reload_card_items(session.board.cards, *worker->database, card_id);
    }
    (void)run_item_command(*client, lookup_add_item(recipient, card_id, name, serial, ""));
    close_lookup(*window, session);
  };
}

std::function<void(int, const std::string&, const std::string&)> make_lookup_create_product(Session& session) {
  return [&session](int index, const std::string& name, const std::string& shopify_url) {
    // Refused with a log line only; the dialog is left open and nothing has been stored yet.
    if (text::has_control_chars(name)) {
      log_line("[lookup-create] Refusing a product name with control characters");
      return;
    }
    const std::optional<WorkerContext> worker = session.connection.worker();
    const std::shared_ptr<ServiceClient> client = session.connection.client();
    auto window = session.window.upgrade();
    if (!window) return;
    const std::optional<LookupCard> card = lookup_card(*window, session, index);
    if (!card) return;
    const auto& [card_id, recipient] = *card;
    const std::optional<std::string> url = shopify_url.empty() ? std::nullopt : std::optional{shopify_url};
    // Refused in the form, which stays open with what was typed.
    if (std::optional<std::string> refused = actions::product_refusal(name, url)) {
      show_toast(session.window, std::move(*refused), false, true);
      return;
    }
    // Shared by the two workers; each writes only its own column of the
    // product, so they need no order between them.
    auto product = std::make_shared<const Product>(actions::new_product(items::new_uuid_v4(), name, url));
    // Null without a configuration. The threads below copy this pointer, which keeps the
    // repository alive after the handler has returned.
    const std::shared_ptr<SqliteRepository> database = worker ? worker->database : nullptr;
    // Runs before the issue thread starts, so that thread does not race the product's first write.
    // When it fails, only the tile refresh below is skipped; the other steps still run.
    const bool stored_product = database && actions::create_product_on_card(*database, *product, card_id);
    // Without a configuration there is no store, and so no queue to make the
    // product's issue through.
    if (database) {
      (void)spawn_detached("lookup-issue", [product, worker, database, handle = session.window] {
        // This runs off the UI thread, so the toast has to be posted back to it; the handle is the
        // session's weak window, which may be gone by then.
        if (!actions::file_lookup_product(worker_issues_client(worker), database.get(), *product))
          (void)post_to_ui([handle] { show_toast(handle, std::string(kProductIssueQueuedToast), false, true); });
      });
    }
    if (database) reload_card_items(session.board.cards, *database, card_id);
    const AddItem command = lookup_add_item(recipient, card_id, name, "", shopify_url);
    (void)run_item_command(*client, command);
    // The board's catalogue takes the new product now, so the product grid
    // shows it without waiting for the next sync or tab click.
    if (stored_product) refresh_product_tiles(*window, database.get(), session.board.cards, session.board.dashboard);
    close_lookup(*window, session);
    // The image is fetched only when the command carries a Shopify product id. The id is copied
    // into the thread because the command ends with this handler.
    if (command.shopify_product_id) {
      (void)spawn_detached("lookup-image", [product, database, handle = *command.shopify_product_id] {
        actions::store_shopify_image(database.get(), product->product_id, handle);
      });
    }
  };
}

std::function<void(const std::string&, const std::string&)> make_lookup_create_unit(Session& session) {
  return [&session](const std::string& product_id, const std::string& serial_text) {
    const std::optional<WorkerContext> worker = session.connection.worker();
    const std::shared_ptr<std::atomic<bool>>& catalog_dirty = session.board.catalog_dirty;
    logf("[create-unit] ENTER product_id={}, serial={}", product_id, serial_text);
    // Trimmed before the checks, so "  A12 " is stored as "A12" and a serial of nothing but spaces
    // counts as empty.
    const std::string serial{text::trim(serial_text)};
    if (serial.empty()) {
      log_line("[create-unit] EXIT empty serial number");
      return;
    }
    if (text::has_control_chars(serial)) {
      log_line("[create-unit] EXIT serial with control characters");
      return;
    }
    // An overlong serial is the one refusal the user is told about; the empty and
    // control-character cases above are only logged.
    if (!bounds::within(bounds::kSerial, serial)) {
      show_toast(session.window, bounds::too_long(bounds::kSerial), false, true);
      return;
    }
    session.board.invalidate_lookup();
    if (!worker) return;
    // The product is needed twice: a unit is not stored for an unknown one, and its record is
    // handed to the sub-issue below. A failed read and a missing product take the same exit.
    auto product = worker->database->get_product(product_id);
    if (!product || !*product) {
      logf("[create-unit] EXIT product not found: {}", product_id);
      return;
    }
    if (auto stored = actions::add_unit(*worker->database, product_id, serial); !stored)
      logf("[create-unit] failed to upsert unit: {}", debug_form(stored.error()));
    // Relaxed order makes only the flag itself atomic, so whoever reads it must take the new unit
    // from the store, not from other memory shared beside the flag.
    catalog_dirty->store(true, std::memory_order_relaxed);
    logf("[create-unit] Unit {} written to SQLite, UI refreshing", serial);
    actions::start_unit_sub_issue(
        worker->database, worker->issues, **product, serial,
        {.tag = "[create-unit]", .no_product_issue = "has no GH issue", .thread = "create-unit"},
        warn_unit_issue_queued(session.window));
  };
}

}  // namespace mw
