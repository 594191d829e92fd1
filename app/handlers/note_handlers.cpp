#include "app/handlers/note_handlers.h"

#include <chrono>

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

}  // namespace

CardAction make_card_load_notes(Session& session) {
  return [&session](int index, const std::string& card_key) {
    const WeakWindow& window = session.window;
    const std::shared_ptr<ServiceClient> client = session.connection.client();
    const std::optional<WorkerContext>& worker = session.connection.worker();
    const std::shared_ptr<SqliteRepository> database = worker ? worker->database : nullptr;
    MainWindow* w = window.upgrade();
    if (!w) return;
    const CardViewModel* card = chosen_card(*w, session, card_key, index);
    if (!card) return;
    std::string card_id = card->package_id;
    Session* owner = &session;
    client->fetch_notes(card_id, [window, owner, database, card_id] {
      // Any thread: only the UI thread may read the window.
      (void)post_to_ui([window, owner, database, card_id] { refresh_notes(window, owner, database, card_id); });
    });
  };
}

std::function<void(int, const std::string&, const std::string&)> make_card_post_note(Session& session) {
  return [&session](int index, const std::string& content, const std::string& card_key) {
    const WeakWindow& window = session.window;
    const std::shared_ptr<ServiceClient> client = session.connection.client();
    const std::optional<WorkerContext>& worker = session.connection.worker();
    const std::shared_ptr<SqliteRepository> database = worker ? worker->database : nullptr;
    MainWindow* w = window.upgrade();
    if (!w) return;
    const CardViewModel* card = chosen_card(*w, session, card_key, index);
    if (!card) return;
    const std::string card_id = card->package_id;
    if (auto saved = client->save_note(card_id, content); !saved) {
      logf("[post-note] save_note failed for {}: {}", card_id, saved.error());
      // The note was not stored, so the toast must not say it was, nor offer
      // an earlier toast's undo. No note row is added either: the editor
      // takes that as its cue to keep the text for another try.
      w->set_toast_is_warning(true);
      w->set_toast_has_undo(false);
      w->set_toast_message("Note not saved: " + saved.error());
      w->set_toast_visible(true);
      return;
    }
    if (!database) return;
    if (auto notes = database->notes_for_card(card_id)) show_notes(*w, session.board.cards, card_id, note_rows(*notes));
  };
}

}  // namespace mw
