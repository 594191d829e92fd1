/*
 * Turns card rows into the tiles of two option grids. Both builders gather names through one
 * collector that folds letter case, take them back sorted and make one tile per name. The
 * recipient grid also moves a row and column cursor over the sorted names and fills each tile from
 * the first row bearing that name.
 */
#include "app/board/recipient_tiles.h"

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/text.h"
#include "platform/unicode_case.h"

namespace mw {
namespace {

struct SortName {
  std::string name;
  std::string key;  // lower-cased
};

// Keeps the first form of each name met (letter case folded) and sorts by the
// folded form; equal forms cannot occur, so the order is fully defined.
class DistinctNames {
 public:
  void add(std::string_view name) {
    std::string key = text::to_lower_full(name);
    // The set copies the key, so it can still be moved into the list. "Ann" then "ANN" both fold
    // to "ann", and only "Ann" is kept.
    if (seen_.insert(key).second) names_.push_back({std::string(name), std::move(key)});
  }
  // Empties the collector, so call it once, after the last add.
  std::vector<SortName> sorted() && {
    std::stable_sort(names_.begin(), names_.end(),
                     [](const SortName& a, const SortName& b) { return text::byte_less(a.key, b.key); });
    return std::move(names_);
  }

 private:
  std::unordered_set<std::string> seen_;
  std::vector<SortName> names_;
};

// The heading letter of a name: its first character, only a to z upper-cased.
std::string group_letter(std::string_view name) {
  if (name.empty()) return "?";
  std::size_t end = 0;
  text::decode_one(name, end);
  std::string letter(name.substr(0, end));
  if (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'z') letter[0] = static_cast<char>(letter[0] - 'a' + 'A');
  return letter;
}

}  // namespace

std::pair<std::vector<RecipientTile>, int> build_recipient_tiles(std::span<const SharedRow<CardData>> rows,
                                                                 const FilterSet& dimmed) {
  DistinctNames distinct;
  // The keys view strings inside the rows, which must outlive this map. Later rows with the same
  // name add nothing to the tile.
  std::unordered_map<std::string_view, const CardData*> first_row;  // by the exact name
  for (const SharedRow<CardData>& row : rows) {
    distinct.add(row->recipient_name);
    first_row.try_emplace(row->recipient_name, row.get());
  }
  const std::vector<SortName> names = std::move(distinct).sorted();

  std::vector<RecipientTile> tiles;
  tiles.reserve(names.size());
  // Unset until the first tile, so the first name opens a group whatever its letter.
  std::optional<std::string> current_letter;
  int grid_row = 0;
  int grid_col = 0;
  for (const SortName& entry : names) {
    std::string letter = group_letter(entry.name);
    const bool opens_group = letter != current_letter;
    if (opens_group) {
      // Closes a part-filled row; a full one was already closed by the wrap below. The next step
      // leaves a row for the heading: seven A names take rows 1 and 2 under heading row 0, so B
      // has its heading on row 3 and tiles from row 4.
      if (grid_col > 0) ++grid_row;
      ++grid_row;
      current_letter = letter;
      grid_col = 0;
    }
    RecipientTile tile;
    tile.name = entry.name;
    // Copies the letter, so this has to come before the move into the initial.
    tile.section_letter = opens_group ? letter : "";
    tile.initial = std::move(letter);
    tile.grid_col = grid_col;
    tile.grid_row = grid_row;
    tile.dimmed = dimmed.contains(entry.name);
    if (const auto found = first_row.find(entry.name); found != first_row.end()) {
      const CardData* source = found->second;
      tile.avatar = source->avatar;
      tile.has_avatar = !source->avatar.empty();
      tile.purpose_color = source->purpose_color;
      tile.is_unassigned = source->is_unassigned;
      tile.detail = source->email.empty() ? source->contact_secondary : source->email;
    }
    tiles.push_back(std::move(tile));
    if (++grid_col == kRecipientGridColumns) {
      grid_col = 0;
      ++grid_row;
    }
  }
  // After a wrap the cursor already stands one past the last used row; otherwise the part-filled
  // row is added. No names give 0.
  const int row_count = grid_col > 0 ? grid_row + 1 : grid_row;
  return {std::move(tiles), row_count};
}

std::vector<ProductTile> build_shipped_product_tiles(std::span<const SharedRow<CardData>> rows,
                                                     const FilterSet& dimmed) {
  DistinctNames distinct;
  for (const SharedRow<CardData>& row : rows) {
    for (const ItemSquare& square : row->item_squares) {
      const std::string_view name = text::trim(square.display_name);
      if (!name.empty()) distinct.add(name);
    }
  }
  std::vector<ProductTile> tiles;
  for (SortName& entry : std::move(distinct).sorted()) {
    ProductTile tile;
    // Looked up before the name is moved out of the entry.
    tile.dimmed = dimmed.contains(entry.name);
    tile.name = std::move(entry.name);
    tiles.push_back(std::move(tile));
  }
  return tiles;
}

}  // namespace mw
