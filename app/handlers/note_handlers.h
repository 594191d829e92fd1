#pragma once
// The handlers of a card's notes popup: opening it fetches the card's notes
// from its issue and then shows them from the store; posting a note saves it
// through the service client and shows the stored notes at once. The store is
// the only source of what the popup shows. UI thread only.

#include <functional>
#include <memory>
#include <string>

#include "app/session/session.h"

namespace mw {

class SqliteRepository;

// `card-load-notes`: asks the client to fetch the card's notes; when it is
// done the notes are reloaded from the session's store on the UI thread.
std::function<void(int)> make_card_load_notes(Session& session);

// `card-post-note`: saves the note; a note that could not be stored shows a
// warning toast that stays until something hides it.
std::function<void(int, const std::string&)> make_card_post_note(Session& session);

}  // namespace mw
