#pragma once
// The handlers of a card's notes popup: opening it fetches the card's notes
// from its issue and then shows them from the store; posting a note saves it
// through the service client and shows the stored notes at once. The store is
// the only source of what the popup shows, and the notes shown go into the
// board's card, so that a redraw keeps them. The card is the one the tile
// names by its key (by the row index when it names none). UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "app/handlers/board_cells.h"

namespace mw {

class SqliteRepository;

// `card-load-notes`: asks the client to fetch the card's notes; when it is
// done the notes are reloaded from the session's store on the UI thread.
CardAction make_card_load_notes(Session& session);

// `card-post-note`: saves the note; a note that could not be stored shows a
// warning toast that stays until something hides it.
std::function<void(int index, const std::string& text, const std::string& card_key)> make_card_post_note(
    Session& session);

}  // namespace mw
