/*
 * Keeps the cards of the board beside columns worked out from them (fingerprints, search keys,
 * chip keys, archive digests, archive states, rows), where position i stands for the same card
 * throughout, while a sort order lists such positions. New cards pass through a builder that
 * compares them with the published prints of the shown board and notes which are kept and which
 * changed; `apply` merges that result, or hands a full replacement to `assign`. A partial result
 * fits only the board version it was built on. Edits repair the columns in place. Rows and missing
 * orders are made when first asked for.
 */
#include "app/board/card_board.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <utility>

#include "app/board/card_rows.h"
#include "app/board/read_along.h"
#include "platform/text.h"

namespace mw {
namespace {

// Adds `delta` (1 or -1) to the count of each distinct name of the card; a
// count that reaches 0 leaves the map, so it equals a fresh count.
void count_product_names(ProductNameCounts& counts, const CardViewModel& card, int delta) {
  // Names are compared in lower case and counted once for a card: "Soap", "SOAP" and "Wax" add 1
  // to "soap" and 1 to "wax".
  std::vector<std::string> names;
  names.reserve(card.product_names.size());
  for (const std::string& name : card.product_names) {
    std::string lowered = text::to_lower_ascii(name);
    if (std::ranges::find(names, lowered) == names.end()) names.push_back(std::move(lowered));
  }
  for (std::string& name : names) {
    // Taking away must see the same names that were added, so callers subtract before they change
    // a card. A name without a count is passed over.
    if (delta > 0) {
      ++counts[std::move(name)];
    } else if (const auto it = counts.find(name); it != counts.end() && --it->second == 0) {
      counts.erase(it);
    }
  }
}

// What the modes sort by, to tell whether an edit moved the card.
struct SortKeys {
  std::optional<std::chrono::sys_seconds> last_updated_at;
  std::optional<std::string> status_date;
  std::string recipient_name;
  // Only the first product takes part, so a change to a later one does not count as a move.
  std::optional<std::string> first_product;
  std::string recipient_id;

