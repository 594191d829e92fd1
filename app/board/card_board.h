#pragma once
// The board's cards, unfiltered: one view model per card, which the filters,
// sorts, chips and tiles read, and the window row drawn from it, built the
// first time the card is shown. A card's row lives as long as its model is
// unchanged, so writing the board hands the window the rows it already has
// and the window's model recognises them without comparing them. Handlers
// change cards through `edit`, which drops the row; window rows are never
// read back into models. UI thread only.
//
// Beside the cards the board keeps their index (`CardIndex`): what a sync
// result would otherwise make the UI thread compare, lower-case, sort and
// count at 10,000 cards. The sync thread makes it with the cards; an edit
// keeps it true for the one card it changes.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/board/archive.h"
#include "app/board/chips.h"
#include "app/board/discovery.h"
#include "app/board/filters.h"
#include "app/board/rows.h"
#include "app/board/text_column.h"
#include "app/board/view_model.h"
#include "service/db/records.h"

namespace mw {

inline constexpr std::size_t kViewModeCount = 4;

// How many cards carry each product name, the names lower-cased in ASCII (a
// card counts once per name).
using ProductNameCounts = std::unordered_map<std::string, std::size_t>;

// What the status chips read of a card, without its texts: its status as a
// position in `kStatusLabels` and its purpose as a position in the index's
// purposes.
struct CardChipKey {
  static constexpr std::uint8_t kOtherStatus = 0xFF;
  static constexpr std::uint32_t kNoPurpose = 0xFFFFFFFF;
  std::uint8_t status = kOtherStatus;
  bool has_unassigned_units = false;
  std::uint32_t purpose = kNoPurpose;
};

// One distinct purpose (label and colour) of the cards.
struct PurposeKey {
  std::string label;
  Rgb color;
};

// What the board derives from its cards, one entry per card in card order.
struct CardIndex {
  std::vector<std::uint64_t> fingerprints;  // `card_fingerprint`
  TextColumn search_keys;                   // `search_key`
  // Per view mode: every card position in the mode's order (`mode_order`);
  // empty until made.
  std::array<std::vector<std::uint32_t>, kViewModeCount> orders;
  ProductNameCounts product_names;
  std::vector<CardChipKey> chip_keys;
  std::vector<std::uint64_t> archive_digests;  // `archive_card_digest` of name and status
  std::vector<PurposeKey> purposes;            // grows only: an edit adds what is new

  // Adds the entries of `card`, whose fingerprint is `fingerprint`, after
  // the last card's (orders aside).
  void add(const CardViewModel& card, std::uint64_t fingerprint);
};

ProductNameCounts product_name_counts(std::span<const CardViewModel> cards);

// The index of `cards`; `with_orders` sorts them for every mode as well
// (else the board sorts a mode when it first shows it). Any thread.
CardIndex index_cards(std::span<const CardViewModel> cards, bool with_orders);

// What the window's board holds, for the sync thread to leave out the cards
// the board has already: each card's key and fingerprint in board order,
// and the version of the board they are of (each assign makes a new
// version; an edit keeps it).
struct BoardPrints {
  std::uint64_t version = 0;
  std::shared_ptr<const TextColumn> keys;
  std::vector<std::uint64_t> fingerprints;
};

// The board's latest prints: written on the UI thread, read on the sync
// thread.
class SharedBoardPrints {
 public:
  void publish(std::shared_ptr<const BoardPrints> prints) {
    std::lock_guard lock(mutex_);
    prints_ = std::move(prints);
  }
  std::shared_ptr<const BoardPrints> latest() const {
    std::lock_guard lock(mutex_);
    return prints_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const BoardPrints> prints_;
};

// A sync result's cards as changes to the board of version `base`: card i of
// the result is `changed[from[i]]` when `from[i]` is 0 or more, else the
// board's card at position -from[i] - 1, which the sync thread found equal.
// `changed_index` holds the entries of the changed cards (orders only when
// every card changed) and the product-name counts of all cards; `keys` is
// every card's key in order.
struct BoardChanges {
  std::uint64_t base = 0;
  std::vector<std::int64_t> from;
  std::vector<CardViewModel> changed;
  CardIndex changed_index;
  std::shared_ptr<const TextColumn> keys;

  std::size_t size() const { return from.size(); }
};

// Makes a sync result's `BoardChanges` one card at a time against the board
// `shown` describes (none: every card is changed, as for the first board of
// a start): a card equal to the one the board holds under its key is left
// out as soon as it is given. When every card changed, `finish` sorts them
// for every mode, each mode on a thread of its own. Any thread; `shown` must
// outlive the builder.
class BoardChangesBuilder {
 public:
  BoardChangesBuilder(const BoardPrints* shown, std::size_t expected_cards);
  void add(CardViewModel card);
  BoardChanges finish() &&;

