// How each kind of queued edit reaches GitHub, and the one writer of unit
// state edits.
#include <algorithm>

#include "app/actions/pending_edit_flusher.h"
#include "app/actions/pending_edit_payloads.h"
#include "app/actions/product_actions.h"
#include "app/actions/unit_issues.h"
#include "app/core/today_date.h"
#include "app/remote/recipient_writes.h"
#include "integrations/github/issue_bodies.h"
#include "platform/log.h"

namespace mw::actions {
namespace {

std::optional<std::int64_t> stored_card_issue(SqliteRepository& database, const std::optional<std::string>& card_id) {
  if (!card_id) return std::nullopt;
  return database.read_card_issue_number(*card_id).value_or(std::nullopt);
}

std::expected<void, std::string> gh_result(const github::GhIssuesResult<void>& result, std::string_view prefix) {
  if (result) return {};
  return std::unexpected(std::string(prefix) + debug_form(result.error()));
}

std::uint64_t issue(std::int64_t number) { return static_cast<std::uint64_t>(number); }

// True when the issue shows the note's text more often than the card holds
// posted notes of it: an earlier attempt that was ended at its deadline
// reached GitHub all the same. Two notes with one text are two notes: a
// second one is posted although the issue carries the first.
std::expected<bool, std::string> note_on_issue(const github::GhIssuesClient& issues, std::int64_t number,
                                               SqliteRepository& database, const std::string& card_id,
                                               const std::string& content) {
  auto remote = issues.list_issue_comments(issue(number));
  if (!remote) return std::unexpected("GH comment check failed: " + debug_form(remote.error()));
  const auto on_issue = std::ranges::count(*remote, content, &github::RemoteNote::content);
  if (on_issue == 0) return false;
  auto stored = database.notes_for_card(card_id);
  auto unposted = database.unsynced_notes_for_card(card_id);
  if (!stored || !unposted) return std::unexpected(std::string("GH comment check failed: notes unreadable"));
  const auto posted = std::ranges::count(*stored, content, &Note::content) -
                      std::ranges::count(*unposted, content, &UnsyncedNote::content);
  return on_issue > posted;
}

// An edit queued by an older version names no note row; the card's oldest
// unposted note of its text is the one it carried. Marked as posted, it is
// counted among the notes the issue shows, and a refresh does not show it
// twice. An edit naming its row is marked by whoever applies it.
void mark_carried_note(SqliteRepository& database, const SaveNote& note) {
  if (note.note_rowid || !note.card_id || !note.content) return;
  auto unposted = database.unsynced_notes_for_card(*note.card_id);
  if (!unposted) return;
  const auto carried = std::ranges::find(*unposted, *note.content, &UnsyncedNote::content);
  if (carried != unposted->end()) (void)database.mark_note_synced(carried->rowid, today_date());
}

std::expected<void, std::string> apply_save_note(const SaveNote& note, const github::GhIssuesClient& issues,
                                                 SqliteRepository& database, bool tried_before) {
  auto number = note.issue_number;
  if (!number) number = stored_card_issue(database, note.card_id);
  if (!number) return std::unexpected(std::string("SaveNote: no issue_number and card has no GH Issue yet"));
  if (!note.content) return std::unexpected(std::string("SaveNote payload missing content"));
  // Only an edit tried before can have reached the issue.
  if (note.card_id && tried_before) {
    auto there = note_on_issue(issues, *number, database, *note.card_id, *note.content);
    if (!there) return std::unexpected(std::move(there.error()));
    if (*there) {
      logf("[flusher] Note of {} is on issue #{} already; not posted again", *note.card_id, *number);
      mark_carried_note(database, note);
      return {};
    }
  }
  auto posted =
      gh_result(issues.add_comment(issue(*number), github::format_note_comment(*note.content)), "GH comment failed: ");
  if (posted) mark_carried_note(database, note);
  return posted;
}

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

}  // namespace

std::expected<void, std::string> apply_queued_edit(const QueuedEdit& edit, bool tried_before,
                                                   const github::GhIssuesClient& issues, SqliteRepository& database) {
  return std::visit(
      Overloaded{
          [&](const SaveNote& note) { return apply_save_note(note, issues, database, tried_before); },
          [&](const UpdateCardBody& body) {
            return gh_result(issues.update_issue_body(issue(body.issue_number), body.body), "GH body edit failed: ");
          },
          [&](const UpdateCardTitle& title) {
            return gh_result(issues.update_issue_title(issue(title.issue_number), title.title),
                             "GH title edit failed: ");
          },
          [&](const UpdateUnitState& unit) {
            return gh_result(issues.update_issue_body(issue(unit.issue_number), unit.body),
                             "UpdateUnitState GH edit failed: ");
          },
          [&](const UpdateProductBody& product) {
            return gh_result(issues.update_issue_body(issue(product.issue_number), product.body),
                             "Failed to update product issue body: ");
          },
          [&](const UpdateRecipientField& field) {
            return write_recipient_field(database, field.project_id, field.recipient_id, field.field, field.value,
                                         field.option_id, github::GhCliClient(issues.gh_path()));
          },
          [&](const CreateRecipientItem& create) {
            return create_recipient_item(create.project_id, create.name, create.customer_url, tried_before,
                                         github::GhCliClient(issues.gh_path()));
          },
          [&](const CreateProductIssue& create) { return create_queued_product_issue(create, issues, database); },
          [&](const CreateUnitIssue& create) { return create_queued_unit_issue(create, issues, database); }},
      edit);
}

void queue_unit_state_edit(SqliteRepository& database, std::string_view product_id, std::string_view serial_id,
                           std::string_view new_state, const std::optional<std::string>& assigned_card_id) {
  auto unit = database.get_product_unit(product_id, serial_id);
  if (!unit) {
    logf("[queue_unit_state_edit] DB error reading unit {}: {}", serial_id, to_string(unit.error()));
    return;
  }
  if (!*unit) {
    logf("[queue_unit_state_edit] Unit {} not found", serial_id);
    return;
  }
  const UnitStateToQueue change{.unit = &**unit, .new_state = new_state, .assigned_card_id = assigned_card_id};
  queue_unit_state_edits(database, std::span(&change, 1));
}

void queue_unit_state_edits(SqliteRepository& database, std::span<const UnitStateToQueue> changes) {
  std::vector<NewPendingEdit> edits;
  std::vector<std::string_view> serials;  // of `edits`, for their log lines
  for (const UnitStateToQueue& change : changes) {
    const SerialInstance& unit = *change.unit;
    if (!unit.github_issue_number) {
      logf("[queue_unit_state_edit] Unit {} has no github_issue_number — skipping GH write-back", unit.serial_id);
      continue;
    }
    edits.push_back(unit_state_edit(unit.serial_id, unit.product_id, change.new_state, change.assigned_card_id,
                                    *unit.github_issue_number));
    serials.push_back(unit.serial_id);
  }
  // Queued in one go: queuing them one by one would read the whole queue
  // once per unit.
  const std::vector<DbResult<void>> queued = database.enqueue_pending_edits(edits);
  for (std::size_t i = 0; i < edits.size(); ++i) {
    if (!queued[i]) {
      logf("[queue_unit_state_edit] Failed to insert pending edit for {}: {}", serials[i],
           to_string(queued[i].error()));
    }
  }
  if (std::ranges::any_of(queued, [](const DbResult<void>& q) { return q.has_value(); })) wake_flusher();
}

}  // namespace mw::actions
