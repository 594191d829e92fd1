#pragma once
// The first board of a configured start: every stored card, read and
// projected on a worker thread so the window shows and the debug bridge
// answers while they load, then handed to the UI thread, where it becomes the
// session's board with the start-up archive pass.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/board/card_board.h"
#include "app/board/view_model.h"
#include "app/core/config.h"
#include "app/core/locked_list.h"
#include "app/core/service_client.h"
#include "service/db/records.h"
#include "service/db/repository.h"

namespace mw {

struct Session;

// Writes the session's board into the window after the start-up archive
// pass (every card evaluated, every card marked for archiving archived):
// the filtered board, the chips and the product tiles of `catalogue` (none:
// read from the store). UI thread.
void show_startup_board(Session& session, const std::optional<std::vector<Product>>& catalogue = std::nullopt);

// What the "first-board" worker hands over: the stored cards, their index
// and the catalogue (none: unread). No window rows: the grid makes each
// card's when it first shows it.
struct FirstBoard {
  std::vector<CardViewModel> cards;
  CardIndex index;
  std::optional<std::vector<Product>> catalogue;
  // How long the read and the index took, for their "[timing]" lines.
  std::chrono::nanoseconds read_took{}, rows_took{};
};

// Receives on the UI thread the stored cards that client number `generation`
// read at start-up. They become the session's board only while they are the
// newest the session has: a sync result of the same client that landed
// first, or a client that replaced it, makes them stale and they are
// dropped. Either way the start-up archive pass runs once, over the board
// the session holds. Nothing happens for a gone window.
using FirstBoardCallback = std::function<void(FirstBoard)>;
FirstBoardCallback make_on_first_board(Session& session, std::uint64_t generation);

// Every stored card (with copies of `unassigned`) read, completed and
// projected as the sync thread does it, their index, and the catalogue. Any thread. A failed read of the store fails it
// whole.
DbResult<FirstBoard> read_first_board(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned,
                                      std::string_view store_slug);

// The first board's read begun before the window is made, so that the two
// overlap: the store of the configuration found then, opened for the live
// client to take over, and the board being read from it on the
// "first-board" worker.
struct EarlyBoard {
  std::string store_slug;  // the links of the cards are made for it
  std::shared_ptr<SqliteRepository> database;
  std::shared_future<std::shared_ptr<FirstBoard>> board;  // null: the store could not be read

  // Whether the board suits the configuration start-up loaded afterwards.
  bool read_for(const std::optional<AppConfig>& config) const {
    return config && config->shopify_store_slug == store_slug;
  }
};
// None without a configuration, when the store cannot be opened (the live
// client then reports it) or when the worker cannot start.
std::optional<EarlyBoard> begin_first_board();

// Starts the "first-board" worker over the session's live client: it takes
// the board of `early` (none: reads it with read_first_board), logs
// "[timing] fetch_card_snapshots" for the read and "[timing]
// view_model_to_card_data (<n>cards)" for the rows, and posts the board to
// `make_on_first_board` of the current client. A store that cannot be read
// gives "[first_board] Failed to read the stored cards: <error>" and an
// empty board, so the window shows none until the first sync result. Once the board stands (or
// cannot be posted) the memory the read freed is handed back and `posted`
// made ready (dropped unset when the thread cannot start): the client's
// first sync cycle waits for it, so the two never read the whole store at
// once, the stored cards land before the first sync result, and the cycle
// builds its cards neither beside the UI thread's start-up pass nor on top
// of its garbage. Fails when the thread could not be started.
std::expected<void, std::string> spawn_first_board_read(Session& session, std::shared_ptr<std::promise<void>> posted,
                                                        std::optional<EarlyBoard> early = std::nullopt);

}  // namespace mw