 private:
  // Where the shown board holds the next card's key (none: nowhere), which
  // also records the key.
  std::optional<std::uint32_t> shown_place(const std::string& key);

  const BoardPrints* shown_ = nullptr;
  std::size_t expected_cards_ = 0;
  // While every card so far stands at its own place on the shown board,
  // neither list is made: a result of the same cards in the same order
  // shares the shown board's keys, and no map of them is made beside it.
  std::unordered_map<std::string_view, std::uint32_t> shown_at_;  // a key's first place on the board
  std::shared_ptr<TextColumn> keys_;
  std::vector<bool> taken_;
  ProductNameCounts kept_counts_;
  BoardChanges changes_;
};

class CardBoard {
 public:
  CardBoard() = default;
  explicit CardBoard(std::vector<CardViewModel> models) { assign(std::move(models)); }

  std::size_t size() const { return models_.size(); }
  bool empty() const { return models_.empty(); }
  std::span<const CardViewModel> models() const { return models_; }
  const CardViewModel& operator[](std::size_t i) const { return models_[i]; }
  auto begin() const { return models_.cbegin(); }
  auto end() const { return models_.cend(); }

  // What `assign` took out of the board, for the caller to free where it
  // costs the UI thread nothing.
  struct Replaced {
    std::vector<CardViewModel> models;
    CardIndex index;
    std::vector<SharedRow<CardData>> rows;
  };

  // Replaces every card. A card equal to the one it replaces (the card with
  // its key) keeps that card's row. With `keep_archive_states` a card takes
  // the archive state of the card it replaces, for callers that run the
  // archive rule right after (the sync's cards come without one). `index`
  // is the cards' index when the caller made it (else it is made here), and
  // `keys` their keys in order (else made when the prints are first
  // published). A card's window row is built when first shown.
  Replaced assign(std::vector<CardViewModel> models, bool keep_archive_states = false, CardIndex index = {},
                  std::shared_ptr<const TextColumn> keys = nullptr);
  // Replaces every card with a sync result's `changes`, as `assign` with
  // `keep_archive_states` would with every card given: a card left out
  // keeps its model, row and index entries. Nothing when the changes name
  // cards of a board that is gone (an assign came between): the caller then
  // asks for a new result.
  std::optional<Replaced> apply(BoardChanges changes);

  // From now on the board's prints go to `prints` after every change, and
  // at once.
  void publish_prints_to(std::shared_ptr<SharedBoardPrints> prints);

  // Changes card `i`; its row is built again when next shown.
  void edit(std::size_t i, const std::function<void(CardViewModel&)>& change);
  // Changes every card `pick` selects; returns how many there were.
  std::size_t edit_if(const std::function<bool(const CardViewModel&)>& pick,
                      const std::function<void(CardViewModel&)>& change);
  // Sets card `i`'s archive state (which no index entry reads).
  void set_archive_state(std::size_t i, ArchiveState state);

  // The first card with the key.
  std::optional<std::size_t> find(std::string_view package_id) const;

  // The window row of card `i`, built now when the card has none.
  const SharedRow<CardData>& row(std::size_t i) const;
  // The window row of card `i` when it has been built (else null).
  const SharedRow<CardData>& built_row(std::size_t i) const { return rows_[i]; }
  std::vector<SharedRow<CardData>> rows_at(std::span<const std::size_t> indices) const;

  // The search keys, the mode's order and the archive states, for
  // `compute_board`.
  BoardIndex board_index(ViewMode mode) const;
  ArchiveState archive_state(std::size_t i) const { return archive_states_[i]; }
  std::span<const std::uint64_t> archive_digests() const { return index_.archive_digests; }
  // What the status chips read of every card.
  std::vector<ChipCard> chip_cards() const;
  const ProductNameCounts& product_name_counts() const { return index_.product_names; }

  // The stored catalogue as last read (the first board, a sync result, a
  // product view shown or a product worker): the products the
  // shipped-products grid lists, counted against these cards. Empty until
  // read, and without a configuration; the grid then lists the cards' own
  // product names.
  std::span<const Product> catalogue() const { return catalogue_; }
  void set_catalogue(std::vector<Product> products) { catalogue_ = std::move(products); }

 private:
  std::vector<Product> catalogue_;
  std::vector<CardViewModel> models_;
  mutable std::vector<SharedRow<CardData>> rows_;  // empty until first shown
  mutable CardIndex index_;                        // orders made on first use
  std::vector<ArchiveState> archive_states_;       // each card's, read without touching its model

  void edit_one(std::size_t i, const std::function<void(CardViewModel&)>& change);
  // A new version, of these keys when the caller has them.
  void changed(std::shared_ptr<const TextColumn> keys = nullptr);
  void publish_prints();
  std::uint64_t version_ = 0;
  std::shared_ptr<const TextColumn> keys_;  // made when first published
  std::shared_ptr<SharedBoardPrints> prints_;
};

}  // namespace mw
