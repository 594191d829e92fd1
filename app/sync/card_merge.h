#pragma once
// What a sync keeps of a stored card when it writes the card again from its
// order: local product references and names, a return status, and the notes.

#include "service/db/records.h"

namespace mw {

// Merges `old` (the stored card with the same card_id) into `row` (built from
// the order): old references that row has no match for and old product names
// that row lacks are appended in old's order; a return status of old
// ("Return Created", "Return Underway", "Returned") wins over the order's;
// the notes become old's, so the write leaves the stored notes as they are.
void merge_stored_card(Card& row, const Card& old);

}  // namespace mw
