/*
 * Turns a list of cards into a Board of card positions. compute_board runs each card through the
 * search, the status chips, the purpose chips and the archive state in that order, counts what is
 * left after each, and then shapes the rest by view mode. Positions travel between the steps, not
 * copies of cards, so a Board only makes sense beside the list it was computed from. Both ways of
 * ordering, a sort on the spot and an order prepared beforehand, go through key_less and therefore
 * agree.
 */
#include "app/board/filters.h"

#include <fmt/format.h>

#include <algorithm>
#include <numeric>

#include "platform/debug_form.h"
#include "platform/text.h"
#include "platform/unicode_case.h"

namespace mw {
namespace {

// The query must already be lower-cased, since only the field is folded here. Clearing the scratch
// string rather than making a new one lets its memory serve the next field.
bool lowered_contains(std::string_view field, std::string_view query, std::string& scratch) {
  scratch.clear();
  text::append_lower_full(scratch, field);
  return scratch.find(query) != std::string::npos;
}

// Only A to Z fold, by adding 32: 'A' (65) becomes 'a' (97). Other bytes must match exactly, and
// as folding keeps the length, differing sizes settle the answer at once.
bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
           return lower(x) == lower(y);
         });
}

// A card of the product tile: one of its items, trimmed, is the tile's
// product (ASCII letters in any case); the tile text itself is not trimmed.
bool has_product(const CardViewModel& card, std::string_view tile) {
  for (const BoardProductRef& ref : card.product_refs) {
    if (ascii_iequals(text::trim(ref.product_id()), tile)) return true;
  }
  // Names are tried even when the card has references, so a tile may carry either a product id or
  // a product name.
  for (const std::string& name : card.product_names) {
    if (ascii_iequals(text::trim(name), tile)) return true;
  }
  return false;
}

// Names (recipients, or trimmed item names) none of whose rows among `rows`
// is Active.
template <typename Names>
FilterSet dimmed_names(std::span<const CardViewModel> cards, const std::vector<std::size_t>& rows, Names names) {
  // A name with one Active row and one archived row lands in both sets and is not dimmed; a name
  // with archived rows only stays in `seen` alone and is.
  FilterSet seen, active;
  for (std::size_t i : rows) {
    names(cards[i], [&](std::string_view name) {
      seen.emplace(name);
      if (cards[i].archive_state == ArchiveState::Active) active.emplace(name);
    });
  }
  FilterSet dimmed;
  std::ranges::set_difference(seen, active, std::inserter(dimmed, dimmed.end()));
  return dimmed;
}

std::string quoted_set(const FilterSet& set) {
  std::string out = "{";
  for (const std::string& member : set) {
    // Length 1 is the opening brace alone, so the first member gets no separator and an empty set
    // comes out as {}.
    if (out.size() > 1) out += ", ";
    out += debug_quoted(member);
  }
  return out + "}";
}

}  // namespace

std::string search_query(std::string_view search_text) { return text::to_lower_full(text::trim(search_text)); }

bool matches_search(const CardViewModel& card, std::string_view query, std::string& scratch) {
  if (query.empty()) return true;
  // Each field is searched by itself, so a query cannot match across the end of one field and the
  // start of the next. The first hit ends the scan.
  if (lowered_contains(card.recipient_name, query, scratch)) return true;
  for (const std::string& name : card.product_names) {
    if (lowered_contains(name, query, scratch)) return true;
  }
  for (const BoardProductRef& ref : card.product_refs) {
    if (lowered_contains(ref.product_id(), query, scratch)) return true;
    if (ref.serial_id && lowered_contains(*ref.serial_id, query, scratch)) return true;
  }
  return false;
}

std::string search_key(const CardViewModel& card) {
  std::string key = text::to_lower_full(card.recipient_name);
  // The NUL goes before each added field: recipient "Ann" with product "Mug" gives "ann", NUL,
  // "mug", in which "nm" is not found. The fields added here must stay the ones matches_search
  // reads, or a prepared key and a direct search would keep different cards.
  const auto add = [&key](std::string_view field) {
    key += '\0';
    text::append_lower_full(key, field);
  };
  for (const std::string& name : card.product_names) add(name);
  for (const BoardProductRef& ref : card.product_refs) {
    add(ref.product_id());
    if (ref.serial_id) add(*ref.serial_id);
  }
  return key;
}

bool matches_status_chips(const CardViewModel& card, const FilterSet& status_filters) {
  if (status_filters.empty()) return true;
  // The status text "Unassigned" does not pass by itself; that chip is decided by the units below.
  // A card with another status and some unassigned units therefore passes under either chip.
  if (card.status != "Unassigned" && status_filters.contains(card.status)) return true;
  return card.has_unassigned_units && status_filters.contains("Unassigned");
}

