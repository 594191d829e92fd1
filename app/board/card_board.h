#pragma once
// The board's cards, unfiltered: one view model per card, which the filters,
// sorts, chips and tiles read, and the window row drawn from it, built the
// first time the card is shown. A card's row lives as long as its model is
// unchanged, so writing the board hands the window the rows it already has
// and the window's model recognises them without comparing them. Handlers
// change cards through `edit`, which drops the row; window rows are never
// read back into models. UI thread only.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "app/board/view_model.h"
#include "app/window/list_model.h"
#include "app/window/rows.h"

namespace mw {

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

  // Replaces every card. A card equal to the one it replaces (the card with
  // its key) keeps that card's row. With `keep_archive_states` a card takes
  // the archive state of the card it replaces, for callers that run the
  // archive rule right after (the sync's cards come without one).
  void assign(std::vector<CardViewModel> models, bool keep_archive_states = false);

  // Changes card `i`; its row is built again when next shown.
  void edit(std::size_t i, const std::function<void(CardViewModel&)>& change);
  // Changes every card `pick` selects; returns how many there were.
  std::size_t edit_if(const std::function<bool(const CardViewModel&)>& pick,
                      const std::function<void(CardViewModel&)>& change);

  // The first card with the key.
  std::optional<std::size_t> find(std::string_view package_id) const;

  // The window row of card `i`, built now when the card has none.
  const SharedRow<CardData>& row(std::size_t i) const;
  std::vector<SharedRow<CardData>> rows_at(std::span<const std::size_t> indices) const;

 private:
  std::vector<CardViewModel> models_;
  mutable std::vector<SharedRow<CardData>> rows_;  // empty until first shown
};

}  // namespace mw
