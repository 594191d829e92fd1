/*
 * Fills in the parts of a card's view model that live in the local store. One pass replaces the
 * notes; the other reads the card's units once, derives both flags from them and then looks up the
 * issue number if the link is still missing. The passes do not depend on each other.
 */
#include "app/dashboard/card_details.h"

#include <algorithm>
#include <optional>

#include "platform/log.h"
#include "service/db/repository.h"

namespace mw {
namespace {

bool is_return_state(std::string_view state) {
  return state == "Return Created" || state == "Return Underway" || state == "Returned";
}

// The stored units of a card's references that carry a serial, in order; a
// serial of no stored unit and a failed read drop out.
std::vector<SerialInstance> units_of(const CardViewModel& card, SqliteRepository& repository) {
  std::vector<SerialInstance> units;
  for (const ProductRef& ref : card.product_refs) {
    if (!ref.serial_id) continue;
    auto unit = repository.get_serial_instance(*ref.serial_id);
    if (unit && *unit) units.push_back(std::move(**unit));
  }
  return units;
}

}  // namespace

void attach_card_notes(std::vector<CardViewModel>& cards, SqliteRepository& repository, std::int64_t now_secs) {
  for (CardViewModel& card : cards) {
    auto notes = repository.notes_for_card(card.package_id);
    if (!notes) {
      logf("[notes] Failed to read notes for card {}: {}", card.package_id, to_string(notes.error()));
      continue;
    }
    // Cleared only after the read succeeded, so a failed read leaves the old rows and a repeated
    // pass does not double them.
    card.notes.clear();
    for (const Note& note : *notes) card.notes.push_back(NoteRow::from_note(note, now_secs));
  }
}

void fill_card_issue_links(std::vector<CardViewModel>& cards, SqliteRepository& repository) {
  for (CardViewModel& card : cards) {
    const std::string& card_id = card.package_id;
    const std::vector<SerialInstance> units = units_of(card, repository);
    // A unit on no card holds an empty optional, which differs from the card's id and so counts
    // too. Without units the flag becomes false.
    card.has_unassigned_units = std::ranges::any_of(
        units, [&](const SerialInstance& unit) { return unit.assigned_card_id != std::optional(card_id); });
    const auto returning =
        std::ranges::count_if(units, [](const SerialInstance& u) { return is_return_state(u.state); });
    // Three units with one "Returned" set the warning; three of three do not, and neither does a
    // single returning unit. The cast is there because count_if gives a signed count.
    card.partial_return_warning =
        units.size() >= 2 && returning >= 1 && returning < static_cast<std::ptrdiff_t>(units.size());
    // A link already present is kept and saves the card lookup.
    if (card.github_issue_url) continue;
    const auto stored = repository.get_card(card_id);
    if (stored && *stored && (*stored)->github_issue_number) {
      card.github_issue_url = std::string(kCardIssuesUrl) + std::to_string(*(*stored)->github_issue_number);
    }
  }
}

}  // namespace mw
