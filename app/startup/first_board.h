#pragma once
// The first board of a configured start: every stored card, read and
// projected on a worker thread so the window shows and the debug bridge
// answers while they load, then handed to the UI thread, where it becomes the
// session's board with the start-up archive pass.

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
#include "service/db/records.h"

namespace mw {

struct Session;

// Writes the session's board into the window after the start-up archive
// pass (every card evaluated, every card marked for archiving archived):
// the filtered board, the chips and the product tiles of `catalogue` (none:
// read from the store). UI thread.
void show_startup_board(Session& session, const std::optional<std::vector<Product>>& catalogue = std::nullopt);

// What the "first-board" worker hands over: the stored cards, their index
// and window rows (empty: made on the UI thread) and the catalogue (none:
// unread).
struct FirstBoard {
  std::vector<CardViewModel> cards;
  CardIndex index;
  std::vector<SharedRow<CardData>> rows;
  std::optional<std::vector<Product>> catalogue;
};

// Receives on the UI thread the stored cards that client number `generation`
// read at start-up. They become the session's board only while they are the
// newest the session has: a sync result of the same client that landed
// first, or a client that replaced it, makes them stale and they are
// dropped. Either way the start-up archive pass runs once, over the board
// the session holds. Nothing happens for a gone window.
using FirstBoardCallback = std::function<void(FirstBoard)>;
FirstBoardCallback make_on_first_board(Session& session, std::uint64_t generation);

// Starts the "first-board" worker over the session's live client: it reads
// every stored card as a completed snapshot and the catalogue, projects the
// cards ("[timing]
// fetch_card_snapshots" and "[timing] view_model_to_card_data (<n>cards)")
// and posts them to `make_on_first_board` of the current client, then makes
// `posted` ready (dropped unset when the thread cannot start): the client's
// first sync cycle waits for it, so the two never read the whole store at
// once and the stored cards land before the first sync result. Fails when
// the thread could not be started.
std::expected<void, std::string> spawn_first_board_read(Session& session, std::shared_ptr<std::promise<void>> posted);

}  // namespace mw