  explicit SortKeys(const CardViewModel& card)
      : last_updated_at(card.last_updated_at),
        status_date(card.status_date()),
        recipient_name(card.recipient_name),
        first_product(card.product_names.empty() ? std::nullopt : std::optional(card.product_names.front())),
        recipient_id(card.recipient_id()) {}
  // Compares each member above, so a mode that sorts by another field needs that field here too,
  // or an edit of it would leave the card at its old place in the order.
  bool operator==(const SortKeys&) const = default;
};

// Reduces a card to small numbers: its status as a position in `kStatusLabels` and its purpose as
// a position in `purposes`, which grows when a new one turns up. The key has meaning only together
// with the list it was made with.
CardChipKey chip_key(const CardViewModel& card, std::vector<PurposeKey>& purposes) {
  CardChipKey key{.has_unassigned_units = card.has_unassigned_units};
  // An unlisted status leaves the key's default, as does a missing or empty purpose label below.
  if (const auto label = std::ranges::find(kStatusLabels, card.status); label != kStatusLabels.end())
    key.status = static_cast<std::uint8_t>(label - kStatusLabels.begin());
  if (card.purpose_label() && !card.purpose_label()->empty()) {
    const std::string& label = *card.purpose_label();
    // A purpose without a colour counts as white. Label and colour are matched together, so one
    // label in two colours makes two entries.
    const Rgb color = parse_hex_color(card.purpose_color().value_or("#ffffff"));
    auto found =
        std::ranges::find_if(purposes, [&](const PurposeKey& p) { return p.label == label && p.color == color; });
    // New entries go at the end, so numbers already stored in other chip keys still point to the
    // same purpose.
    if (found == purposes.end()) found = purposes.insert(found, PurposeKey{.label = label, .color = color});
    key.purpose = static_cast<std::uint32_t>(found - purposes.begin());
  }
  return key;
}

}  // namespace

// Counts cards rather than mentions: a name that three cards carry has the count 3, however often
// each repeats it.
ProductNameCounts product_name_counts(std::span<const CardViewModel> cards) {
  ProductNameCounts counts;
  for (const CardViewModel& card : cards) count_product_names(counts, card, 1);
  return counts;
}

// Appends one entry to each column, so cards must be added in board order for the positions to
// agree. The caller passes the fingerprint, which spares working it out twice.
void CardIndex::add(const CardViewModel& card, std::uint64_t fingerprint) {
  fingerprints.push_back(fingerprint);
  search_keys.push_back(search_key(card));
  count_product_names(product_names, card, 1);
  chip_keys.push_back(chip_key(card, purposes));
  archive_digests.push_back(archive_card_digest(card.recipient_name, card.status));
}

// Builds the whole index in one pass. Without `with_orders` the orders stay empty, and
// `CardBoard::board_index` sorts a mode when it is asked for.
CardIndex index_cards(std::span<const CardViewModel> cards, bool with_orders) {
  CardIndex index;
  index.fingerprints.reserve(cards.size());
  index.search_keys.reserve(cards.size());
  index.chip_keys.reserve(cards.size());
  for (const CardViewModel& card : cards) index.add(card, card_fingerprint(card));
  index.search_keys.shrink_to_fit();
  if (with_orders) {
    for (std::size_t m = 0; m < kViewModeCount; ++m) index.orders[m] = mode_order(cards, static_cast<ViewMode>(m));
  }
  return index;
}

// Replaces the whole board, carrying over rows that still hold and, if asked, the archive states.
// An old card is looked for first at the same position, then by key.
CardBoard::Replaced CardBoard::assign(std::vector<CardViewModel> models, bool keep_archive_states, CardIndex index,
                                      std::shared_ptr<const TextColumn> keys) {
  // The columns are read by card position, so an index of another length than the cards is dropped
  // and made again.
  if (index.fingerprints.size() != models.size() || index.search_keys.size() != models.size() ||
      index.chip_keys.size() != models.size() || index.archive_digests.size() != models.size()) {
    index = index_cards(models, false);
  }
  // An order is either empty, meaning not made yet, or names every card; the edit code relies on
  // this.
  for (std::vector<std::uint32_t>& order : index.orders) {
    if (order.size() != models.size()) order.clear();
  }
  std::vector<SharedRow<CardData>> rows(models.size());
  // A sync hands the cards over in the same order each time; the key map is
  // built only for cards that moved.
  std::unordered_map<std::string_view, std::size_t> old_by_key;
  for (std::size_t i = 0; i < models.size(); ++i) {
    std::optional<std::size_t> old;
    if (i < models_.size() && models_[i].package_id == models[i].package_id) {
      old = i;
    } else {
      if (old_by_key.empty()) {
        // Filled from the back so the first of several equal keys wins: for A, B, A the entry for
        // A is set to 2 and then to 0. The views point into `models_`, so lookups must end before
        // it is moved away.
        for (std::size_t j = models_.size(); j-- > 0;) old_by_key[models_[j].package_id] = j;
      }
      if (const auto found = old_by_key.find(models[i].package_id); found != old_by_key.end()) old = found->second;
    }
    if (!old) continue;
    if (keep_archive_states) models[i].archive_state = models_[*old].archive_state;
    // Equal fingerprints stand for equal cards; the archive state is outside them.
    if (rows_[*old] && index_.fingerprints[*old] == index.fingerprints[i] &&
        models_[*old].archive_state == models[i].archive_state) {
      // The move leaves the old slot null, so a second card with the same key fails the test above
      // and gets a row of its own later.
      rows[i] = std::move(rows_[*old]);
    }
  }
  // The old contents go to the caller, who thereby decides when they are freed. Rows carried over
  // are null in there.
  Replaced replaced{std::move(models_), std::move(index_), std::move(rows_)};
  archive_states_.resize(models.size());
  for (std::size_t i = 0; i < models.size(); ++i) archive_states_[i] = models[i].archive_state;
  models_ = std::move(models);
  index_ = std::move(index);
  rows_ = std::move(rows);
  changed(std::move(keys));
  return replaced;
}

// With usable prints the builder records differences from them; without prints, or with keys and
// fingerprints of unequal length, it treats every card as changed. It keeps the plain pointer
// `shown`, so the prints must outlive it.
BoardChangesBuilder::BoardChangesBuilder(const BoardPrints* shown, std::size_t expected_cards)
    : expected_cards_(expected_cards) {
  changes_.from.reserve(expected_cards);
  if (!shown || !shown->keys || shown->keys->size() != shown->fingerprints.size()) {
    keys_ = std::make_shared<TextColumn>();
    keys_->reserve(expected_cards);
    // Every card will be a changed one: grown by doubling, the list would
    // need room for up to twice the board at once.
    changes_.changed.reserve(expected_cards);
    changes_.changed_index.fingerprints.reserve(expected_cards);
    changes_.changed_index.search_keys.reserve(expected_cards);
    changes_.changed_index.chip_keys.reserve(expected_cards);
    changes_.changed_index.archive_digests.reserve(expected_cards);
    return;
  }
  shown_ = shown;
  changes_.base = shown->version;
  // Marks shown cards already kept, so that no place is given out twice.
  taken_.resize(shown->keys->size());
}

// Finds where the shown board has this key, and must run before the card is entered in `from`,
// whose size is the new card's position. While cards arrive in the shown order, `keys_` stays null
// and nothing is copied.
std::optional<std::uint32_t> BoardChangesBuilder::shown_place(const std::string& key) {
  const TextColumn& shown_keys = *shown_->keys;
  const std::size_t i = changes_.from.size();
  if (!keys_) {
    if (i < shown_keys.size() && shown_keys[i] == key) return static_cast<std::uint32_t>(i);
    // The first card out of its place: from here on the keys are this
    // result's own, and each is found through the map.
    keys_ = std::make_shared<TextColumn>();
    keys_->reserve(std::max(expected_cards_, i + 1));
    // All earlier cards matched their places, so the first i shown keys are theirs. With A, B, C
    // shown and A, C arriving, C differs from B at position 1: `keys_` becomes A, then C, and the
    // map gives place 2.
    for (std::size_t p = 0; p < i; ++p) keys_->push_back(shown_keys[p]);
    shown_at_.reserve(shown_keys.size());
    for (std::size_t p = 0; p < shown_keys.size(); ++p)
      shown_at_.try_emplace(shown_keys[p], static_cast<std::uint32_t>(p));
  }
  keys_->push_back(key);
  const auto found = shown_at_.find(key);
  if (found == shown_at_.end()) return std::nullopt;
  return found->second;
}

// A card is kept if its key is on the shown board, that place is still free and the fingerprints
// agree. Otherwise it is a changed one, which includes new cards and the repeat of a key already
// kept.
void BoardChangesBuilder::add(CardViewModel card) {
  const std::uint64_t fingerprint = card_fingerprint(card);
  std::optional<std::uint32_t> place;
  if (shown_)
    place = shown_place(card.package_id);
  else
    keys_->push_back(card.package_id);
  if (place && !taken_[*place] && shown_->fingerprints[*place] == fingerprint) {
    const std::uint32_t p = *place;
    taken_[p] = true;
    // Kept cards never reach `changed_index`, so their product names are counted apart and added
    // in `finish`.
    count_product_names(kept_counts_, card, 1);
    // `from` holds both cases in one number: 0 and up is a position in `changed`, below 0 is a
    // shown place p stored as -p - 1. Place 0 becomes -1 and place 4 becomes -5, so place 0 cannot
    // be mistaken for the first changed card.
    changes_.from.push_back(-static_cast<std::int64_t>(p) - 1);
    return;
  }
  changes_.from.push_back(static_cast<std::int64_t>(changes_.changed.size()));
  // Against no board the index waits for `finish`, which makes it in one
  // pass: its search keys then lie together in memory, as every search
  // keystroke reads them all.
  if (shown_)
    changes_.changed_index.add(card, fingerprint);
  else
    changes_.changed_index.fingerprints.push_back(fingerprint);
  changes_.changed.push_back(std::move(card));
}

// Completes the index and the keys and moves the result out, so the builder is used up by the
// call.
BoardChanges BoardChangesBuilder::finish() && {
  for (auto& [name, count] : kept_counts_) changes_.changed_index.product_names[name] += count;
  // With no card kept, `changed` is the whole board in order and can be sorted here. Otherwise its
  // positions are not board positions, and the orders stay empty.
  if (changes_.changed.size() == changes_.from.size()) {
    std::vector<Beside> sorters;
    sorters.reserve(kViewModeCount);
    for (std::size_t m = 0; m < kViewModeCount; ++m) {
      // Each sorter reads `changed` and writes only the order of its own mode, while the index
      // work below leaves both alone. They must be finished before `changes_` is moved out.
      sorters.emplace_back(
          [this, m] { changes_.changed_index.orders[m] = mode_order(changes_.changed, static_cast<ViewMode>(m)); });
    }
    if (!shown_) {
      CardIndex& index = changes_.changed_index;
      // `add` appends the fingerprint again, so the stored ones are taken out first; otherwise the
      // column would end up twice as long as the cards.
      const std::vector<std::uint64_t> fingerprints = std::exchange(index.fingerprints, {});
      index.fingerprints.reserve(fingerprints.size());
      for (std::size_t i = 0; i < changes_.changed.size(); ++i) index.add(changes_.changed[i], fingerprints[i]);
      index.search_keys.shrink_to_fit();
    }
    for (Beside& sorter : sorters) sorter.finish();
  }
  if (!keys_) {
    // Every card stood at its place on the shown board: its keys are this
    // result's, or their first part when the result is shorter.
    const TextColumn& shown_keys = *shown_->keys;
    if (changes_.from.size() == shown_keys.size()) {
      changes_.keys = shown_->keys;
      return std::move(changes_);
    }
    keys_ = std::make_shared<TextColumn>();
    keys_->reserve(changes_.from.size());
    for (std::size_t p = 0; p < changes_.from.size(); ++p) keys_->push_back(shown_keys[p]);
  }
  keys_->shrink_to_fit();
  changes_.keys = std::move(keys_);
  return std::move(changes_);
}

// Merges a builder's result into the board, or returns none and leaves the board as it was when
// the result does not fit. A result without kept cards fits any version, since it refers to no old
// place.
std::optional<CardBoard::Replaced> CardBoard::apply(BoardChanges changes) {
  const std::size_t count = changes.size();
  if (changes.changed.size() == count) {
    return assign(std::move(changes.changed), /*keep_archive_states=*/true, std::move(changes.changed_index),
                  std::move(changes.keys));
  }
  // Kept cards are named by place, which means something only on the board the builder saw. If the
  // prints had version 7 and an `assign` has since made it 8, the places could name other cards.
  if (changes.base != version_ || !keys_ || keys_->size() != models_.size()) return std::nullopt;
  std::vector<bool> taken(models_.size());
  bool same_places = count == models_.size();
  for (std::size_t i = 0; i < count; ++i) {
    if (changes.from[i] >= 0) continue;
    // Undoes the -p - 1 form: -5 gives place 4. All places are checked before anything is moved,
    // as each old card can be moved out only once.
    const auto p = static_cast<std::size_t>(-changes.from[i] - 1);
    if (p >= models_.size() || taken[p]) return std::nullopt;
    taken[p] = true;
    same_places = same_places && p == i;
  }

  // A changed card takes the archive state of the card it replaces, as
  // `assign` finds it: the one at its own place when the key is the same,
  // else the first with its key (that map is made only when needed).
  std::unordered_map<std::string_view, std::size_t> old_by_key;
  // A copy, because the loop over unmoved cards overwrites `archive_states_` while a later card
  // may still look up an earlier place. `keys_` likewise holds the old keys until `changed` runs.
  const std::vector<ArchiveState> old_states = archive_states_;
  const auto take_archive_state = [&](CardViewModel& card, std::size_t place) {
    if (place < keys_->size() && (*keys_)[place] == card.package_id) {
      card.archive_state = old_states[place];
      return;
    }
    if (old_by_key.empty()) {
      for (std::size_t j = keys_->size(); j-- > 0;) old_by_key[(*keys_)[j]] = j;
    }
    if (const auto old = old_by_key.find(card.package_id); old != old_by_key.end())
      card.archive_state = old_states[old->second];
  };
  // The builder's counts already cover kept and changed cards, so they replace the old ones whole.
  // This comes after the last refusal.
  index_.product_names = std::move(changes.changed_index.product_names);
  Replaced replaced;
  if (same_places) {
    // Every card kept its place: the changed ones are swapped in where they
    // stand, so no second board is ever made.
    std::vector<std::uint32_t> moved;  // those whose sort keys changed
    for (std::size_t i = 0; i < count; ++i) {
      if (changes.from[i] < 0) continue;
      const auto k = static_cast<std::size_t>(changes.from[i]);
      CardViewModel& card = changes.changed[k];
      take_archive_state(card, i);
      // Must compare before the old card is exchanged below. As i rises, `moved` comes out sorted,
      // which the binary search further down needs.
      if (!(SortKeys(card) == SortKeys(models_[i]))) moved.push_back(static_cast<std::uint32_t>(i));
      index_.fingerprints[i] = changes.changed_index.fingerprints[k];
      index_.search_keys.set(i, changes.changed_index.search_keys[k]);
      // Made again rather than copied, since the purpose number in `changed_index` refers to that
      // index's own list.
      index_.chip_keys[i] = chip_key(card, index_.purposes);
      index_.archive_digests[i] = changes.changed_index.archive_digests[k];
      archive_states_[i] = card.archive_state;
      replaced.models.push_back(std::exchange(models_[i], std::move(card)));
      // Only rows that had been made are handed out. The slot is then null, so `row` builds the
      // new card's row when asked.
      if (rows_[i]) replaced.rows.push_back(std::move(rows_[i]));
    }
    // An order already made stays, with the moved cards placed again (as an
    // edit places its card); many moves sort the mode afresh when shown.
    for (std::vector<std::uint32_t>& order : index_.orders) {
      if (moved.size() > 64) order.clear();
      if (order.size() != count) continue;
      const auto m = static_cast<ViewMode>(&order - index_.orders.data());
      // All moved cards leave before the first goes back, since `lower_bound` needs the rest to be
      // sorted by the new cards. With 1 and 4 moved, the order 4, 2, 0, 1, 3 shrinks to 2, 0, 3
      // before each is inserted.
      std::erase_if(order, [&](std::uint32_t i) { return std::ranges::binary_search(moved, i); });
      for (const std::uint32_t i : moved) {
        order.insert(std::ranges::lower_bound(
                         order, i, [&](std::uint32_t a, std::uint32_t b) { return card_before(models_, m, a, b); }),
                     i);
      }
    }
    changed(std::move(changes.keys));
    return replaced;
  }

  std::vector<CardViewModel> models;
  models.reserve(count);
  std::vector<SharedRow<CardData>> rows(count);
  // The purposes are copied whole so that the chip keys of kept cards, taken over as numbers,
  // still point to the right entries.
  CardIndex index{.product_names = std::move(index_.product_names), .purposes = index_.purposes};
  index.fingerprints.reserve(count);
  index.search_keys.reserve(count);
  index.chip_keys.reserve(count);
  index.archive_digests.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (changes.from[i] < 0) {
      const auto p = static_cast<std::size_t>(-changes.from[i] - 1);
      // From here the old card is empty, which is why archive states are looked up through `keys_`
      // and `old_states` and not through `models_`.
      models.push_back(std::move(models_[p]));
      rows[i] = std::move(rows_[p]);
      index.fingerprints.push_back(index_.fingerprints[p]);
      index.search_keys.push_back(index_.search_keys[p]);
      index.chip_keys.push_back(index_.chip_keys[p]);
      index.archive_digests.push_back(index_.archive_digests[p]);
      continue;
    }
    const auto k = static_cast<std::size_t>(changes.from[i]);
    CardViewModel& card = changes.changed[k];
    take_archive_state(card, i);
    index.fingerprints.push_back(changes.changed_index.fingerprints[k]);
    index.search_keys.push_back(changes.changed_index.search_keys[k]);
    index.chip_keys.push_back(chip_key(card, index.purposes));
    index.archive_digests.push_back(changes.changed_index.archive_digests[k]);
    models.push_back(std::move(card));
  }
  replaced = Replaced{std::move(models_), std::move(index_), std::move(rows_)};
  archive_states_.resize(count);
  for (std::size_t i = 0; i < count; ++i) archive_states_[i] = models[i].archive_state;
  models_ = std::move(models);
  index_ = std::move(index);  // orders made when first shown
  rows_ = std::move(rows);
  changed(std::move(changes.keys));
  return replaced;
}

