#include "app/handlers/recipient_picker_handlers.h"

#include <algorithm>

#include "app/actions/queue/first_try.h"
#include "app/actions/queue/queue_edits.h"
#include "app/actions/recipient_field_edits.h"
#include "app/core/ui_thread.h"
#include "app/remote/recipient_writes.h"
#include "app/session/picker_rows.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"
#include "platform/field_bounds.h"
#include "platform/log.h"

namespace mw {
namespace {

constexpr std::string_view kWriteBackToast = "Assignment saved locally. Failed to update GitHub Project.";

void warn_write_back_failed(const WeakWindow& window) {
  (void)post_to_ui([window] { show_toast(window, std::string(kWriteBackToast), false, true); });
}

// A name or customer address past its project field's bound is refused in
// the picker, before the card is relabelled: the project read would refuse
// the item it lands on at every sync after.
bool refused_in_picker(const WeakWindow& window,
                       std::initializer_list<std::pair<std::string_view, std::string_view>> fields) {
  for (const auto& [field, value] : fields) {
    if (const std::optional<std::string> why = actions::recipient_field_refusal(field, value)) {
      show_toast(window, *why, false, true);
      return true;
    }
  }
  return false;
}

// What the first try of a link or a create reports to, copied for its worker.
struct LinkTry {
  WeakWindow window;
  std::shared_ptr<std::atomic<bool>> sync_now;
};

// The first try of the queued link; whatever it answers, a sync is asked
// for, and the cycle files the customer's orders under the recipient while
// the link waits in the queue. A project without the field is only logged:
// no toast can help there.
void after_link_try(const actions::TryResult& tried, const LinkTry& link) {
  if (!tried) {
    const WriteFailure& failure = tried.error();
    switch (failure.step) {
      case WriteStep::field_missing:
        log_line("Shopify Profile URL field not found in GH Project");
        break;
      case WriteStep::field_lookup:
        logf("Failed to fetch field ID: {}", failure.detail);
        break;
      case WriteStep::field_write:
        logf("Failed to update Shopify Profile URL: {}", failure.detail);
        break;
      default:
        logf("GH write-back failed: {}", failure.message());
        break;
    }
    if (failure.step != WriteStep::field_missing) warn_write_back_failed(link.window);
  }
  if (link.sync_now) link.sync_now->store(true, std::memory_order_relaxed);
}

// The first try of the queued create. The new recipient shows once the
// project holds its item: a sync is asked for only when there is a customer
// to file under it. The field's look-up is only logged, as the item is made.
void after_create_try(const actions::TryResult& tried, const LinkTry& create, bool with_customer) {
  if (!tried) {
    const WriteFailure& failure = tried.error();
    switch (failure.step) {
      case WriteStep::item_create:
      case WriteStep::field_lookup:
      case WriteStep::field_missing:
      case WriteStep::field_write:
        log_line(failure.message());  // the step's own line
        break;
      default:
        logf("GH create failed: {}", failure.message());
        break;
    }
    if (failure.step != WriteStep::field_missing && failure.step != WriteStep::field_lookup)
      warn_write_back_failed(create.window);
    return;
  }
  if (with_customer && create.sync_now) create.sync_now->store(true, std::memory_order_relaxed);
}

// The store the queued edits go to; without one nothing can be queued.
const WorkerContext* queue_of(const Connection& connection, std::string_view failure, const WeakWindow& window) {
  const std::optional<WorkerContext>& worker = connection.worker();
  if (worker && worker->database) return &*worker;
  logf("{}no local store to queue the edit in", failure);
  warn_write_back_failed(window);
  return nullptr;
}

// Gives every card of the old card key the new key, as its name and as its
// recipient (the card keeps its order's key, which would else stand for the
// recipient), closes the picker and redraws. The store is left alone: the
// sync files the order later.
void relabel_card(MainWindow& window, Session& session, const std::string& old_key, const std::string& new_key) {
  session.board.cards.edit_if([&](const CardViewModel& card) { return card.recipient_name == old_key; },
                              [&](CardViewModel& card) {
                                card.is_unassigned = false;
                                card.recipient_name = new_key;
                                CardExtras extras = card.extras();
                                extras.unassigned_customer_name.clear();
                                extras.recipient_id = new_key;
                                if (new_key == card.package_id) extras.recipient_id.reset();
                                card.set_extras(std::move(extras));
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
    if (refused_in_picker(session.window, {{kProfileUrlField, customer_url}})) return;
    relabel_card(*w, session, std::string(card->recipient_name), recipient_id);

    const Connection& connection = session.connection;
    if (!connection.recipients() || !connection.config()) return;
    const std::vector<ProjectRecipientEntry> entries = connection.recipients()->copy();
    const auto entry = std::ranges::find(entries, recipient_id, &ProjectRecipientEntry::recipient_id);
    if (entry == entries.end() || customer_url.empty()) return;
    const WorkerContext* worker = queue_of(connection, "GH write-back failed: ", session.window);
    if (!worker) return;
    auto queued =
        actions::save_recipient_field(*worker->database, {.recipient_id = recipient_id,
                                                          .field = std::string(kProfileUrlField),
                                                          .value = customer_url,
                                                          .project_id = connection.config()->github_project_node_id});
    if (!queued) {
      logf("GH write-back failed: {}", queued.error());
      warn_write_back_failed(session.window);
      return;
    }
    actions::start_first_try("assign-recip", worker->database, worker->issues, *queued,
                             [link = LinkTry{session.window, connection.sync_now()}](const actions::TryResult& tried) {
                               after_link_try(tried, link);
                             });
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
    if (refused_in_picker(session.window, {{bounds::kTitle.field, name}, {kProfileUrlField, customer_url}})) return;
    relabel_card(*w, session, std::string(card->recipient_name), name);

    const Connection& connection = session.connection;
    if (!connection.config()) return;
    const WorkerContext* worker = queue_of(connection, "GH create failed: ", session.window);
    if (!worker) return;
    auto queued = actions::queue_recipient_create(
        *worker->database, {.customer_url = customer_url.empty() ? std::nullopt : std::optional(customer_url),
                            .name = name,
                            .project_id = connection.config()->github_project_node_id});
    if (!queued) {
      logf("GH create failed: {}", queued.error());
      warn_write_back_failed(session.window);
      return;
    }
    actions::start_first_try(
        "create-recip", worker->database, worker->issues, *queued,
        [create = LinkTry{session.window, connection.sync_now()}, with_customer = !customer_url.empty()](
            const actions::TryResult& tried) { after_create_try(tried, create, with_customer); });
  };
}

}  // namespace mw
