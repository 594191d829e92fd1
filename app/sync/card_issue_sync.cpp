#include "app/sync/card_issue_sync.h"

#include <algorithm>
#include <set>

#include <fmt/format.h>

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

// A taken issue carries what the card was when its create was sent.
void bring_up_to_date(const github::GhIssuesClient& issues, const github::GhIssueRow& row, const std::string& title,
                      const std::string& body, std::string_view card_id) {
  if (row.body != body) {
    if (auto updated = issues.update_issue_body(row.number, body); !updated)
      logf("[sync] Failed to update body of mw-card issue #{} for {}: {}", row.number, card_id,
           debug_form(updated.error()));
  }
  if (row.title != title) {
    if (auto updated = issues.update_issue_title(row.number, title); !updated)
      logf("[sync] Failed to update title of mw-card issue #{} for {}: {}", row.number, card_id,
           debug_form(updated.error()));
  }
}

}  // namespace

std::expected<std::size_t, std::string> sync_card_issues(const github::GhIssuesClient& issues,
                                                         SqliteRepository& database) {
  auto cards = database.load_cards();
  if (!cards) return std::unexpected(cards.error().message);
  std::set<std::int64_t> held_numbers;
  for (const Card& card : *cards)
    if (card.github_issue_number) held_numbers.insert(*card.github_issue_number);
  std::size_t created = 0;
  for (const Card& card : *cards) {
    if (card.github_issue_number || card.is_unassigned) continue;
    const github::CardIssueBody record = actions::card_issue_body(card);
    const std::string title = actions::card_issue_title_of(card);
    const std::string body = github::render_card_issue_body(record);
    std::optional<github::GhIssueRow> taken;
    const std::string key = fmt::format("card:{}", card.card_id);
    auto issue = issues.create_issue_once(key, title, body, github::kCardLabel, [&](const github::GhIssueRow& row) {
      if (!made_for(row, record, held_numbers)) return false;
      taken = row;
      return true;
    });
    if (!issue) {
      logf("[sync] Failed to create mw-card issue for {}: {}", card.card_id, debug_form(issue.error()));
      continue;
    }
    const auto number = static_cast<std::int64_t>(issue->number);
    held_numbers.insert(number);
    // Stored before a taken issue is brought up to date, so a quit while
    // those edits hang cannot leave the card without it. The mark goes only
    // once the number is stored: until then a quit or a failed store leaves
    // it, and the next cycle takes the issue rather than making another.
    if (auto stored = database.set_card_issue_number(card.card_id, number); !stored) {
      logf("[sync] Failed to set issue number for {}: {}", card.card_id, debug_form(stored.error()));
      continue;
    }
    github::clear_unsure(issue->mark);
    if (issue->adopted && taken) bring_up_to_date(issues, *taken, title, body, card.card_id);
    sync_unposted_notes(issues, database, card.card_id, number);
    ++created;
    logf("[sync] Created mw-card issue #{} for {}", number, card.card_id);
  }
  return created;
}

}  // namespace mw::sync
