/*
 * Copies board values into the forms the window draws: a card's view model becomes a row of texts,
 * flags and colours, and a chip becomes a chip row with its colour packed as ARGB. The archive
 * pass goes the other way, taking one state per card from the store and writing the differences
 * into the board. It relies on the store's states standing in board order, since state and card
 * are matched by position alone.
 */
#include "app/board/card_rows.h"

#include "app/board/card_board.h"
#include "app/board/item_squares.h"

namespace mw {
namespace {

std::string or_empty(const std::optional<std::string>& text) { return text.value_or(""); }
std::string or_empty(std::optional<std::string_view> text) { return std::string(text.value_or("")); }

// The switch has no default, so a compiler can warn when a new enumerator has no label; the return
// after it covers a value outside the enumeration.
std::string_view missing_label(CardWarning warning) {
  switch (warning) {
    case CardWarning::None:
      return "";
    case CardWarning::MissingImage:
      return "Missing image";
    case CardWarning::MissingNote:
      return "Missing note";
    case CardWarning::PartialData:
      return "Partial data";
  }
  return "";
}

}  // namespace

CardData view_model_to_card_data(const CardViewModel& vm) {
  CardData row;
  row.recipient_name = vm.recipient_name;
  row.status_pill = vm.status;
  row.status_date = or_empty(vm.status_date());
  row.missing_label = std::string(missing_label(vm.warning));
  row.stale_label = vm.is_stale ? "STALE" : "";
  row.is_stale = vm.is_stale;
  row.show_refresh = true;
  // One refresh status drives three flags: Refreshing disables the button, Failed sets both error
  // flags, and any other status leaves all three false.
  row.refresh_disabled = vm.refresh_status == RefreshStatus::Refreshing;
  row.refresh_label = "Refresh";
  row.retry_label = "Retry";
  row.show_error = vm.refresh_status == RefreshStatus::Failed;
  row.refresh_error = vm.refresh_status == RefreshStatus::Failed;
  row.archive_state = static_cast<int>(vm.archive_state);
  row.discord_user_id = or_empty(vm.discord_user_id());
  row.contact_secondary = vm.contact_secondary();
  row.recipient_initial = vm.recipient_initial();
  row.shopify_customer_url = or_empty(vm.shopify_customer_url());
  row.shopify_order_url = or_empty(vm.shopify_order_url());
  row.github_issue_url = or_empty(vm.github_issue_url());
  row.email = or_empty(vm.email());
  row.package_id = vm.package_id;
  row.active_item_id = vm.active_item_id();
  row.remove_confirming = vm.remove_confirming;
  row.is_unassigned = vm.is_unassigned;
  row.unassigned_customer_name = vm.unassigned_customer_name();
  // A card without a purpose colour gets white, the same colour the parser gives for text too
  // short to read.
  row.purpose_color = argb_of(parse_hex_color(vm.purpose_color().value_or("#ffffff")));
  row.purpose_label = or_empty(vm.purpose_label());
  row.discord_username = or_empty(vm.discord_username());
  row.recipient_id = vm.recipient_id();
  row.partial_return_warning = vm.partial_return_warning;
  row.has_unassigned_units = vm.has_unassigned_units;
  if (const auto path = vm.avatar_path()) row.avatar = picture_file(*path);
  row.notes.reserve(vm.notes.size());
  for (const NoteRow note : vm.notes) {
    row.notes.push_back(CardNote{.author = std::string(note.author()),
                                 .content = std::string(note.content()),
                                 .date = std::string(note.date()),
                                 .relative_time = note.relative_time()});
  }
  build_item_squares(row, vm);
  return row;
}

StatusChip status_chip_row(const Chip& chip) {
  return StatusChip{.color = argb_of(chip.color), .count = chip.count, .label = chip.label, .selected = chip.selected};
}

std::vector<StatusChip> initial_status_chip_rows() {
  std::vector<StatusChip> rows;
  for (const Chip& chip : initial_status_chips()) rows.push_back(status_chip_row(chip));
  return rows;
}

void evaluate_archive_states(CardBoard& board, ArchiveStore& store, std::chrono::sys_seconds now, bool at_startup) {
  // The digest is computed from digests the index already holds, so asking for settled states
  // builds no list of names and statuses.
  const std::uint64_t digest = archive_pass_digest(board.archive_digests());
  // Start-up never asks for settled states, because its own rule has to run over the cards; null
  // here means a full evaluation is needed.
  const std::vector<ArchiveState>* settled = at_startup ? nullptr : store.settled_states(digest, board.size());
  // Declared outside the block because `settled` may point to it until the last loop ends.
  std::vector<ArchiveState> states;
  if (!settled) {
    std::vector<CardKeyStatus> cards;
    cards.reserve(board.size());
    for (const CardViewModel& card : board) cards.push_back({card.recipient_name, card.status});
    states = at_startup ? store.evaluate_at_startup(cards, now) : store.evaluate_all(cards, now, digest);
    settled = &states;
  }
  // Equal states are skipped, so a pass that changes nothing makes no write to the board.
  for (std::size_t i = 0; i < board.size(); ++i) {
    if (board.archive_state(i) != (*settled)[i]) board.set_archive_state(i, (*settled)[i]);
  }
}

}  // namespace mw
