#include "app/sync/sync_cycle.h"

#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <unordered_set>

#include "app/actions/assignment.h"
#include "app/actions/queue/card_issue_edits.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/pending_edit_payloads.h"
#include "app/actions/queue/queue_edits.h"
#include "app/actions/recipient_field_edits.h"
#include "app/core/card_snapshot.h"
#include "app/core/recipient_fields.h"
#include "app/sync/card_issue_sync.h"
#include "app/sync/card_merge.h"
#include "app/sync/products_sync.h"
#include "app/sync/return_state_sync.h"
#include "integrations/http/listing.h"
#include "platform/debug_form.h"
#include "platform/log.h"
#include "platform/text.h"

namespace mw {
namespace {

using github::ProjectRecipient;

constexpr std::string_view kOrderTag = "merro-win";

void write_recipients(SqliteRepository& database, const std::vector<ProjectRecipient>& recipients,
                      const actions::RecipientReadStart& start) {
  // A field the user saved keeps its value until its queued edit reaches
  // the project: the project still shows the older one. So does a field
  // saved while the project was read, whose edit may have landed since, and
  // with the Discord user name the member found for it: the read shows the
  // member of the older name.
  const auto queued = actions::recipient_fields_to_keep(database, start);
  if (!queued) return;
  for (const ProjectRecipient& r : recipients) {
    Recipient row = stored_recipient(r);
    actions::keep_queued_fields(database, row, *queued);
    if (auto written = database.upsert_recipient(row); !written) {
      logf("[sync] SQLite recipient write error for {}: {}", r.recipient_key, debug_form(written.error()));
    }
  }
}

}  // namespace

void show_queued_fields(SqliteRepository& database, std::vector<ProjectRecipient>& recipients,
                        const actions::RecipientReadStart& start) {
  // The addresses queued when the read began, unless a newer one is queued now.
  std::unordered_map<std::string, std::string> urls = actions::queued_profile_urls(database);
  urls.insert(start.profile_urls.begin(), start.profile_urls.end());
  const auto queued = actions::recipient_fields_to_keep(database, start);
  if (!queued || queued->empty()) return;
  for (ProjectRecipient& r : recipients) {
    // The picker's link files the recipient's orders under them from now on.
    if (const auto url = urls.find(r.recipient_key); url != urls.end()) r.shopify_profile_url = url->second;
    Recipient row = stored_recipient(r);
    actions::keep_queued_fields(database, row, *queued);
    for (const RecipientTextField& field : kRecipientTextFields) r.*field.read = std::move(row.*field.stored);
    r.purpose_color = row.purpose_color.value_or("");
  }
}

namespace {

// Runs one step's store work in one transaction: all of it lands together,
// and at the cost of one commit.
void in_one_transaction(SqliteRepository& database, std::string_view step, const std::function<void()>& work) {
  if (auto done = database.in_one_transaction(work); !done) {
    logf("[sync] {}: the store could not be written: {}", step, debug_form(done.error()));
  }
}

void log_ingest(const sync::ProjectIngest& ingest) {
  logf("[sync] GH ingest: {} recipients, {} warnings", ingest.recipients.rows.size(), ingest.warnings.size());
  for (const github::RecipientWarning& w : ingest.warnings) {
    logf("[sync]   WARNING: item={} reason={}", w.item_id, w.message);
  }
  for (const ProjectRecipient& r : ingest.recipients.rows) {
    logf("[sync]   Recipient: key={} shopify_url={}", r.recipient_key, debug_optional(r.shopify_profile_url));
  }
}

// The cycle's orders with their shipments, and what could not be read: an
// order whose fulfilments failed is left out, so its card keeps its stored
// status and nothing is queued for it.
struct FetchedOrders {
  std::vector<OrderShipment> orders;
  std::optional<std::string> failure;
  bool whole = true;  // the listing held every tagged order
};

FetchedOrders fetch_orders(const shopify::ShopifyClient* rest) {
  FetchedOrders fetched;
  if (!rest) {
    logf("[sync] Fetched {} Shopify orders tagged '{}'", 0, kOrderTag);
    return fetched;
  }
  auto tagged = rest->orders_by_tag(kOrderTag);
  if (!tagged) {
    fetched.failure = fmt::format("Shopify orders read failed: {}", shopify::to_string(tagged.error()));
    return fetched;
  }
  logf("[sync] Fetched {} Shopify orders tagged '{}'", tagged->rows.size(), kOrderTag);
  if (!tagged->whole()) {
    fetched.whole = false;
    logf("[sync] The orders listing is partial, so no card is dropped for an order it lacks: {}",
         http::left_out_summary(tagged->left_out));
  }
  fetched.orders.reserve(tagged->rows.size());
  std::size_t unread = 0;
  for (shopify::ShopifyOrder& order : tagged->rows) {
    const auto fulfillments = rest->fetch_fulfillments(order.legacy_resource_id);
    if (!fulfillments) {
      logf("[sync] Fulfilment read failed for order {}, its card keeps its status: {}",
           log_id(order.legacy_resource_id), shopify::to_string(fulfillments.error()));
      ++unread;
      continue;
    }
    (void)rest->fetch_tracking_messages(order.legacy_resource_id);  // asked for, not yet shown anywhere
    fetched.orders.push_back({std::move(order), sync::shipment_projection(*fulfillments)});
  }
  if (unread > 0) {
    fetched.failure = fmt::format("Shopify fulfilment read failed for {} of {} orders", unread, tagged->rows.size());
  }
  return fetched;
}

CardSnapshot order_snapshot(const OrderShipment& o, std::string card_id, std::string name,
                            std::chrono::sys_seconds now) {
  const shopify::ShopifyCustomer& customer = o.order.customer;
  return {
      .card_id = std::move(card_id),
      .recipient_name = std::move(name),
      .shopify_customer_id = customer.legacy_resource_id,
      .shopify_order_id = o.order.legacy_resource_id,
      .shopify_order_name = o.order.name,
      .email = customer.email,
      .shipment_status = o.shipment.status,
      .last_updated_at = now,
  };
}

// The stored cards by card_id; the first card of an id wins.
std::unordered_map<std::string_view, const Card*> index_cards(const std::vector<Card>& cards) {
  std::unordered_map<std::string_view, const Card*> by_id;
  by_id.reserve(cards.size());
  for (const Card& card : cards) by_id.try_emplace(card.card_id, &card);
  return by_id;
}

// The cycle's cards as they are to be stored, merged with what was stored;
// a card with live queued edits is left alone.
std::vector<Card> card_rows(SqliteRepository& database, const CycleCards& cards,
                            const std::unordered_map<std::string_view, const Card*>& before) {
  std::vector<Card> rows;
  rows.reserve(cards.matched.size() + cards.unassigned.size());
  const auto pending = database.entities_with_pending_edits("card").value_or(std::unordered_set<std::string>{});
  for (const auto* list : {&cards.matched, &cards.unassigned}) {
    for (const CardSnapshot& snapshot : *list) {
      Card row = to_card_row(snapshot);
      if (const auto old = before.find(row.card_id); old != before.end()) merge_stored_card(row, *old->second);
      if (pending.contains(row.card_id)) {
        logf("[sync] Skipping card upsert for {} — pending edits in flight", row.card_id);
        continue;
      }
      rows.push_back(std::move(row));
    }
  }
  return rows;
}

// The status each card was stored with, by card id; a card listed twice
// keeps its last stored status, and a failed write leaves the stored one.
using WrittenStatuses = std::unordered_map<std::string_view, const std::optional<std::string>*>;

// `failed` counts the writes the store refused with an error of its own; a
// card kept because its stored row cannot be read costs only itself.
WrittenStatuses write_cards(SqliteRepository& database, const std::vector<Card>& rows, std::size_t& failed) {
  const std::vector<DbResult<void>> written = database.upsert_cards(rows);
  WrittenStatuses statuses;
  statuses.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (written[i]) {
      statuses.insert_or_assign(rows[i].card_id, &rows[i].shipment_status);
    } else {
      logf("[sync] SQLite write error for card {}: {}", rows[i].card_id, debug_form(written[i].error()));
      if (written[i].error().kind == DbError::Kind::Sqlite) ++failed;
    }
  }
  return statuses;
}

// The cascading statuses the cycle changed, in card id order (the stored
// list's); a card the stored list lacks was new this cycle and has no status
// to change from.
std::vector<actions::StatusChange> changed_statuses(
    const std::vector<Card>& before, const WrittenStatuses& written,
    const std::unordered_map<std::string, std::vector<std::string>>& shipped) {
  std::vector<actions::StatusChange> changes;
  for (const Card& card : before) {
    const auto now = written.find(card.card_id);
    if (now == written.end() || !*now->second) continue;
    const std::string& status = **now->second;
    if (card.shipment_status == status || !actions::is_cascading_status(status)) continue;
    const auto products = shipped.find(card.card_id);
    changes.push_back({.card_id = card.card_id,
                       .status = status,
                       .shipped_product_ids = products == shipped.end() ? nullptr : &products->second});
  }
  return changes;
}

// The cycle keeps only the orders it found a recipient for.
void leave_unmatched_orders(CycleCards& cards) {
  for (const CardSnapshot& s : cards.unassigned) cards.shipped_products.erase(s.card_id);
  cards.unassigned.clear();
}

ProjectRecipientEntry recipient_entry(const ProjectRecipient& r) {
  return {
      .recipient_id = r.recipient_key,
      .name = r.recipient_key,
      .github_item_id = r.item_id,
      .has_shopify_customer = r.shopify_profile_url && last_url_segment(*r.shopify_profile_url).has_value(),
  };
}

// The stored form of each cycle snapshot, for the return-state sync: what the
// database holds now, or the snapshot itself when it holds nothing readable.
std::vector<CardSnapshot> return_candidates(SqliteRepository& database, const std::vector<CardSnapshot>& snapshots) {
  std::vector<CardSnapshot> candidates;
  candidates.reserve(snapshots.size());
  for (const CardSnapshot& s : snapshots) {
    auto stored = database.get_card(s.card_id);
    candidates.push_back(stored && *stored ? card_snapshot_from_rows(**stored, nullptr) : s);
  }
  return candidates;
}

void adopt_stored_statuses(SqliteRepository& database, std::vector<CardSnapshot>& snapshots) {
  for (CardSnapshot& s : snapshots) {
    auto stored = database.get_card(s.card_id);
    if (stored && *stored && (*stored)->shipment_status != s.shipment_status) {
      s.shipment_status = (*stored)->shipment_status;
    }
  }
}

// The GitHub issue steps: products and units, then card issue edits and
// creation (which posts the notes saved before the issue existed). Card edits
// are queued only against a readable earlier card list. The failure when the
// stored cards could not be read for them: the steps after still run, and
// the cycle fails.
std::optional<std::string> sync_issues(SqliteRepository& database, const SyncClients& clients,
                                       const StoredCards& stored) {
  std::optional<std::string> failure;
  const github::GhIssuesClient& issues = *clients.issues;
  if (auto products = sync::sync_products(issues, database, clients.rest)) {
    logf("[sync] Product sync complete: {} products synced", *products);
  } else {
    logf("[sync] Product sync failed (non-fatal): {}", products.error());
  }
  if (stored.stored_before) {
    in_one_transaction(database, "Card issue edits", [&] {
      auto after = database.load_cards();
      if (!after) {
        logf("[sync] Cannot read stored cards, so no card issue edit is queued this cycle: {}",
             debug_form(after.error()));
        failure = fmt::format("Card issue edits failed: {}", after.error().message);
        return;
      }
      actions::queue_card_issue_updates(database, *stored.stored_before, *after, actions::wake_flusher);
    });
  }
  if (auto created = sync::sync_card_issues(issues, database)) {
    if (*created > 0) logf("[sync] Card issue sync complete: {} issues created", *created);
  } else {
    logf("[sync] Card issue sync failed (non-fatal): {}", created.error());
    if (!failure) failure = fmt::format("Card issue sync failed: {}", created.error());
  }
  return failure;
}

// The failure when some order's returns could not be read.
std::optional<std::string> sync_returns(SqliteRepository& database, const SyncClients& clients, CycleCards& cards) {
  if (!clients.graphql) {
    log_line("[sync] Step 5d: SKIPPED — no GraphQL client (Shopify token missing?)");
    return std::nullopt;
  }
  logf("[sync] Step 5d: sync_return_states for {} matched + {} unassigned cards", cards.matched.size(),
       cards.unassigned.size());
  const std::size_t unread =
      sync::sync_return_states(*clients.graphql, database, return_candidates(database, cards.matched),
                               actions::wake_flusher, actions::queue_unit_state_edit) +
      sync::sync_return_states(*clients.graphql, database, return_candidates(database, cards.unassigned),
                               actions::wake_flusher, actions::queue_unit_state_edit);
  adopt_stored_statuses(database, cards.matched);
  adopt_stored_statuses(database, cards.unassigned);
  if (unread == 0) return std::nullopt;
  return fmt::format("Shopify returns read failed for {} of {} orders", unread,
                     cards.matched.size() + cards.unassigned.size());
}

}  // namespace

