/*
 * Applies archive changes made by hand: the archive store is changed first, then the same state is
 * copied onto the board's cards, then the board is redrawn. One shared handler serves the three
 * card actions, which differ in the store call, the state copied and the toast. The toast's Undo
 * learns what to reverse from the session's `archive_undo`, which the two archiving actions fill
 * and Undo empties.
 */
#include "app/handlers/archive_handlers.h"

#include <algorithm>
#include <chrono>

#include "app/core/today_date.h"
#include "app/dashboard/window_rows.h"
#include "app/window/main_window.h"
#include "app/window/toast.h"

namespace mw {
namespace {

enum class ArchiveAction { Archive, ArchiveNow, Unarchive };

// Changes each card with this key, not just the one clicked, so cards sharing a recipient name
// never show different archive states.
void mark_cards(CardBoard& board, std::string_view key, ArchiveState state) {
  board.edit_if([key](const CardViewModel& card) { return card.recipient_name == key; },
                [state](CardViewModel& card) { card.archive_state = state; });
}

CardAction make_archive_action(Session& session, ArchiveAction action) {
  return [&session, action](int index, const std::string& card_key) {
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    const CardViewModel* card = chosen_card(*window, session, card_key, index);
    if (!card) return;
    // Copied because `card` is valid only until the board changes, and `mark_cards` changes it
    // below; the key is still needed after that for the undo list and the toast.
    const std::string key = card->recipient_name;
    ArchiveStore& store = session.board.dashboard.archive;
    ArchiveState state = ArchiveState::Active;
    switch (action) {
      case ArchiveAction::Archive:
        store.archive(key, now_seconds());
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
    mark_cards(session.board.cards, key, state);
    // Replaces the list rather than adding to it: after archiving A and then B it holds only B, so
    // Undo brings back B alone.
    if (action != ArchiveAction::Unarchive) session.board.archive_undo = {key};
    session.board.redraw();
    if (action == ArchiveAction::Unarchive)
      show_toast(session.window, "Unarchived " + key, /*has_undo=*/false, /*is_warning=*/false);
    else
      show_toast(session.window, "Archived " + key + ". Undo?", /*has_undo=*/true, /*is_warning=*/false);
  };
}

}  // namespace

CardAction make_card_archive(Session& session) { return make_archive_action(session, ArchiveAction::Archive); }

CardAction make_card_archive_now(Session& session) { return make_archive_action(session, ArchiveAction::ArchiveNow); }

CardAction make_card_unarchive(Session& session) { return make_archive_action(session, ArchiveAction::Unarchive); }

std::function<void()> make_toast_undo(Session& session) {
  return [&session] {
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    window->set_toast_visible(false);
    window->set_toast_has_undo(false);
    // Taking the keys empties the session's list, so a second Undo finds nothing and cannot
    // reverse the same archive twice.
    const std::vector<std::string> keys = std::exchange(session.board.archive_undo, {});
    for (const std::string& key : keys) session.board.dashboard.archive.undo(key);
    for (const std::string& key : keys) mark_cards(session.board.cards, key, ArchiveState::Active);
    session.board.redraw();
  };
}

std::function<void()> make_toggle_show_archived(Session& session) {
  return [&session] {
    DiscoveryState& discovery = session.board.dashboard.discovery;
    // The switch flips before the window is looked up, so it changes even when the window is gone;
    // the chips and the redraw after it then work from the new setting.
    discovery.toggle_show_archived();
    MainWindow* window = session.window.upgrade();
    if (!window) return;
    update_status_chips(*window, discovery, session.board.cards);
    session.board.redraw();
  };
}

}  // namespace mw
