#pragma once
// The status chip bar as values: seven status chips, "Show archived", one
// chip per purpose in use and "Unassigned", each with its count over the
// whole card list and whether the current mode has it selected. The chip
// order is what the chip-click handler's positions refer to.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/board/color.h"
#include "app/board/discovery.h"

namespace mw {

inline constexpr std::array<std::string_view, 7> kStatusLabels = {
    "Preparing", "Packing", "In Transit", "Delivered", "Return Created", "Return Underway", "Returned"};
inline constexpr std::string_view kShowArchivedChip = "Show archived";
inline constexpr std::string_view kUnassignedChip = "Unassigned";
inline constexpr std::string_view kStatusChipColor = "#4a7cff";
inline constexpr std::string_view kUnassignedChipColor = "#d4a017";

struct Chip {
  Rgb color;
  int count = 0;
  std::string label;
  bool selected = false;

  bool operator==(const Chip&) const = default;
};

// What the chips read of one card row.
struct ChipCard {
  std::string_view status;
  ArchiveState archive_state = ArchiveState::Active;
  std::string_view purpose_label;
  Rgb purpose_color;
  bool has_unassigned_units = false;
};

// The chips of every card for the current mode's filters.
std::vector<Chip> status_chips(std::span<const ChipCard> cards, const ModeState& state);
// The chips before any card is known: the seven statuses and "Show archived".
std::vector<Chip> initial_status_chips();

// What a click on the chip at `index` does to the current mode: the seven
// status chips toggle their status, "Show archived" flips, and a later chip,
// known only by its `label`, toggles "Unassigned" among the status chips or
// its purpose. False, with nothing changed, when there is no chip there
// (a negative index, or an empty label past "Show archived").
bool toggle_chip(DiscoveryState& discovery, int index, std::string_view label);

}  // namespace mw