std::optional<std::string> last_url_segment(std::string_view url) {
  url = url.substr(0, url.find('?'));
  url = url.substr(0, url.find('#'));
  while (!url.empty() && url.back() == '/') url.remove_suffix(1);
  const auto slash = url.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? url : url.substr(slash + 1);
  if (segment.empty() || !std::ranges::all_of(segment, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::string(segment);
}

std::vector<CardSnapshot> merge_unassigned(std::vector<CardSnapshot> kept, std::vector<CardSnapshot> read) {
  std::unordered_map<std::string, std::size_t> at;
  at.reserve(kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) at.insert_or_assign(kept[i].card_id, i);
  for (CardSnapshot& snapshot : read) {
    if (const auto found = at.find(snapshot.card_id); found != at.end()) {
      kept[found->second] = std::move(snapshot);
    } else {
      at.emplace(snapshot.card_id, kept.size());
      kept.push_back(std::move(snapshot));
    }
  }
  return kept;
}

CustomerIds write_cycle_recipients(SqliteRepository& database, const std::vector<ProjectRecipient>& recipients,
                                   const actions::RecipientReadStart& start) {
  CustomerIds ids;
  ids.reserve(recipients.size());
  for (std::size_t i = 0; i < recipients.size(); ++i) {
    const ProjectRecipient& r = recipients[i];
    if (!r.shopify_profile_url) continue;
    const auto id = last_url_segment(*r.shopify_profile_url);
    if (!id) {
      logf("[sync] WARNING: Could not extract customer ID from Shopify URL for '{}': {}", r.recipient_key,
           *r.shopify_profile_url);
      continue;
    }
    logf("[sync] Mapped recipient '{}' → customer_id={}", r.recipient_key, *id);
    ids.try_emplace(*id, i);
  }
  logf("[sync] Built customer-ID map with {} entries from {} GH recipients", ids.size(), recipients.size());
  in_one_transaction(database, "Recipients", [&] { write_recipients(database, recipients, start); });
  logf("[sync] Wrote {} recipients to SQLite (early — before Shopify)", recipients.size());
  return ids;
}

CycleCards cards_from_orders(const std::vector<ProjectRecipient>& recipients, const CustomerIds& customer_ids,
                             const std::vector<OrderShipment>& orders, std::chrono::sys_seconds now) {
  CycleCards cards;
  for (const OrderShipment& o : orders) {
    const auto found = customer_ids.find(o.order.customer.legacy_resource_id);
    if (found != customer_ids.end()) {
      const ProjectRecipient& r = recipients[found->second];
      CardSnapshot s = order_snapshot(o, r.recipient_key, r.recipient_key, now);
      set_recipient_fields(s, recipient_fields(r));
      cards.shipped_products[s.card_id] = o.shipment.product_ids;
      cards.matched.push_back(std::move(s));
    } else {
      const shopify::ShopifyCustomer& c = o.order.customer;
      std::string name(text::trim(c.first_name + " " + c.last_name));
      CardSnapshot s = order_snapshot(o, fmt::format("unassigned:order:{}", o.order.legacy_resource_id), name, now);
      s.unassigned_customer_name = std::move(name);
      s.is_unassigned = true;
      cards.shipped_products[s.card_id] = o.shipment.product_ids;
      cards.unassigned.push_back(std::move(s));
    }
  }
  return cards;
}

StoredCards store_cycle_cards(SqliteRepository& database, const std::vector<ProjectRecipient>& recipients,
                              const CycleCards& cards, const actions::RecipientReadStart& start,
                              const actions::ReadMark& orders_read) {
  logf("[sync] Step 4: Writing {} matched + {} unassigned cards to SQLite", cards.matched.size(),
       cards.unassigned.size());
  StoredCards stored;
  in_one_transaction(database, "Step 4", [&] {
    if (auto before = database.load_cards()) {
      stored.stored_before = std::move(*before);
    } else {
      logf("[sync] Cannot read stored cards, so no card is written this cycle: {}", debug_form(before.error()));
      stored.read_failure = fmt::format("Stored cards read failed: {}", before.error().message);
    }
    if (!stored.stored_before) {
      write_recipients(database, recipients, start);
      return;
    }
    const std::vector<Card> rows = card_rows(database, cards, index_cards(*stored.stored_before));
    std::size_t failed = 0;
    const WrittenStatuses written = write_cards(database, rows, failed);
    if (failed > 0) stored.write_failure = fmt::format("SQLite write failed for {} of {} cards", failed, rows.size());
    write_recipients(database, recipients, start);
    actions::cascade(database, changed_statuses(*stored.stored_before, written, cards.shipped_products), orders_read);
  });
  stored.entries.reserve(recipients.size());
  for (const ProjectRecipient& r : recipients) stored.entries.push_back(recipient_entry(r));
  return stored;
}

std::expected<SyncCycleResult, std::string> run_sync_cycle(SqliteRepository& database, const SyncClients& clients,
                                                           const AppConfig& config) {
  if (!clients.project) return std::unexpected(std::string("No GitHub client available"));
  logf("[sync] Fetching GH Project rows for project_id={}", config.github_project_node_id);
  // Taken before GitHub is asked: what is saved from here on keeps its saved
  // value over what the read answers.
  const actions::RecipientReadStart read_start = actions::begin_recipient_read(database);
  auto ingest = sync::ingest_project_recipients(*clients.project, config.github_project_node_id, "", {});
  if (!ingest) {
    logf("[sync] GitHub ingest FAILED: {}", debug_form(ingest.error()));
    return std::unexpected(fmt::format("GitHub ingest failed: {}", debug_form(ingest.error())));
  }
  log_ingest(*ingest);
  std::optional<std::string> project_failure;
  std::vector<ProjectRecipient>& recipients = ingest->recipients.rows;
  if (!ingest->recipients.whole()) {
    const std::string left_out = http::left_out_summary(ingest->recipients.left_out);
    project_failure = fmt::format("GitHub project not read whole: {}", left_out);
    logf("[sync] The project was not read whole, so no order is filed as nobody's this cycle: {}", left_out);
  }

  show_queued_fields(database, recipients, read_start);
  const CustomerIds customer_ids = write_cycle_recipients(database, recipients, read_start);
  const actions::ReadMark orders_read = actions::begin_background_read(database, "[sync]");
  const FetchedOrders fetched = fetch_orders(clients.rest);
  const auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  CycleCards cards = cards_from_orders(recipients, customer_ids, fetched.orders, now);
  // An order the partial read found no recipient for may belong to a row it
  // left out: filed as nobody's it would become a second card beside theirs.
  if (project_failure) leave_unmatched_orders(cards);
  StoredCards stored = store_cycle_cards(database, recipients, cards, read_start, orders_read);

  const std::optional<std::string> issues_failure =
      clients.issues ? sync_issues(database, clients, stored) : std::nullopt;
  const std::optional<std::string> returns_failure = sync_returns(database, clients, cards);
  // The steps after a failed read still ran on what was read; the cycle
  // still fails, so the kept lists stay those of the last whole cycle.
  if (fetched.failure) return std::unexpected(*fetched.failure);
  if (project_failure) return std::unexpected(*project_failure);
  if (stored.read_failure) return std::unexpected(*stored.read_failure);
  if (stored.write_failure) return std::unexpected(*stored.write_failure);
  if (issues_failure) return std::unexpected(*issues_failure);
  if (returns_failure) return std::unexpected(*returns_failure);
  return SyncCycleResult{.unassigned = std::move(cards.unassigned),
                         .recipients = std::move(stored.entries),
                         .orders_whole = fetched.whole};
}

}  // namespace mw