bool matches_purpose(const CardViewModel& card, const FilterSet& purpose_filters) {
  if (purpose_filters.empty()) return true;
  const auto& label = card.purpose_label();
  return label && !label->empty() && purpose_filters.contains(*label);
}

namespace {

// a < b by the mode's key alone; nullopt when the keys tie. `lowered_a` and
// `lowered_b` are the lower-cased recipient names (read by ByRecipient only).
std::optional<bool> key_less(const CardViewModel& a, const CardViewModel& b, ViewMode mode, std::string_view lowered_a,
                             std::string_view lowered_b) {
  switch (mode) {
    case ViewMode::ByStatusUpdated:
      if (a.last_updated_at == b.last_updated_at) return std::nullopt;
      // Two missing times have already tied, so here exactly one may be missing, and the card that
      // has a time goes first. Among present times the later one leads.
      if (!a.last_updated_at || !b.last_updated_at) return a.last_updated_at.has_value();
      return *a.last_updated_at > *b.last_updated_at;
    case ViewMode::ByShipDate: {
      const auto date_a = a.status_date();
      const auto date_b = b.status_date();
      if (date_a == date_b) return std::nullopt;
      if (!date_a || !date_b) return date_a.has_value();
      // The arguments are swapped to get descending order: the bytewise greater date text comes
      // first.
      return text::byte_less(*date_b, *date_a);
    }
    case ViewMode::ByRecipient:
      if (lowered_a == lowered_b) return std::nullopt;
      return text::byte_less(lowered_a, lowered_b);
    case ViewMode::ByProductShipped: {
      const bool a_has = !a.product_names.empty(), b_has = !b.product_names.empty();
      // A card without product names goes before one that has some, unlike the missing dates
      // above, which go last.
      if (a_has != b_has) return !a_has;
      // Only the first product name counts; cards that differ in later names tie and fall to the
      // recipient id.
      if (!a_has || a.product_names.front() == b.product_names.front()) return std::nullopt;
      return text::byte_less(a.product_names.front(), b.product_names.front());
    }
  }
  // Reached only by a mode without a case above; every pair then ties.
  return std::nullopt;
}

}  // namespace

void sort_indices_for_mode(std::vector<std::size_t>& order, std::span<const CardViewModel> cards, ViewMode mode) {
  // The recipient mode compares lower-cased names: make each key once.
  std::vector<std::string> lowered;
  if (mode == ViewMode::ByRecipient) {
    // Sized for all cards because it is read by card position, though only the positions in
    // `order` are filled.
    lowered.resize(cards.size());
    for (std::size_t i : order) lowered[i] = text::to_lower_full(cards[i].recipient_name);
  }
  const auto name = [&](std::size_t i) { return lowered.empty() ? std::string_view() : std::string_view(lowered[i]); };
  std::ranges::stable_sort(order, [&](std::size_t ia, std::size_t ib) {
    if (const auto less = key_less(cards[ia], cards[ib], mode, name(ia), name(ib))) return *less;
    // With equal ids neither card is smaller, so the stable sort leaves them in the order they
    // came in. Callers that want ties in card order must pass ascending positions.
    return text::byte_less(cards[ia].recipient_id(), cards[ib].recipient_id());
  });
}

bool card_before(std::span<const CardViewModel> cards, ViewMode mode, std::size_t a, std::size_t b) {
  std::string lowered_a, lowered_b;
  if (mode == ViewMode::ByRecipient) {
    lowered_a = text::to_lower_full(cards[a].recipient_name);
    lowered_b = text::to_lower_full(cards[b].recipient_name);
  }
  if (const auto less = key_less(cards[a], cards[b], mode, lowered_a, lowered_b)) return *less;
  if (cards[a].recipient_id() != cards[b].recipient_id())
    return text::byte_less(cards[a].recipient_id(), cards[b].recipient_id());
  // This last tie-break matches what the stable sort does with ascending positions. A card
  // compared with itself gives false, as a strict order needs.
  return a < b;
}