// Publishes at once, so a reader of the new target need not wait for the next change.
void CardBoard::publish_prints_to(std::shared_ptr<SharedBoardPrints> prints) {
  prints_ = std::move(prints);
  publish_prints();
}

// Ends each replacement or merge, once models and index are in place. The new version makes
// partial results built on earlier prints fail in `apply`. `keys` may be null; they are then made
// when prints are published.
void CardBoard::changed(std::shared_ptr<const TextColumn> keys) {
  ++version_;
  keys_ = std::move(keys);
  publish_prints();
}

// Hands out a snapshot: the fingerprints are copied, so later edits do not alter it, and the keys
// are shared as constant. Without a target nothing happens, and missing keys stay missing.
void CardBoard::publish_prints() {
  if (!prints_) return;
  if (!keys_ || keys_->size() != models_.size()) {
    auto keys = std::make_shared<TextColumn>();
    keys->reserve(models_.size());
    for (const CardViewModel& card : models_) keys->push_back(card.package_id);
    keys->shrink_to_fit();
    keys_ = std::move(keys);
  }
  prints_->publish(std::make_shared<const BoardPrints>(
      BoardPrints{.version = version_, .keys = keys_, .fingerprints = index_.fingerprints}));
}

// Leaves the version alone, as no card changes its position. `change` must not alter `package_id`:
// `keys_` is not made again while its length fits.
void CardBoard::edit(std::size_t i, const std::function<void(CardViewModel&)>& change) {
  edit_one(i, change);
  publish_prints();
}

