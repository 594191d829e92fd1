#include "app/sync/card_issue_sync.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

#include "app/actions/queue/issue_numbers.h"
#include "app/actions/write_guard.h"
#include "app/sync/note_sync.h"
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
    // The guard's line tells a card the user saved during the create; the
    // door converges whatever it says, as an issue taken holds an older card
    // and another client's sync may have written this one. The number and
    // the edits for whatever the issue lacks of the card as stored then land
    // together, and the mark goes only once they are stored.
    if (!issue->adopted) (void)actions::unchanged_since(database, read, RevisionKey::card(card.card_id), "[sync]");
    if (auto stored = actions::store_issue_number(database, RevisionKey::card(card.card_id), actions::as_read(*issue));
        !stored) {
      logf("[sync] Failed to set issue number for {}: {}", card.card_id, debug_form(stored.error()));
      continue;
    }
    sync_unposted_notes(issues, database, card.card_id, number);
    ++created;
    logf("[sync] Created mw-card issue #{} for {}", number, card.card_id);
  }
  return created;
}

}  // namespace mw::sync
