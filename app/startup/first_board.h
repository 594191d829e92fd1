#pragma once
// The first board of a configured start, sync result number 0: every stored
// card read and projected on a worker thread so the window shows and the
// debug bridge answers while they load, made into changes against an empty
// board by the builder the sync thread uses, and landed on the UI thread
// like any sync result, with the start-up archive pass.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/board/archive.h"
#include "app/board/card_board.h"
#include "app/core/config.h"
#include "app/core/locked_list.h"
#include "app/core/service_client.h"
#include "app/session/land_board.h"
#include "service/db/records.h"
#include "service/db/repository.h"

namespace mw {

struct Session;

// What the "first-board" worker hands over: the stored cards as changes
// against an empty board (none: the store could not be read; no window rows:
// the grid makes each card's when it first shows it), and the catalogue
// (none: unread).
struct FirstBoard {
  std::optional<BoardChanges> changes;
  std::optional<std::vector<Product>> catalogue;
  // The start-up archive pass over the cards, when the worker made it.
  std::optional<StartUpArchive> archive;
  // How long the read and the rows took, for their "[timing]" lines.
  std::chrono::nanoseconds read_took{}, rows_took{};
};

// Receives on the UI thread the stored cards that client number `generation`
// read at start-up. They become the session's board only while they are the
// newest the session has: a sync result of the same client that landed
// first, or a client that replaced it, makes them stale and they are
// dropped. Either way the board lands (`land_board`) with the start-up
// archive pass, once, over the board the session holds. Nothing happens for
// a gone window.
using FirstBoardCallback = std::function<void(FirstBoard)>;
FirstBoardCallback make_on_first_board(Session& session, std::uint64_t generation);

// Every stored card (with copies of `unassigned`) read, completed and
// projected as the sync thread does it, as changes against an empty board
// with their index and orders, and the catalogue. Any thread. A
// failed read of the store fails it whole.
DbResult<FirstBoard> read_first_board(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned,
                                      std::string_view store_slug);

// The start-up archive pass over the first board's cards, on its worker:
// `store`, a copy of the session's taken when that had `copied_at` changes,
// evaluates every card, archives the marked ones and is written once; each
// card takes its state (a card whose state changed drops its row, built when
// first shown) and the store goes with the board, for the UI thread to take
// over.
void pass_archive_at_startup(FirstBoard& first, ArchiveStore store, std::uint64_t copied_at,
                             std::chrono::sys_seconds now);

// The first screenful of a large store's board, read before the whole board
// so that the window shows it while the rest is read: the newest cards and
// every card that shares a recipient name with one of them (the archive rule
// treats a name's cards together), projected, in card_id order.
struct FirstPage {
  std::vector<CardViewModel> cards;
  // What the store's read reported of the newest cards.
  NewestCards newest;
};
inline constexpr std::size_t kFirstPageCards = 64;
// The most cards the board shows at once: four rows of three (the window's
// size is fixed). The page shows no more, so the board makes no tiles
// beyond the screen before the first frame.
inline constexpr std::size_t kFirstPageShown = 12;

// None when the store holds no more than `limit` cards (the whole board then
// comes about as fast) or could not be read. Any thread.
std::optional<FirstPage> read_first_page(SqliteRepository& database, std::string_view store_slug,
                                         std::size_t limit = kFirstPageCards);

// The page's cards the start-up board shows first, in the order it shows
// them (the newest-first order of a start, archived cards hidden): only those
// that no unread card can come before, at most kFirstPageShown. The archive states are those the
// start-up pass will give, from the records of `archive` (read, never
// written). Any thread.
std::vector<std::size_t> first_page_order(FirstPage& page, const ArchiveStore& archive, std::chrono::sys_seconds now);

// Shows the page's cards at `order` as the window's cards while the board of
// client number `generation` is still to land and the board is as a start
// leaves it (the newest-first mode, no search, no filters); the first board
// then replaces them. UI thread.
void show_first_page(Session& session, std::uint64_t generation, const FirstPage& page,
                     std::span<const std::size_t> order);

// The first board's read begun before the window is made, so that the two
// overlap: the store of the configuration found then, opened for the live
// client to take over, and the board being read from it on the
// "first-board" worker.
struct EarlyBoard {
  std::string store_slug;  // the links of the cards are made for it
  std::shared_ptr<SqliteRepository> database;
  std::shared_future<std::shared_ptr<FirstBoard>> board;  // null: the store could not be read
  std::shared_future<std::shared_ptr<FirstPage>> page;    // null: no first page

  // Whether the board suits the configuration start-up loaded afterwards.
  bool read_for(const std::optional<AppConfig>& config) const {
    return config && config->shopify_store_slug == store_slug;
  }
};
// None without a configuration, when the store cannot be opened (the live
// client then reports it) or when the worker cannot start.
std::optional<EarlyBoard> begin_first_board();

// Starts the "first-board" worker over the session's live client: it first
// shows the first page of a large store (that of `early`, or read with
// read_first_page), then takes the board of `early` (none: reads it with
// read_first_board), logs
// "[timing] fetch_card_snapshots" for the read and "[timing]
// view_model_to_card_data (<n>cards)" for the rows, and posts the board to
// `make_on_first_board` of the current client. A store that cannot be read
// gives "[first_board] Failed to read the stored cards: <error>" and an
// empty board, so the window shows none until the first sync result. The
// start-up archive pass runs on the worker too, over a copy of the session's
// archive store taken now (`pass_archive_at_startup`). Once the board stands (or
// cannot be posted) the memory the read freed is handed back and `posted`
// made ready (dropped unset when the thread cannot start): the client's
// first sync cycle waits for it, so the two never read the whole store at
// once, the stored cards land before the first sync result, and the cycle
// builds its cards neither beside the UI thread's start-up pass nor on top
// of its garbage. Fails when the thread could not be started.
std::expected<void, std::string> spawn_first_board_read(Session& session, std::shared_ptr<std::promise<void>> posted,
                                                        std::optional<EarlyBoard> early = std::nullopt);

}  // namespace mw