// Changes one card and brings everything derived from it up to date, except the published prints,
// which the caller sends.
void CardBoard::edit_one(std::size_t i, const std::function<void(CardViewModel&)>& change) {
  CardViewModel& card = models_[i];
  const SortKeys before(card);
  // The old names must be taken off before `change` runs, as afterwards they can no longer be read
  // from the card.
  count_product_names(index_.product_names, card, -1);
  change(card);
  count_product_names(index_.product_names, card, 1);
  index_.fingerprints[i] = card_fingerprint(card);
  index_.search_keys.set(i, search_key(card));
  index_.chip_keys[i] = chip_key(card, index_.purposes);
  index_.archive_digests[i] = archive_card_digest(card.recipient_name, card.status);
  archive_states_[i] = card.archive_state;
  if (!(SortKeys(card) == before)) {
    // Moves the card to its new place in each order already made.
    for (std::size_t m = 0; m < kViewModeCount; ++m) {
      std::vector<std::uint32_t>& order = index_.orders[m];
      if (order.empty()) continue;
      // The card is taken out first because its old place may break the sorting that `lower_bound`
      // needs. A made order names every card, so the search finds it.
      order.erase(std::ranges::find(order, static_cast<std::uint32_t>(i)));
      const auto place = std::ranges::lower_bound(
          order, static_cast<std::uint32_t>(i),
          [&](std::uint32_t a, std::uint32_t b) { return card_before(models_, static_cast<ViewMode>(m), a, b); });
      order.insert(place, static_cast<std::uint32_t>(i));
    }
  }
  rows_[i].reset();
}

