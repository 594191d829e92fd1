#pragma once
// The board as a value: which cards pass the search, the status chips, the
// purpose chips and the archive filter, in which order the current view
// mode shows them, and whether the board is a list, a grid of tiles or one
// tile's cards. The window glue writes a Board into the window in one place.
// Pure functions over view models; UI thread by use, not by need.

#include <cstddef>
#include <cstdint>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/board/discovery.h"
#include "app/board/text_column.h"
#include "app/board/view_model.h"

namespace mw {

using FilterSet = std::set<std::string, std::less<>>;

// The search text trimmed and fully lower-cased; empty keeps every card.
std::string search_query(std::string_view search_text);
// Whether the lower-cased query occurs in the card's name, a product name, a
// product id or a serial, each lower-cased the same way. `scratch` is a
// buffer the caller may reuse between calls.
bool matches_search(const CardViewModel& card, std::string_view query, std::string& scratch);
// A status chip holds the card's status, or "Unassigned" is chosen and the
// card has unassigned units. An empty set keeps every card.
bool matches_status_chips(const CardViewModel& card, const FilterSet& status_filters);
// The card's non-empty purpose is chosen. An empty set keeps every card.
bool matches_purpose(const CardViewModel& card, const FilterSet& purpose_filters);

// The searched texts of a card (its name, product names, product ids and
// serials), each lower-cased as `matches_search` does and joined by NUL
// characters: a query without NUL occurs in the key exactly when
// `matches_search` keeps the card. Made once per card where the card is made.
std::string search_key(const CardViewModel& card);

// Stable sort of card positions for a view mode (ties by recipient id).
void sort_indices_for_mode(std::vector<std::size_t>& order, std::span<const CardViewModel> cards, ViewMode mode);

// Whether card `a` comes before card `b` in the mode's order: the order of
// `sort_indices_for_mode` made total by the card positions, so one card can
// be moved to its place without sorting the others again.
bool card_before(std::span<const CardViewModel> cards, ViewMode mode, std::size_t a, std::size_t b);
// Every card position in the mode's order.
std::vector<std::uint32_t> mode_order(std::span<const CardViewModel> cards, ViewMode mode);

enum class BoardShape { List, Grid, Tile };

// What the board shows. Card positions are indices into the all-cards list
// the board was computed from, so each shown card is the very row it was
// built from, even when two rows share a name and a status.
struct Board {
  ViewMode mode = ViewMode::ByStatusUpdated;
  BoardShape shape = BoardShape::List;
  bool show_archived = false;
  int hidden_archived = 0;
  std::vector<std::size_t> cards;             // the `cards` model, in board order
  std::vector<std::size_t> tile_rows;         // Grid: the rows the tiles are built from
  bool show_recipient_grid = false;           // Grid only
  FilterSet dimmed_recipients;                // Grid with archived cards shown
  FilterSet dimmed_items;                     // Grid with archived cards shown
  std::optional<std::string> filtered_label;  // Tile with a chosen tile
  // The list lengths after each filter, for the diagnostic lines.
  std::size_t after_search = 0, after_status = 0, after_purpose = 0, after_archive = 0;

  int search_result_count() const { return static_cast<int>(cards.size()); }
  bool operator==(const Board&) const = default;
};

// What a caller may keep beside its cards so that computing a board neither
// lower-cases nor sorts: each card's `search_key` and every card position
// in the current mode's order (`mode_order`), and each card's archive state.
// A part whose size is not the number of cards is read from the cards
// instead.
struct BoardIndex {
  const TextColumn* search_keys = nullptr;
  std::span<const std::uint32_t> order;
  std::span<const ArchiveState> archive_states;
};

// Filters, sorts and shapes the board for the current mode of `discovery`.
// `cards` is the all-cards list (archived ones included) as view models, one
// per row in row order.
Board compute_board(std::span<const CardViewModel> cards, const DiscoveryState& discovery,
                    const BoardIndex& index = {});

// The three "[apply_filters]" diagnostic lines of one board refresh.
std::vector<std::string> board_log_lines(const Board& board, const ModeState& state, std::size_t all_cards);

}  // namespace mw
