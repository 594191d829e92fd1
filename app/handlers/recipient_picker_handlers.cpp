#include "app/handlers/recipient_picker_handlers.h"

#include <algorithm>

#include "app/core/ui_thread.h"
#include "app/remote/recipient_writes.h"
#include "app/session/picker_rows.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"
#include "integrations/github/gh_cli_client.h"
#include "platform/log.h"

namespace mw {
namespace {

constexpr std::string_view kProfileUrlField = "Shopify Profile URL";
constexpr std::string_view kWriteBackToast = "Assignment saved locally. Failed to update GitHub Project.";

// What a worker needs to record a card's store customer on a project item.
struct CustomerLink {
  std::string project_id;
  std::string customer_url;
  WeakWindow window;
  std::shared_ptr<std::atomic<bool>> sync_now;
  // Whose gh the write runs, once the live client's probe has looked for it.
  std::optional<WorkerContext> worker;
};

void warn_write_back_failed(const WeakWindow& window) {
  (void)post_to_ui([window] { show_toast(window, std::string(kWriteBackToast), false, true); });
}

// The log prefixes and toast choice that tell the two workers apart.
struct LinkTexts {
  std::string_view field_id_failed;
  bool warn_when_field_id_failed;
  std::string_view update_failed;
};

// Sets "Shopify Profile URL" on the item and then asks for a sync, even when
// the update failed: the cycle also brings back whatever did get written.
void link_customer(const github::GhCliClient& client, const CustomerLink& link, std::string_view item_id,
                   const LinkTexts& texts) {
  auto field = client.fetch_field_id(link.project_id, kProfileUrlField);
  if (!field) {
    logf("{}{}", texts.field_id_failed, debug_form(field.error()));
    if (texts.warn_when_field_id_failed) warn_write_back_failed(link.window);
    return;
  }
  if (!*field) {
    log_line("Shopify Profile URL field not found in GH Project");
    return;
  }
  if (auto updated = client.update_field_text(link.project_id, item_id, **field, link.customer_url); !updated) {
    logf("{}{}", texts.update_failed, debug_form(updated.error()));
    warn_write_back_failed(link.window);
  }
  if (link.sync_now) link.sync_now->store(true, std::memory_order_relaxed);
}

void assign_worker(const CustomerLink& link, const std::string& item_id) {
  auto client = project_client(known_project_client(link.worker));
  if (!client) {
    logf("GH write-back failed: {}", debug_form(client.error()));
    warn_write_back_failed(link.window);
    return;
  }
  link_customer(*client, link, item_id, {"Failed to fetch field ID: ", true, "Failed to update Shopify Profile URL: "});
}

void create_worker(const CustomerLink& link, const std::string& name) {
  auto client = project_client(known_project_client(link.worker));
  if (!client) {
    logf("GH create failed: {}", debug_form(client.error()));
    warn_write_back_failed(link.window);
    return;
  }
  auto item_id = client->create_draft_item(link.project_id, name);
  if (!item_id) {
    logf("Failed to create GH Project item: {}", debug_form(item_id.error()));
    warn_write_back_failed(link.window);
    return;
  }
  if (link.customer_url.empty()) return;
  link_customer(*client, link, *item_id,
                {"Failed to fetch field ID for create: ", false, "Failed to set Shopify Profile URL on new item: "});
}

// Behind the session's earlier write-backs: a link made after a sidebar
// save of the same recipient reaches GitHub after it.
void start_worker(Session& session, std::string_view tag, std::function<void()> body) {
  (void)session.write_backs.post(std::string(tag), std::move(body));
}

// Gives every card of the old card key the new key, closes the picker and
// redraws. The store is left alone: the sync files the order later.
void relabel_card(MainWindow& window, Session& session, const std::string& old_key, const std::string& new_key) {
  session.board.cards.edit_if([&](const CardViewModel& card) { return card.recipient_name == old_key; },
                              [&](CardViewModel& card) {
                                card.is_unassigned = false;
                                card.recipient_name = new_key;
                                card.set_unassigned_customer_name("");
                              });
  window.set_show_recipient_picker(false);
  session.board.redraw();
}

}  // namespace

CardAction make_pick_recipient_clicked(Session& session) {
  return [&session](int index, const std::string& card_key) {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    const CardViewModel* card = chosen_card(*w, session, card_key, index);
    if (!card) return;
    w->set_picker_card_index(index);
    w->set_picker_card_id(card->package_id);
    w->set_picker_card_name(card->unassigned_customer_name());
    session.picker_query.clear();
    show_picker_rows(*w, session);
    w->set_show_recipient_picker(true);
  };
}

std::function<void(const std::string&)> make_recipient_search_changed(Session& session) {
  return [&session](const std::string& query) {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    session.picker_query = query;
    show_picker_rows(*w, session);
  };
}

std::function<void(int, const std::string&)> make_assign_recipient(Session& session) {
  return [&session](int index, const std::string& recipient_id) {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    const CardViewModel* card = chosen_card(*w, session, w->get_picker_card_id(), index);
    if (!card) return;
    // Copied: the relabel changes the card.
    const std::string customer_url = card->shopify_customer_url().value_or("");
    relabel_card(*w, session, std::string(card->recipient_name), recipient_id);

    const Connection& connection = session.connection;
    if (!connection.recipients() || !connection.config()) return;
    const std::vector<ProjectRecipientEntry> entries = connection.recipients()->copy();
    const auto entry = std::ranges::find(entries, recipient_id, &ProjectRecipientEntry::recipient_id);
    if (entry == entries.end() || customer_url.empty()) return;
    start_worker(session, "assign-recip",
                 [link = CustomerLink{connection.config()->github_project_node_id, customer_url, session.window,
                                      connection.sync_now(), connection.worker()},
                  item_id = entry->github_item_id] { assign_worker(link, item_id); });
  };
}

std::function<void(int, const std::string&)> make_create_recipient(Session& session) {
  return [&session](int index, const std::string& name) {
    MainWindow* w = session.window.upgrade();
    if (!w) return;
    const CardViewModel* card = chosen_card(*w, session, w->get_picker_card_id(), index);
    if (!card) return;
    // Copied: the relabel changes the card.
    const std::string customer_url = card->shopify_customer_url().value_or("");
    relabel_card(*w, session, std::string(card->recipient_name), name);

    const Connection& connection = session.connection;
    if (!connection.config()) return;
    start_worker(session, "create-recip",
                 [link = CustomerLink{connection.config()->github_project_node_id, customer_url, session.window,
                                      connection.sync_now(), connection.worker()},
                  name] { create_worker(link, name); });
  };
}

}  // namespace mw