// Edits each card that `pick` accepts and returns how many. The prints go out once at the end, and
// not at all if none was picked, which saves a copy of all fingerprints per card.
std::size_t CardBoard::edit_if(const std::function<bool(const CardViewModel&)>& pick,
                               const std::function<void(CardViewModel&)>& change) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < models_.size(); ++i) {
    if (!pick(models_[i])) continue;
    edit_one(i, change);
    ++count;
  }
  if (count > 0) publish_prints();
  return count;
}

// Touches neither fingerprint, search key nor order, as none depends on the archive state here, so
// nothing is published. The row does show it and is dropped.
void CardBoard::set_archive_state(std::size_t i, ArchiveState state) {
  models_[i].archive_state = state;
  archive_states_[i] = state;
  rows_[i].reset();
}

// Looks through the cards from the front, so the first wins if a key occurs twice.
std::optional<std::size_t> CardBoard::find(std::string_view package_id) const {
  const auto found = std::ranges::find(models_, package_id, &CardViewModel::package_id);
  if (found == models_.end()) return std::nullopt;
  return static_cast<std::size_t>(found - models_.begin());
}

// Builds the row on first use and keeps it until the card changes. The reference points into
// `rows_`, so copy the pointer to hold a row beyond a change to the board.
const SharedRow<CardData>& CardBoard::row(std::size_t i) const {
  SharedRow<CardData>& row = rows_[i];
  if (!row) row = std::make_shared<const CardData>(view_model_to_card_data(models_[i]));
  return row;
}

