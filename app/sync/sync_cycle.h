#pragma once
// One sync cycle: the project's recipients and the store's tagged orders
// become recipient and card rows in the local database, changed card statuses
// reach the units, and the issue, note and return steps follow. Runs on a
// sync thread. The store writes of one step land in one transaction, which
// holds the repository only while no remote service is asked anything, so
// other threads' operations wait at most for local work.

#include <chrono>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/actions/recipient_field_edits.h"
#include "app/core/config.h"
#include "app/core/service_client.h"
#include "integrations/github/issues_client.h"
#include "integrations/github/project_client.h"
#include "integrations/github/project_recipients.h"
#include "integrations/shopify/graphql_client.h"
#include "integrations/shopify/rest_client.h"
#include "integrations/sync/github_ingest.h"
#include "service/db/repository.h"

namespace mw {

// One project recipient of the last good cycle, for the recipient picker and
// the recipient assignment of the window's handlers.
struct ProjectRecipientEntry {
  std::string recipient_id;
  std::string name;
  std::string github_item_id;
  bool has_shopify_customer = false;

  bool operator==(const ProjectRecipientEntry&) const = default;
};

// The remote clients a sync thread builds once; null where it has none.
struct SyncClients {
  const github::ProjectClient* project = nullptr;
  const shopify::ShopifyClient* rest = nullptr;
  const shopify::ShopifyGraphqlClient* graphql = nullptr;
  const github::GhIssuesClient* issues = nullptr;
};

// What a good cycle hands back to be kept until the next good one.
struct SyncCycleResult {
  std::vector<CardSnapshot> unassigned;
  std::vector<ProjectRecipientEntry> recipients;
  // False when the store's orders listing was partial: `unassigned` then
  // holds only the orders it read, and replaces none of the kept list but
  // those of the same card ids (merge_unassigned).
  bool orders_whole = true;
};

// The kept unassigned snapshots after a cycle whose orders listing was
// partial: `kept` with each of `read` in place of the one of its card id, or
// added, since an order the listing lacks is not known to be gone.
std::vector<CardSnapshot> merge_unassigned(std::vector<CardSnapshot> kept, std::vector<CardSnapshot> read);

// Fails without a project client ("No GitHub client available") or when the
// project cannot be read ("GitHub ingest failed: …"), before anything is
// written. A failed read of the store's orders, an order's fulfilments or
// its returns leaves the cards it concerns as stored, lets the other steps
// run, and then fails the cycle with the step's failure ("Shopify orders read
// failed: …", "Shopify fulfilment read failed for {} of {} orders", "Shopify
// returns read failed for {} of {} orders"). A card write the store refuses
// fails the cycle the same way, after the other cards are written ("SQLite
// write failed for {} of {} cards"); other failures are logged and skipped.
// A project read that is not whole (a row refused by the read or by the
// ingest, a row without a key among them) updates the recipients it read and
// their cards, files no order as nobody's (its recipient may be a row left
// out), and fails the cycle ("GitHub project not read whole: …"), so the kept
// lists stay those of the last whole cycle. A partial orders listing is no
// failure: the orders it read whole are written, one line says what it left
// out, and `orders_whole` is false; one stopped by a bound or a repeated
// cursor is a failed orders read, and no order of it is written.
std::expected<SyncCycleResult, std::string> run_sync_cycle(SqliteRepository& database, const SyncClients& clients,
                                                           const AppConfig& config);

// One order of the cycle with the shipment status of its fulfilments.
struct OrderShipment {
  shopify::ShopifyOrder order;
  sync::ShipmentProjection shipment;
};

// The cards of one cycle's orders, and the product ids each card's order shipped.
struct CycleCards {
  std::vector<CardSnapshot> matched;
  std::vector<CardSnapshot> unassigned;
  std::unordered_map<std::string, std::vector<std::string>> shipped_products;
};

// Shopify customer id -> index of the project recipient it belongs to (the
// first recipient in project order keeps an id that several yield).
using CustomerIds = std::unordered_map<std::string, std::size_t>;

// The local-store work of a cycle, in its order: the customer map is built
// and the recipients written before the store is asked for orders; the
// orders then become cards, which are written, and changed statuses cascade.
// The cycle's recipients show what the user saved, not the older value the
// project still holds, for each field whose edit is queued ("Shopify Profile
// URL" included, so a customer the picker linked stays filed under them),
// and for each field saved after the project read began (`start`, taken just
// before it), whose edit may have reached GitHub after the read was answered.
void show_queued_fields(SqliteRepository& database, std::vector<github::ProjectRecipient>& recipients,
                        const actions::RecipientReadStart& start = {});
CustomerIds write_cycle_recipients(SqliteRepository& database, const std::vector<github::ProjectRecipient>& recipients,
                                   const actions::RecipientReadStart& start = {});
CycleCards cards_from_orders(const std::vector<github::ProjectRecipient>& recipients, const CustomerIds& customer_ids,
                             const std::vector<OrderShipment>& orders, std::chrono::sys_seconds now);

// `stored_before` is the card list read before the card writes; none when it
// could not be read, and then no card was written and no status cascaded, so
// that an unreadable row never makes a cycle overwrite stored notes,
// references or statuses.
struct StoredCards {
  std::optional<std::vector<Card>> stored_before;
  std::optional<std::string> read_failure;  // why stored_before is none: the cycle fails
  // "SQLite write failed for {} of {} cards": the others were written, and
  // the cycle fails.
  std::optional<std::string> write_failure;
  std::vector<ProjectRecipientEntry> entries;
};
// `orders_read` is the mark taken before the orders and their fulfilments
// were read: the status cascade keeps the units the user saved since.
StoredCards store_cycle_cards(SqliteRepository& database, const std::vector<github::ProjectRecipient>& recipients,
                              const CycleCards& cards, const actions::RecipientReadStart& start = {},
                              const actions::ReadMark& orders_read = actions::kNoRead);

// The numeric id at the end of a Shopify customer URL (query, fragment and
// trailing slashes ignored); none unless it is all ASCII digits.
std::optional<std::string> last_url_segment(std::string_view url);

}  // namespace mw
