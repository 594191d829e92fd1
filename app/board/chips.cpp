/*
 * Counts the cards into chips in one pass, lays the chips out in a fixed order, and turns a click
 * on a position back into a filter change. `status_chips` and `toggle_chip` must agree on that
 * order: the entries of `kStatusLabels` first, then the archived chip, then chips told apart by
 * label because the number of purposes varies.
 */
#include "app/board/chips.h"

#include <algorithm>
#include <map>

#include "platform/text.h"

namespace mw {
namespace {

Chip status_chip(std::string_view label, int count, bool selected) {
  return Chip{
      .color = parse_hex_color(kStatusChipColor), .count = count, .label = std::string(label), .selected = selected};
}

bool is_active(const ChipCard& card) { return card.archive_state == ArchiveState::Active; }

}  // namespace

std::vector<Chip> initial_status_chips() {
  std::vector<Chip> chips;
  for (std::string_view label : kStatusLabels) chips.push_back(status_chip(label, 0, false));
  chips.push_back(status_chip(kShowArchivedChip, 0, false));
  return chips;
}

std::vector<Chip> status_chips(std::span<const ChipCard> cards, const ModeState& state) {
  // One pass over the cards counts every chip.
  std::array<int, kStatusLabels.size()> status_counts{};
  int archived = 0;
  int unassigned = 0;
  // Purposes in byte order; each takes the colour of the row it first occurs in.
  std::map<std::string_view, Chip> purposes;
  for (const ChipCard& card : cards) {
    const bool active = is_active(card);
    // A card that is not Active counts as archived and nowhere else: an archived "Delivered" card
    // raises the archived count and leaves the Delivered count alone.
    if (active) {
      // A status outside `kStatusLabels` raises no status count, though the card still counts for
      // its purpose.
      if (const auto label = std::ranges::find(kStatusLabels, card.status); label != kStatusLabels.end())
        ++status_counts[static_cast<std::size_t>(label - kStatusLabels.begin())];
      if (card.has_unassigned_units) ++unassigned;
    } else {
      ++archived;
    }
    // This runs for archived cards too, so a purpose found only on them still gets a chip, with
    // count 0. A card without a purpose adds none.
    if (card.purpose_label.empty()) continue;
    // The map's keys are views into the cards' texts, valid for this call; the chip takes its own
    // copy of the label.
    auto [it, added] = purposes.try_emplace(card.purpose_label);
    Chip& chip = it->second;
    if (added) {
      chip.color = card.purpose_color;
      chip.label = std::string(card.purpose_label);
      chip.selected = state.purpose_filters.contains(card.purpose_label);
    }
    if (active) ++chip.count;
  }

  std::vector<Chip> chips;
  for (std::size_t i = 0; i < kStatusLabels.size(); ++i) {
    chips.push_back(status_chip(kStatusLabels[i], status_counts[i], state.status_filters.contains(kStatusLabels[i])));
  }
  chips.push_back(status_chip(kShowArchivedChip, archived, state.show_archived));
  for (auto& [label, chip] : purposes) chips.push_back(std::move(chip));
  chips.push_back(Chip{.color = parse_hex_color(kUnassignedChipColor),
                       .count = unassigned,
                       .label = std::string(kUnassignedChip),
                       .selected = state.status_filters.contains(kUnassignedChip)});
  return chips;
}

bool toggle_chip(DiscoveryState& discovery, int index, std::string_view label) {
  // With seven statuses this is 7: positions 0 to 6 toggle a status, 7 flips the archived choice,
  // and from 8 on the label decides.
  constexpr int kShowArchived = static_cast<int>(kStatusLabels.size());
  if (index >= 0 && index < kShowArchived) {
    discovery.toggle_status(kStatusLabels[static_cast<std::size_t>(index)]);
  } else if (index == kShowArchived) {
    discovery.toggle_show_archived();
  } else if (index < 0 || label.empty()) {
    return false;
  } else if (label == kUnassignedChip) {
    discovery.toggle_status(kUnassignedChip);
  } else {
    discovery.toggle_purpose(label);
  }
  return true;
}

}  // namespace mw
