#include "app/handlers/archive_handlers.h"

#include <algorithm>
#include <chrono>

#include "app/dashboard/window_rows.h"
#include "app/toast.h"
#include "app/window/main_window.h"

namespace mw {
namespace {

enum class ArchiveAction { Archive, ArchiveNow, Unarchive };

void mark_rows(std::vector<CardData>& rows, std::string_view key, ArchiveState state) {
  for (CardData& row : rows)
    if (row.recipient_name == key) row.archive_state = static_cast<int>(state);
}

std::function<void(int)> make_archive_action(ArchiveAction action, BoardCells cells, std::shared_ptr<ArchiveUndo> undo,
                                             WeakWindow toast) {
  return [action, cells = std::move(cells), undo = std::move(undo), toast = std::move(toast)](int index) {
    MainWindow* window = cells.window.upgrade();
    if (!window) return;
    const std::optional<CardData> row = card_row(*window, index);
    if (!row) return;
    const std::string& key = row->recipient_name;
    ArchiveStore& store = cells.dashboard_state->archive;
    ArchiveState state = ArchiveState::Active;
    switch (action) {
      case ArchiveAction::Archive:
        store.archive(key, std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()));
        state = ArchiveState::ToBeArchived;
        break;
      case ArchiveAction::ArchiveNow:
        // The rows show the card archived even when the store had nothing
        // waiting to archive; the next rebuild reads the store again.
        store.archive_now(key);
        state = ArchiveState::Archived;
        break;
      case ArchiveAction::Unarchive:
        store.unarchive(key);
        break;
    }
    mark_rows(*cells.all_cards, key, state);
    if (action != ArchiveAction::Unarchive) *undo = {key};
    redraw_board(*window, cells);
    if (action == ArchiveAction::Unarchive)
      show_toast(toast, "Unarchived " + key, /*has_undo=*/false, /*is_warning=*/false);
    else
      show_toast(toast, "Archived " + key + ". Undo?", /*has_undo=*/true, /*is_warning=*/false);
  };
}

}  // namespace

std::function<void(int)> make_card_archive(BoardCells cells, std::shared_ptr<ArchiveUndo> undo, WeakWindow toast) {
  return make_archive_action(ArchiveAction::Archive, std::move(cells), std::move(undo), std::move(toast));
}

std::function<void(int)> make_card_archive_now(BoardCells cells, std::shared_ptr<ArchiveUndo> undo, WeakWindow toast) {
  return make_archive_action(ArchiveAction::ArchiveNow, std::move(cells), std::move(undo), std::move(toast));
}

std::function<void(int)> make_card_unarchive(BoardCells cells, WeakWindow toast) {
  return make_archive_action(ArchiveAction::Unarchive, std::move(cells), nullptr, std::move(toast));
}

std::function<void()> make_toast_undo(BoardCells cells, std::shared_ptr<ArchiveUndo> undo) {
  return [cells = std::move(cells), undo = std::move(undo)] {
    MainWindow* window = cells.window.upgrade();
    if (!window) return;
    window->set_toast_visible(false);
    window->set_toast_has_undo(false);
    const ArchiveUndo keys = std::exchange(*undo, {});
    for (const std::string& key : keys) cells.dashboard_state->archive.undo(key);
    for (const std::string& key : keys) mark_rows(*cells.all_cards, key, ArchiveState::Active);
    redraw_board(*window, cells);
  };
}

std::function<void()> make_toggle_show_archived(BoardCells cells) {
  return [cells = std::move(cells)] {
    DiscoveryState& discovery = cells.dashboard_state->discovery;
    discovery.toggle_show_archived();
    MainWindow* window = cells.window.upgrade();
    if (!window) return;
    update_status_chips(*window, discovery, *cells.all_cards);
    redraw_board(*window, cells);
  };
}

}  // namespace mw
