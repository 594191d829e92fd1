/*
 * Looks a unit's state up by exact text in small fixed tables, once for its badge colour and once
 * to decide whether the card it refers to may be searched for a recipient name.
 */
#include "app/board/unit_display.h"

#include <algorithm>
#include <array>
#include <utility>

namespace mw {
namespace {

constexpr std::array<std::pair<std::string_view, Rgb>, 8> kStateColors{{
    {"Available", Rgb{0x2d, 0x6b, 0x2d}},
    {"Assigned", Rgb{0x2a, 0x45, 0x78}},
    {"In Transit", Rgb{0x7a, 0x65, 0x20}},
    {"Delivered", Rgb{0x1a, 0x7a, 0x1a}},
    {"Return Created", Rgb{0x8a, 0x50, 0x20}},
    {"Return Underway", Rgb{0x7a, 0x4a, 0x10}},
    {"Returned", Rgb{0x5a, 0x2a, 0x6a}},
    {"Processing", Rgb{0x2a, 0x5a, 0x6a}},
}};
// Matching is case-sensitive, so "assigned" gets this grey while "Assigned" gets its blue.
constexpr Rgb kOtherStateColor{0x55, 0x55, 0x55};

// "Processing" and "Returned" units may still carry the card they came from;
// they no longer sit on it.
constexpr std::array<std::string_view, 6> kOnCardStates{
    "Assigned", "Packing", "In Transit", "Delivered", "Return Created", "Return Underway",
};

}  // namespace

Rgb unit_state_color(std::string_view state) {
  for (const auto& [name, color] : kStateColors) {
    if (name == state) return color;
  }
  return kOtherStateColor;
}

std::string assigned_card_name(const SerialInstance& unit, std::span<const CardViewModel> cards) {
  if (std::ranges::find(kOnCardStates, unit.state) == kOnCardStates.end()) return {};
  // An empty id counts as no card; otherwise it would match a card whose own `package_id` is
  // empty.
  if (!unit.assigned_card_id || unit.assigned_card_id->empty()) return {};
  const auto card = std::ranges::find(cards, *unit.assigned_card_id, &CardViewModel::package_id);
  // The name is returned as a copy, so it stays valid after the cards change.
  return card == cards.end() ? std::string() : card->recipient_name;
}

}  // namespace mw
