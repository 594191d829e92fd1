#include "app/dashboard/window_rows.h"

#include <QImage>

#include "app/dashboard/item_squares.h"
#include "app/dashboard/recipient_tiles.h"
#include "app/window/main_window.h"
#include "app/window/window_images.h"
#include "platform/log.h"
#include "service/api/product_refs.h"
#include "service/db/repository.h"

namespace mw {
namespace {

std::string or_empty(const std::optional<std::string>& text) { return text.value_or(""); }
std::optional<std::string> unless_empty(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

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

// The squares come from the stored card's references when it has some; its
// product names fill in only when the view model has none.
void fill_item_squares(CardData& row, const CardViewModel& vm, SqliteRepository* repository) {
  if (repository) {
    auto stored = repository->get_card(vm.package_id);
    if (stored && *stored) {
      std::vector<ProductRef> refs = product_refs_from_json((*stored)->product_refs_json);
      if (!refs.empty()) {
        CardViewModel with_refs = vm;
        with_refs.product_refs = std::move(refs);
        if (with_refs.product_names.empty()) with_refs.product_names = (*stored)->product_names;
        build_item_squares(row, with_refs, repository);
        return;
      }
    }
  }
  build_item_squares(row, vm, repository);
}

ArchiveState archive_state_of(int value) {
  return value == 1 ? ArchiveState::ToBeArchived : value == 2 ? ArchiveState::Archived : ArchiveState::Active;
}

std::vector<CardData> rows_at(std::span<const CardData> all_cards, const std::vector<std::size_t>& indices) {
  std::vector<CardData> rows;
  rows.reserve(indices.size());
  for (std::size_t i : indices) rows.push_back(all_cards[i]);
  return rows;
}

}  // namespace

CardData view_model_to_card_data(const CardViewModel& vm, SqliteRepository* repository) {
  CardData row;
  row.recipient_name = vm.recipient_name;
  row.status_pill = vm.status;
  row.status_date = or_empty(vm.status_date);
  row.missing_label = std::string(missing_label(vm.warning));
  row.stale_label = vm.is_stale ? "STALE" : "";
  row.is_stale = vm.is_stale;
  row.show_refresh = true;
  row.refresh_disabled = vm.refresh_status == RefreshStatus::Refreshing;
  row.refresh_label = "Refresh";
  row.retry_label = "Retry";
  row.show_error = vm.refresh_status == RefreshStatus::Failed;
  row.refresh_error = vm.refresh_status == RefreshStatus::Failed;
  row.archive_state = static_cast<int>(vm.archive_state);
  row.discord_user_id = or_empty(vm.discord_user_id);
  row.contact_secondary = vm.contact_secondary;
  row.recipient_initial = vm.recipient_initial;
  row.shopify_customer_url = or_empty(vm.shopify_customer_url);
  row.shopify_order_url = or_empty(vm.shopify_order_url);
  row.github_issue_url = or_empty(vm.github_issue_url);
  row.email = or_empty(vm.email);
  row.package_id = vm.package_id;
  row.active_item_id = vm.active_item_id;
  row.remove_confirming = false;
  row.is_unassigned = vm.is_unassigned;
  row.unassigned_customer_name = vm.unassigned_customer_name;
  row.purpose_color = argb_of(parse_hex_color(vm.purpose_color.value_or("#ffffff")));
  row.purpose_label = or_empty(vm.purpose_label);
  row.discord_username = or_empty(vm.discord_username);
  row.recipient_id = vm.recipient_id;
  row.partial_return_warning = vm.partial_return_warning;
  row.has_unassigned_units = vm.has_unassigned_units;
  if (vm.avatar_path) row.avatar = image_file(*vm.avatar_path);
  for (const NoteRow& note : vm.notes) {
    row.notes.push_back(CardNote{
        .author = note.author, .content = note.content, .date = note.date, .relative_time = note.relative_time});
  }
  fill_item_squares(row, vm, repository);
  return row;
}

CardViewModel card_data_to_view_model(const CardData& row) {
  std::vector<std::string> names;
  std::vector<ProductRef> refs;
  names.reserve(row.item_squares.size());
  refs.reserve(row.item_squares.size());
  for (const ItemSquare& square : row.item_squares) {
    names.push_back(square.display_name);
    refs.push_back(ProductRef{
        .product_id = square.product_name.empty() ? square.display_name : square.product_name,
        .serial_id = unless_empty(square.serial_id),
        .product_name = square.display_name,
    });
  }
  CardViewModel vm = CardViewModel::make("", row.recipient_name, row.status_pill, row.status_date, std::move(names));
  vm.product_refs = std::move(refs);
  vm.package_id = row.package_id;
  vm.archive_state = archive_state_of(row.archive_state);
  vm.discord_user_id = unless_empty(row.discord_user_id);
  vm.shopify_customer_url = unless_empty(row.shopify_customer_url);
  vm.shopify_order_url = unless_empty(row.shopify_order_url);
  vm.github_issue_url = unless_empty(row.github_issue_url);
  vm.email = unless_empty(row.email);
  vm.purpose_label = unless_empty(row.purpose_label);
  vm.contact_secondary = row.contact_secondary;
  vm.recipient_initial = row.recipient_initial;
  vm.has_unassigned_units = row.has_unassigned_units;
  return vm;
}

void update_cards_model(MainWindow& window, std::vector<CardData> rows) { window.set_cards(std::move(rows)); }

StatusChip status_chip_row(const Chip& chip) {
  return StatusChip{.color = argb_of(chip.color), .count = chip.count, .label = chip.label, .selected = chip.selected};
}

std::vector<StatusChip> initial_status_chip_rows() {
  std::vector<StatusChip> rows;
  for (const Chip& chip : initial_status_chips()) rows.push_back(status_chip_row(chip));
  return rows;
}

void update_status_chips(MainWindow& window, const DiscoveryState& discovery, std::span<const CardData> all_cards) {
  std::vector<ChipCard> cards;
  cards.reserve(all_cards.size());
  for (const CardData& row : all_cards) {
    cards.push_back(ChipCard{.status = row.status_pill,
                             .archive_state = archive_state_of(row.archive_state),
                             .purpose_label = row.purpose_label,
                             .purpose_color = Rgb{static_cast<std::uint8_t>(row.purpose_color.value >> 16),
                                                  static_cast<std::uint8_t>(row.purpose_color.value >> 8),
                                                  static_cast<std::uint8_t>(row.purpose_color.value)},
                             .has_unassigned_units = row.has_unassigned_units});
  }
  std::vector<StatusChip> rows;
  for (const Chip& chip : status_chips(cards, discovery.current())) rows.push_back(status_chip_row(chip));
  window.set_status_chips(std::move(rows));
}

void evaluate_archive_states(std::vector<CardData>& rows, ArchiveStore& store, std::chrono::sys_seconds now,
                             bool at_startup) {
  std::vector<CardKeyStatus> cards;
  cards.reserve(rows.size());
  for (const CardData& row : rows) cards.push_back({row.recipient_name, row.status_pill});
  const std::vector<ArchiveState> states =
      at_startup ? startup_archive_states(store, cards, now) : store.evaluate_all(cards, now);
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i].archive_state = static_cast<int>(states[i]);
}

void apply_filters(MainWindow& window, std::span<const CardData> all_cards, const DiscoveryState& discovery) {
  std::vector<CardViewModel> working;
  working.reserve(all_cards.size());
  for (const CardData& row : all_cards) working.push_back(card_data_to_view_model(row));
  const Board board = compute_board(working, discovery);
  for (const std::string& line : board_log_lines(board, discovery.current(), all_cards.size())) log_line(line);

  window.set_hidden_archived_count(board.hidden_archived);
  window.set_current_show_archived(board.show_archived);
  switch (board.shape) {
    case BoardShape::Grid: {
      window.set_show_option_grid(true);
      window.set_show_recipient_grid(board.show_recipient_grid);
      window.set_show_filtered_breadcrumb(false);
      const std::vector<CardData> tile_rows = rows_at(all_cards, board.tile_rows);
      if (board.mode == ViewMode::ByRecipient) {
        auto [tiles, row_count] = build_recipient_tiles(tile_rows, board.dimmed_recipients);
        window.set_recipient_tiles(std::move(tiles));
        window.set_recipient_tiles_row_count(row_count);
      } else {
        window.set_product_tiles(build_shipped_product_tiles(tile_rows, board.dimmed_items));
      }
      break;
    }
    case BoardShape::Tile:
      window.set_show_option_grid(false);
      window.set_show_filtered_breadcrumb(true);
      if (board.filtered_label) window.set_filtered_label(*board.filtered_label);
      break;
    case BoardShape::List:
      window.set_show_option_grid(false);
      window.set_show_filtered_breadcrumb(false);
      break;
  }
  window.set_search_result_count(board.search_result_count());
  window.set_cards(rows_at(all_cards, board.cards));
}

void sync_search_ui(MainWindow& window, std::span<const CardData> all_cards, DiscoveryState& discovery) {
  ModeState& state = discovery.current_mut();
  if (is_option_mode(discovery.mode()) && !state.tile_selected && !state.selected_tile) state.tile_selected = false;
  window.set_search_text(state.search_text);
  update_status_chips(window, discovery, all_cards);
  apply_filters(window, all_cards, discovery);
}

}  // namespace mw
