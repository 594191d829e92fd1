#pragma once
// The one door for a row's issue number. A product's, a unit's or a card's
// number is learned in four ways: the create's answer, the look by its mark
// after an unsure answer, the sync that finds the issue in its listing, and
// a start after a kill (the queued create retried, or the sync, finding the
// issue an earlier run made). Whichever learned it, the number goes through
// store_issue_number, so each of them converges the row's issue and settles
// the row's queued create alike.

#include <cstdint>
#include <string>

#include "integrations/github/issues_client.h"
#include "service/db/records.h"
#include "service/db/repository.h"

namespace mw::actions {

// An issue as the one who learned its number read it.
struct IssueAsRead {
  std::int64_t number = 0;
  // What the issue holds: what the create sent, or what the issue found (by
  // its mark or in a listing) carries.
  std::string title;
  std::string body;
  // The unsure mark (unsure_writes.h) of the create that may have made it,
  // cleared once the number is stored; empty for none.
  std::string mark;
};
IssueAsRead as_read(const github::CreatedIssue& issue);

// Stores `issue`'s number on `row` (RevisionKey::product, ::unit or ::card)
// and converges, in one transaction of its own: the row as stored is
// compared with what the issue holds, the edit of each difference is queued
// ("UpdateProductBody", "UpdateUnitState", "UpdateCardBody" and
// "UpdateCardTitle"), and the row's queued create ("CreateProductIssue",
// "CreateUnitIssue") is deleted, so it does nothing more. Once committed, the
// mark is cleared and the flusher woken for what was queued. A save that
// lands before the transaction is carried by the comparison; one after it
// finds the number and queues its own edit. True when an edit was queued; a
// row gone meanwhile needs none. Never inside another transaction: the mark
// must outlast a store that rolls back.
DbResult<bool> store_issue_number(SqliteRepository& database, const RevisionKey& row, const IssueAsRead& issue);

}  // namespace mw::actions
