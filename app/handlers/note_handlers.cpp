#include "app/handlers/note_handlers.h"

#include <chrono>

#include "app/actions/note_actions.h"
#include "app/board/view_model.h"
#include "app/core/ui_thread.h"
#include "app/dashboard/window_rows.h"
#include "app/handlers/board_cells.h"
#include "app/window/main_window.h"
#include "platform/log.h"
#include "service/db/repository.h"

namespace mw {
namespace {

NoteRows note_rows(const std::vector<Note>& notes) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  return NoteRows(notes, now);
}

// The notes go into the board's card, so that every later redraw (a search,
// a mode switch) shows them too, and the card's row in the window shows them
// at once; a card off the board changes nothing.
void show_notes(MainWindow& window, CardBoard& board, const std::string& card_id, const NoteRows& notes) {
  board.edit_if([&](const CardViewModel& card) { return card.package_id == card_id; },
                [&](CardViewModel& card) { card.notes = notes; });
  if (const auto i = board.find(card_id)) show_changed_card(window, board, *i);
}

// `session` is read only once the window is known to be there: the two end
// together.
void refresh_notes(const WeakWindow& weak, Session* session, const std::shared_ptr<SqliteRepository>& database,
                   const std::string& card_id) {
  MainWindow* window = weak.upgrade();
  if (!window || !database) return;
  auto notes = database->notes_for_card(card_id);
  if (!notes) {
    logf("[notes-refresh] Failed to read notes for {}: {}", card_id, to_string(notes.error()));
    return;
  }
  show_notes(*window, session->board.cards, card_id, note_rows(*notes));
}

// What both note callbacks start from: the window, the card they were raised
// for, found by its key, and the store of the client in use. None when the
// window is gone or the card is not on the board.
struct NoteTarget {
  MainWindow* window;
  std::string card_id;
  std::shared_ptr<SqliteRepository> database;
};

std::optional<NoteTarget> note_target(Session& session, int index, const std::string& card_key) {
  MainWindow* w = session.window.upgrade();
  if (!w) return std::nullopt;
  const CardViewModel* card = chosen_card(*w, session, card_key, index);
  if (!card) return std::nullopt;
  const std::optional<WorkerContext>& worker = session.connection.worker();
  return NoteTarget{w, card->package_id, worker ? worker->database : nullptr};
}

}  // namespace

CardAction make_card_load_notes(Session& session) {
  return [&session](int index, const std::string& card_key) {
    const std::optional<NoteTarget> target = note_target(session, index, card_key);
    if (!target) return;
    Session* owner = &session;
    session.connection.client()->fetch_notes(
        target->card_id, [window = session.window, owner, database = target->database, card_id = target->card_id] {
          // Any thread: only the UI thread may read the window.
          (void)post_to_ui([window, owner, database, card_id] { refresh_notes(window, owner, database, card_id); });
        });
  };
}

std::function<void(int, const std::string&, const std::string&)> make_card_post_note(Session& session) {
  return [&session](int index, const std::string& content, const std::string& card_key) {
    const std::optional<NoteTarget> target = note_target(session, index, card_key);
    if (!target) return;
    MainWindow* w = target->window;
    // A note past its bound is refused here, before any client stores it:
    // the notes refresh would refuse the comment it is posted as.
    std::expected<void, std::string> saved;
    if (std::optional<std::string> refused = actions::note_refusal(content))
      saved = std::unexpected(std::move(*refused));
    else
      saved = session.connection.client()->save_note(target->card_id, content);
    if (!saved) {
      logf("[post-note] save_note failed for {}: {}", target->card_id, saved.error());
      // The note was not stored, so the toast must not say it was, nor offer
      // an earlier toast's undo. No note row is added either: the editor
      // takes that as its cue to keep the text for another try.
      w->set_toast_is_warning(true);
      w->set_toast_has_undo(false);
      w->set_toast_message("Note not saved: " + saved.error());
      w->set_toast_visible(true);
      return;
    }
    if (!target->database) return;
    if (auto notes = target->database->notes_for_card(target->card_id))
      show_notes(*w, session.board.cards, target->card_id, note_rows(*notes));
  };
}

}  // namespace mw
