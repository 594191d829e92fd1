#include "app/sync/sync_thread.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "app/actions/queue/queue_edits.h"
#include "app/board/projection.h"
#include "app/core/card_snapshot.h"
#include "app/core/today_date.h"
#include "app/core/ui_thread.h"
#include "app/remote/discord_avatars.h"
#include "integrations/github/gh_cli_client.h"
#include "platform/log.h"
#include "platform/thread.h"

namespace mw {
namespace {

// The clients a thread builds at its start and keeps for its life.
struct OwnedClients {
  std::optional<github::GhCliClient> project;
  std::optional<shopify::ShopifyClient> rest;
  std::optional<shopify::ShopifyGraphqlClient> graphql;
  std::optional<github::GhIssuesClient> issues;

  SyncClients view() const {
    return {.project = project ? &*project : nullptr,
            .rest = rest ? &*rest : nullptr,
            .graphql = graphql ? &*graphql : nullptr,
            .issues = issues ? &*issues : nullptr};
  }
};

OwnedClients build_clients(const AppConfig& config, const std::optional<std::string>& token) {
  OwnedClients clients;
  if (auto project = github::GhCliClient::create()) {
    clients.project.emplace(std::move(*project));
  } else {
    logf("gh CLI not found: {}", debug_form(project.error()));
  }
  if (token) {
    clients.rest.emplace(config.shopify_store_slug, *token);
    clients.graphql.emplace(config.shopify_store_slug, *token);
  }
  if (auto issues = github::GhIssuesClient::create()) {
    clients.issues.emplace(std::move(*issues));
  } else {
    logf("[sync] GhIssuesClient not available (product sync disabled): {}", issues.error());
  }
  return clients;
}

bool stopped(const SyncThreadInputs& inputs) { return inputs.stop_flag->load(std::memory_order_relaxed); }

// Up to 300 one-second steps; true when the next cycle should run (a refresh
// request or the time is up), false when the thread was stopped.
bool wait_for_next_cycle(const SyncThreadInputs& inputs) {
  for (int step = 0; step < kSyncWaitSteps; ++step) {
    if (stopped(inputs)) return false;
    if (inputs.sync_now_flag->load(std::memory_order_relaxed)) return true;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
  return !stopped(inputs);
}

// Builds the outcome here, so the UI thread only takes it over.
void post_outcome(const SyncThreadInputs& inputs, bool ok, bool token_present) {
  if (stopped(inputs)) return;
  SyncOutcome outcome = sync_outcome(*inputs.database, *inputs.unassigned_snapshots, ok, token_present,
                                     inputs.config.shopify_store_slug, inputs.board_prints.get());
  (void)post_to_ui(
      [callback = inputs.on_sync_complete, stop = inputs.stop_flag, outcome = std::move(outcome)]() mutable {
        // The client may have been replaced while the task waited in the queue.
        if (stop->load(std::memory_order_relaxed)) return;
        (*callback)(std::move(outcome));
      });
  // The cycle's reads leave megabytes of freed rows and dropped cards at
  // 10,000 cards; the allocator keeps them unless told to hand them back.
  release_free_memory();
}

}  // namespace

std::optional<std::string> resolve_shopify_token(const AppConfig& config, const SecretStore& secrets) {
  auto token = secrets.get_secret(config.shopify_secret_ref);
  if (!token) {
    logf("Failed to resolve Shopify token: {}", debug_form(token.error()));
    return std::nullopt;
  }
  return std::move(*token);
}

void sync_thread_main(const SyncThreadInputs& inputs) {
  // Notes an earlier run left unqueued are queued here, once per process and
  // before the first cycle: on the thread whose card issue sync posts a
  // card's unqueued notes, the sweep can never take a note that sync is
  // posting at that moment for one left behind.
  static std::once_flag swept;
  std::call_once(swept, [&] { actions::queue_stranded_notes(*inputs.database); });
  const std::optional<std::string> token = resolve_shopify_token(inputs.config, *inputs.secrets);
  const OwnedClients clients = build_clients(inputs.config, token);
  const bool token_present = token.has_value();
  for (std::uint64_t cycle = 1; !stopped(inputs); ++cycle) {
    logf("[sync_thread] Starting sync cycle {} (shopify_token={})", cycle, token_present);
    // Taken down as the cycle starts, not as it ends: a refresh asked for
    // while the cycle runs (a write-back, a result refused for a replaced
    // board) may come after this cycle's reads and must get a cycle of its own.
    inputs.sync_now_flag->store(false, std::memory_order_relaxed);
    auto result = run_sync_cycle(*inputs.database, clients.view(), inputs.config);
    logf("[sync_thread] Sync cycle {} result: ok={}", cycle, result.has_value());
    if (result) {
      // A partial orders listing says nothing of the orders it lacks: their
      // kept cards stay until a whole one leaves them out.
      inputs.unassigned_snapshots->replace(
          result->orders_whole ? std::move(result->unassigned)
                               : merge_unassigned(inputs.unassigned_snapshots->copy(), std::move(result->unassigned)));
      inputs.project_recipient_entries->replace(std::move(result->recipients));
    } else {
      logf("[sync_thread] Sync cycle {} error: {}", cycle, result.error());
    }
    post_outcome(inputs, result.has_value(), token_present);
    if (!wait_for_next_cycle(inputs)) break;
  }
  log_line("[sync_thread] Stopped: its live client was replaced or dropped");
}

SyncOutcome sync_outcome(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned_snapshots,
                         bool cycle_succeeded, bool token_present, std::string_view store_slug,
                         const SharedBoardPrints* board) {
  const auto count = database.count_pending_edits();
  auto products = database.list_products();
  const auto now = now_seconds();
  std::optional<BoardChanges> changes;
  const AvatarFiles avatars = cached_avatar_files(avatar_cache_folder());
  auto read = read_board_changes(database, unassigned_snapshots, store_slug, now,
                                 board ? board->latest().get() : nullptr, avatars);
  if (read) {
    changes = std::move(*read);
  } else {
    logf("[sync_thread] Failed to read the stored cards: {}", debug_form(read.error()));
  }
  const bool cards_read = changes.has_value();
  return SyncOutcome{.changes = std::move(changes),
                     .cards_read = cards_read,
                     .status = !cycle_succeeded || !cards_read ? kStatusDisconnected
                               : token_present                 ? kStatusConnected
                                                               : kStatusConnectedWithoutShopify,
                     .pending_count = count ? static_cast<std::int32_t>(*count) : 0,
                     .products = products ? std::optional(std::move(*products)) : std::nullopt};
}

}  // namespace mw
