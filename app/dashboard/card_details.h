#pragma once
// Completes freshly projected view models from the local store: each card's
// notes, its GitHub issue link and its two return flags. UI thread; each
// read is one repository call, and a failed read never stops the pass.

#include <cstdint>
#include <string>
#include <vector>

#include "app/dashboard/view_model.h"

namespace mw {

class SqliteRepository;

inline constexpr std::string_view kCardIssuesUrl = "https://github.com/Harbrook/lumet-dispatch/issues/";

// Reads every card's notes, newest first, as note rows made at `now_secs`.
// A card whose notes cannot be read keeps its rows; the failure is logged.
void attach_card_notes(std::vector<CardViewModel>& cards, SqliteRepository& repository, std::int64_t now_secs);

// Sets `has_unassigned_units` (a unit of the card sits on another card or on
// none), `partial_return_warning` (some but not all of two or more units are
// returning) and, when missing, the link to the card's issue.
void fill_card_issue_links(std::vector<CardViewModel>& cards, SqliteRepository& repository);

}  // namespace mw