std::vector<SharedRow<CardData>> CardBoard::rows_at(std::span<const std::size_t> indices) const {
  std::vector<SharedRow<CardData>> rows;
  rows.reserve(indices.size());
  for (std::size_t i : indices) rows.push_back(row(i));
  return rows;
}

// Sorts the mode now if its order is missing; the length test covers both a cleared order and one
// never made. The result points to the board's own search keys, so use it before the board
// changes.
BoardIndex CardBoard::board_index(ViewMode mode) const {
  std::vector<std::uint32_t>& order = index_.orders[static_cast<std::size_t>(mode_index(mode))];
  if (order.size() != models_.size()) order = mode_order(models_, mode);
  return BoardIndex{.search_keys = &index_.search_keys, .order = order, .archive_states = archive_states_};
}

// Turns the stored numbers back into labels and colours without reading the cards' text. The
// purpose labels are views into `index_.purposes`, which an edit can make grow and so move; use
// the result before the next change.
std::vector<ChipCard> CardBoard::chip_cards() const {
  std::vector<ChipCard> cards;
  cards.reserve(models_.size());
  for (std::size_t i = 0; i < models_.size(); ++i) {
    const CardChipKey& key = index_.chip_keys[i];
    const PurposeKey* purpose = key.purpose == CardChipKey::kNoPurpose ? nullptr : &index_.purposes[key.purpose];
    // A status without a chip counts in none: the empty text stands for it.
    cards.push_back(
        ChipCard{.status = key.status == CardChipKey::kOtherStatus ? std::string_view() : kStatusLabels[key.status],
                 .archive_state = archive_states_[i],
                 .purpose_label = purpose ? std::string_view(purpose->label) : std::string_view(),
                 .purpose_color = purpose ? purpose->color : Rgb{},
                 .has_unassigned_units = key.has_unassigned_units});
  }
  return cards;
}

}  // namespace mw