std::vector<std::uint32_t> mode_order(std::span<const CardViewModel> cards, ViewMode mode) {
  std::vector<std::size_t> order(cards.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  sort_indices_for_mode(order, cards, mode);  // stable: equal cards stay in position order
  // Each position is narrowed to 32 bits, so the number of cards must stay within that range.
  return {order.begin(), order.end()};
}

Board compute_board(std::span<const CardViewModel> cards, const DiscoveryState& discovery, const BoardIndex& index) {
  const ModeState& state = discovery.current();
  Board board{.mode = discovery.mode(), .show_archived = state.show_archived};

  const std::string query = search_query(state.search_text);
  // A NUL in the query could match the separators in a key and so join two fields; such a query is
  // searched field by field instead. Size is all that is checked for the index parts, so the
  // caller must renew them whenever the cards change.
  const bool by_key =
      index.search_keys && index.search_keys->size() == cards.size() && query.find('\0') == std::string::npos;
  const bool states_known = index.archive_states.size() == cards.size();
  std::string scratch;
  std::vector<std::size_t> status_rows;  // pass the search and the status chips
  std::vector<std::size_t> visible;
  // The counters record each stage. If of 10 cards 6 pass the search, 4 of those the status chips,
  // 3 of those the purpose chips and 1 of those is hidden as archived, they read 6, 4, 3 and
  // hidden 1, with 2 cards visible.
  const auto consider = [&](std::size_t i) {
    const CardViewModel& card = cards[i];
    if (!query.empty() &&
        !(by_key ? (*index.search_keys)[i].find(query) != std::string::npos : matches_search(card, query, scratch)))
      return;
    ++board.after_search;
    if (!matches_status_chips(card, state.status_filters)) return;
    // Taken before the purpose and archive filters because a grid that shows archived cards builds
    // its tiles and dimmed names from these rows.
    status_rows.push_back(i);
    if (!matches_purpose(card, state.purpose_filters)) return;
    ++board.after_purpose;
    if (hidden_by_archive(states_known ? index.archive_states[i] : card.archive_state, state.show_archived)) {
      ++board.hidden_archived;
      return;
    }
    visible.push_back(i);
  };
  // In the mode's order the kept cards come out sorted (the order is total,
  // so filtering the sorted cards equals sorting the filtered ones).
  const bool ordered = index.order.size() == cards.size();
  if (ordered) {
    // The order must name each position once: a repeated one would be counted and shown twice, a
    // missing one would drop its card.
    for (const std::uint32_t i : index.order) consider(i);
  } else {
    for (std::size_t i = 0; i < cards.size(); ++i) consider(i);
  }
  board.after_status = status_rows.size();
  // Both counts are read here, before the branches below move `visible` away.
  board.after_archive = visible.size();
  // Sorting comes before shaping, so the subset picked for one tile keeps the mode's order.
  if (!ordered) sort_indices_for_mode(visible, cards, board.mode);

  const bool option_mode = is_option_mode(board.mode);
  if (option_mode && state.tile_selected == false) {
    board.shape = BoardShape::Grid;
    board.show_recipient_grid = board.mode == ViewMode::ByRecipient;
    if (state.show_archived) {
      if (ordered) std::ranges::sort(status_rows);  // the tiles read them in card order
      board.tile_rows = status_rows;
      board.dimmed_recipients =
          dimmed_names(cards, status_rows, [](const CardViewModel& card, auto add) { add(card.recipient_name); });
      board.dimmed_items = dimmed_names(cards, status_rows, [](const CardViewModel& card, auto add) {
        for (const std::string& name : card.product_names) {
          // Trimmed as in has_product, so names that differ only in outer blanks count as one
          // item, and a blank name adds none.
          if (const auto trimmed = text::trim(name); !trimmed.empty()) add(trimmed);
        }
      });
    } else {
      // A copy, since `visible` is still needed for the cards just below.
      board.tile_rows = visible;
    }
    board.cards = std::move(visible);
  } else if (option_mode && state.tile_selected == true) {
    board.shape = BoardShape::Tile;
    // Without a chosen tile all visible cards are shown and the label stays unset.
    if (!state.selected_tile) {
      board.cards = std::move(visible);
    } else {
      const std::string& tile = *state.selected_tile;
      board.filtered_label = tile;
      for (std::size_t i : visible) {
        // Recipients must match the tile text exactly, while products go through the looser
        // comparison of has_product.
        const bool shown =
            board.mode == ViewMode::ByRecipient ? cards[i].recipient_name == tile : has_product(cards[i], tile);
        if (shown) board.cards.push_back(i);
      }
    }
  } else {
    // Modes that are not option modes end here, as would a tile_selected equal to neither true nor
    // false; the shape stays List.
    board.cards = std::move(visible);
  }
  return board;
}

std::vector<std::string> board_log_lines(const Board& board, const ModeState& state, std::size_t all_cards) {
  return {
      fmt::format("[apply_filters] mode={} all_cards={} search={} status_filters={} purpose_filters={} "
                  "show_archived={}",
                  mode_name(board.mode), all_cards, debug_quoted(state.search_text), quoted_set(state.status_filters),
                  quoted_set(state.purpose_filters), state.show_archived),
      fmt::format("[apply_filters] after_search={} after_status={} after_purpose={} after_archive={} hidden={}",
                  board.after_search, board.after_status, board.after_purpose, board.after_archive,
                  board.hidden_archived),
      fmt::format("[apply_filters] filtered_cards={} (after_archive={} mapped back to CardData)", board.after_archive,
                  board.after_archive),
  };
}

}  // namespace mw
