#pragma once
// The sync thread of a live client: it builds its remote clients once, runs a
// sync cycle at start and then after each wait of up to 300 s (cut short by a
// refresh request), keeps the results of good cycles, and hands every outcome
// to the UI thread. It ends only when its client stops it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/board/card_board.h"
#include "app/board/view_model.h"
#include "app/core/config.h"
#include "app/core/locked_list.h"
#include "app/core/service_client.h"
#include "app/sync/sync_cycle.h"
#include "service/db/repository.h"
#include "service/security/secret_store.h"

namespace mw {

// Connection status codes handed with each outcome.
inline constexpr std::int32_t kStatusConnected = 2;
inline constexpr std::int32_t kStatusDisconnected = 3;
inline constexpr std::int32_t kStatusConnectedWithoutShopify = 4;

// What the sync thread hands to the UI thread after each cycle: finished
// values only, so the UI thread reads nothing from the store for them.
struct SyncOutcome {
  // Every card, completed (see for_each_card_snapshot) and projected, as
  // changes to the window's board when the thread knows the board's prints
  // (else every card changed), with the changed cards' index made here so
  // the UI thread compares and sorts none of them.
  std::optional<BoardChanges> changes;
  // False when the store's cards could not be read: there are then no
  // changes and the board keeps the cards it has.
  bool cards_read = true;
  std::int32_t status = kStatusDisconnected;
  std::optional<std::int32_t> pending_count;     // live queued edits; none when nobody counted
  std::optional<std::vector<Product>> products;  // the catalogue the cycle left; none when unread
};

// Receives every outcome on the UI thread; start-up gives `on_sync_complete`.
using SyncCompleteCallback = std::function<void(SyncOutcome)>;

// Between cycles the thread polls its flags once per second.
inline constexpr int kSyncWaitSteps = 300;

// Everything a sync thread shares with its live client.
struct SyncThreadInputs {
  AppConfig config;
  std::shared_ptr<SqliteRepository> database;
  std::shared_ptr<LockedList<CardSnapshot>> unassigned_snapshots;
  std::shared_ptr<LockedList<ProjectRecipientEntry>> project_recipient_entries;
  std::shared_ptr<const SyncCompleteCallback> on_sync_complete;
  std::shared_ptr<std::atomic<bool>> sync_now_flag;  // raised by a refresh request
  std::shared_ptr<std::atomic<bool>> stop_flag;      // raised when the client is replaced
  std::shared_ptr<const SecretStore> secrets;
  // What the window's board holds; none: every outcome carries every card.
  std::shared_ptr<const SharedBoardPrints> board_prints;
};

// The thread's body: returns only once `stop_flag` is raised (seen in its
// one-second waits and before each cycle). A stopped thread publishes nothing
// more, so a replaced client never touches the window again.
void sync_thread_main(const SyncThreadInputs& inputs);

// On the sync thread: every stored card as a completed snapshot plus the kept
// unassigned ones, the number of queued edits (0 when it cannot be read),
// with code 2 (good cycle, token), 4 (good cycle, no token) or 3. When the
// cards cannot be read the outcome carries none, says so, and has code 3
// as a failed cycle does.
// With `board` the cards come as changes to the board's latest prints, else
// as changes against an empty board (every card changed). Each
// card names its recipient's cached avatar file (avatars/ beside the
// database) when there is one; the window decodes it when it is shown.
SyncOutcome sync_outcome(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned_snapshots,
                         bool cycle_succeeded, bool token_present, std::string_view store_slug = {},
                         const SharedBoardPrints* board = nullptr);

// The Shopify token behind the configuration's secret reference; a failure
// is logged and gives none.
std::optional<std::string> resolve_shopify_token(const AppConfig& config, const SecretStore& secrets);

}  // namespace mw
