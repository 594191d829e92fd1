#include "app/sync/card_issue_sync.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/write_guard.h"
#include "app/sync/note_sync.h"
#include "integrations/github/unsure_writes.h"
#include "platform/log.h"
#include "service/api/product_refs.h"

namespace mw::sync {
namespace {

// Whether an open card issue is the one an earlier create for `card` may have
// made: its body names the same order and recipient, and no stored card holds
// its number.
bool made_for(const github::GhIssueRow& row, const github::CardIssueBody& card,
              const std::set<std::int64_t>& held_numbers) {
  if (held_numbers.contains(static_cast<std::int64_t>(row.number))) return false;
  const auto record = github::extract_json_block(row.body);
  if (!record || !record->is_object()) return false;
  const auto text_at = [&](const char* key) {
    const auto it = record->find(key);
    return it != record->end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
  };
  return text_at("card_id") == card.card_id && text_at("recipient_key") == card.recipient_key;
}

}  // namespace

std::expected<std::size_t, std::string> sync_card_issues(const github::GhIssuesClient& issues,
                                                         SqliteRepository& database) {
  // Taken before the cards are read: a card the user changes while its
  // create waits on GitHub is told by its revision, and its issue then
  // converges to what was saved.
  const actions::ReadMark read = actions::begin_background_read(database, "[sync]");
  auto cards = database.load_cards();
  if (!cards) return std::unexpected(cards.error().message);
  std::set<std::int64_t> held_numbers;
  for (const Card& card : *cards)
    if (card.github_issue_number) held_numbers.insert(*card.github_issue_number);
  std::size_t created = 0;
  for (const Card& card : *cards) {
    if (card.github_issue_number || card.is_unassigned) continue;
    const github::CardIssueBody record = actions::card_issue_body(card);
    const std::string key = fmt::format("card:{}", card.card_id);
    auto issue = issues.create_issue_once(
        key, actions::card_issue_title_of(card), github::render_card_issue_body(record), github::kCardLabel,
        [&](const github::GhIssueRow& row) { return made_for(row, record, held_numbers); });
    if (!issue) {
      logf("[sync] Failed to create mw-card issue for {}: {}", card.card_id, debug_form(issue.error()));
      continue;
    }
    const auto number = static_cast<std::int64_t>(issue->number);
    held_numbers.insert(number);
    // The number and the edits for whatever the issue lacks of the card as
    // stored now (a save during the create, or an issue taken as an earlier
    // create left it) land together: a save after them finds the number and
    // queues its own edits. The mark goes only once the number is stored:
    // until then a quit or a failed store leaves it, and the next cycle takes
    // the issue rather than making another.
    DbResult<void> stored;
    bool queued = false;
    const auto committed = database.in_one_transaction([&] {
      stored = database.set_card_issue_number(card.card_id, number);
      if (!stored) return;
      // The guard's line tells a card the user saved during the create; the
      // convergence runs whatever it says, as an issue taken holds an older
      // card and another client's sync may have written this one.
      if (!issue->adopted) (void)actions::unchanged_since(database, read, RevisionKey::card(card.card_id), "[sync]");
      queued = actions::converge_card_issue(database, card.card_id, *issue);
    });
    if (!committed) stored = std::unexpected(committed.error());
    if (!stored) {
      logf("[sync] Failed to set issue number for {}: {}", card.card_id, debug_form(stored.error()));
      continue;
    }
    github::clear_unsure(issue->mark);
    if (queued) actions::wake_flusher();
    sync_unposted_notes(issues, database, card.card_id, number);
    ++created;
    logf("[sync] Created mw-card issue #{} for {}", number, card.card_id);
  }
  return created;
}

}  // namespace mw::sync
