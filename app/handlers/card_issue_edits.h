#pragma once
// What a window handler does after saving a card that has a GitHub issue:
// the card's issue body and title are queued as edits and the flusher is
// woken once. UI thread only (the flusher applies the edits on its own).

namespace mw {

class SqliteRepository;
struct Card;

// Queues "UpdateCardBody" and "UpdateCardTitle" for the card as just saved
// (each replaces an older queued edit of its kind) and wakes the flusher.
// A card without an issue queues nothing. Failed queueing is dropped: the
// next change of the card queues both edits again.
void queue_card_issue_edits(SqliteRepository& database, const Card& card);

}  // namespace mw
