#include "app/actions/queue/pending_edit_apply.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/actions/queue/issue_creates.h"
#include "app/core/recipient_fields.h"
#include "app/core/today_date.h"
#include "app/remote/recipient_writes.h"
#include "integrations/github/issue_bodies.h"
#include "platform/debug_form.h"
#include "platform/field_bounds.h"
#include "platform/log.h"

namespace mw::actions {
namespace {

template <typename... Ts>
struct Overloaded : Ts... {
  using Ts::operator()...;
};

std::optional<std::int64_t> stored_card_issue(SqliteRepository& database, const std::optional<std::string>& card_id) {
  if (!card_id) return std::nullopt;
  return database.read_card_issue_number(*card_id).value_or(std::nullopt);
}

ApplyResult gh_result(const github::GhIssuesResult<void>& result, std::string_view words) {
  if (result) return {};
  return std::unexpected(gh_failure(WriteStep::github_write, words, result.error()));
}

std::uint64_t issue(std::int64_t number) { return static_cast<std::uint64_t>(number); }

// The stored note the edit carries, while it is unposted: the row it names,
// or, for an edit queued by an older version that names none, the card's
// oldest unposted note of its text.
std::optional<UnsyncedNote> carried_note(SqliteRepository& database, const SaveNote& note) {
  if (!note.card_id) return std::nullopt;
  auto unposted = database.unsynced_notes_for_card(*note.card_id);
  if (!unposted) return std::nullopt;
  const auto carried = note.note_rowid ? std::ranges::find(*unposted, *note.note_rowid, &UnsyncedNote::rowid)
                                       : std::ranges::find(*unposted, note.content, &UnsyncedNote::content);
  if (carried == unposted->end()) return std::nullopt;
  return *carried;
}

// True when the issue shows the note's text by the note's author more often
// than the card holds posted notes of that author and text: an earlier
// attempt that was ended at its deadline reached GitHub all the same. Another
// login's comment of the same text is that login's note, not this one. Two
// notes with one text are two notes: a second one is posted although the
// issue carries the first. A note stored without an author (saved before the
// login was known) cannot be told from another's and matches any author.
// A note a notes refresh marked posted meanwhile (it found the comment) is
// on the issue too.
std::expected<bool, WriteFailure> note_on_issue(const github::GhIssuesClient& issues, std::int64_t number,
                                                SqliteRepository& database, const std::string& card_id,
                                                const std::string& content,
                                                const std::optional<UnsyncedNote>& carried) {
  const std::optional<std::string> author = carried ? carried->author : std::nullopt;
  constexpr std::string_view kLookFailed = "GH comment check failed: ";
  auto remote = issues.list_issue_comments(issue(number));
  if (!remote) return std::unexpected(gh_failure(WriteStep::look, kLookFailed, remote.error()));
  const auto by_author = [&](const std::optional<std::string>& who) { return !author || who == author; };
  const auto on_issue = std::ranges::count_if(remote->rows, [&](const github::RemoteNote& comment) {
    return comment.content == content && by_author(comment.author);
  });
  // A comment left out of the listing may be this note: posting again on
  // what a partial listing lacks could post it twice, so the edit waits.
  if (on_issue == 0 && !remote->whole()) {
    return std::unexpected(
        WriteFailure{.step = WriteStep::look,
                     .github_may_have_acted = true,
                     .words = kLookFailed,
                     .detail = "the comments listing is not whole: " + http::left_out_summary(remote->left_out)});
  }
  if (on_issue == 0) return false;
  auto stored = database.notes_for_card(card_id);
  auto unposted = database.unsynced_notes_for_card(card_id);
  if (!stored || !unposted) return std::unexpected(local_failure(WriteStep::store, kLookFailed, "notes unreadable"));
  if (carried && std::ranges::find(*unposted, carried->rowid, &UnsyncedNote::rowid) == unposted->end()) return true;
  const auto posted =
      std::ranges::count_if(*stored, [&](const Note& n) { return n.content == content && by_author(n.author); }) -
      std::ranges::count_if(*unposted,
                            [&](const UnsyncedNote& n) { return n.content == content && by_author(n.author); });
  return on_issue > posted;
}

// An edit queued by an older version names no note row; the note it carried
// is marked as posted here, so it is counted among the notes the issue shows
// and a refresh does not show it twice. An edit naming its row is marked by
// whoever applies it.
void mark_carried_note(SqliteRepository& database, const SaveNote& note, const std::optional<UnsyncedNote>& carried) {
  if (note.note_rowid || !carried) return;
  (void)database.mark_note_synced(carried->rowid, today_date());
}

ApplyResult apply_save_note(const SaveNote& note, const github::GhIssuesClient& issues, SqliteRepository& database,
                            bool tried_before) {
  auto number = note.issue_number;
  if (!number) number = stored_card_issue(database, note.card_id);
  if (!number)
    return std::unexpected(
        local_failure(WriteStep::not_ready, "", "SaveNote: no issue_number and card has no GH Issue yet"));
  if (!note.content) return std::unexpected(local_failure(WriteStep::payload, "", "SaveNote payload missing content"));
  const std::optional<UnsyncedNote> carried = carried_note(database, note);
  // Only an edit tried before can have reached the issue.
  if (note.card_id && tried_before) {
    auto there = note_on_issue(issues, *number, database, *note.card_id, *note.content, carried);
    if (!there) return std::unexpected(std::move(there.error()));
    if (*there) {
      logf("[flusher] Note of {} is on issue #{} already; not posted again", *note.card_id, *number);
      mark_carried_note(database, note, carried);
      return {};
    }
  }
  auto posted =
      gh_result(issues.add_comment(issue(*number), github::format_note_comment(*note.content)), "GH comment failed: ");
  if (posted) mark_carried_note(database, note, carried);
  return posted;
}

// A derived field goes out as the store holds it now, so a newer
// resolution's value, stored since this edit was queued, is the one sent. A
// value cleared since (a member without an avatar of their own) leaves the
// project's as it is.
ApplyResult apply_send_recipient_field(const SendRecipientField& send, const github::GhIssuesClient& issues,
                                       SqliteRepository& database) {
  const RecipientTextField* text = recipient_text_field(send.field);
  if (!text)
    return std::unexpected(
        local_failure(WriteStep::payload, "", fmt::format("Field '{}' is not a recipient field", send.field)));
  auto stored = database.get_recipient(send.recipient_id);
  if (!stored)
    return std::unexpected(local_failure(WriteStep::store, "SQLite read error: ", debug_form(stored.error())));
  if (!*stored)
    return std::unexpected(
        local_failure(WriteStep::not_ready, "", fmt::format("Recipient '{}' not found in SQLite", send.recipient_id)));
  const std::optional<std::string>& value = (**stored).*text->stored;
  if (!value) return {};
  return write_recipient_field(database, send.project_id, send.recipient_id, send.field, *value, std::nullopt,
                               github::GhCliClient(issues.gh_path()));
}

// The bound a queued text passes, for which its own reader would refuse what
// it lands in (the project item, the issue, the comment): an edit queued
// before its save kept the bound is never sent. None when all fit.
std::optional<std::string> past_bound(const QueuedEdit& edit) {
  const auto check = [](const bounds::FieldBound& bound, std::string_view text) {
    return bounds::within(bound, text) ? std::nullopt : std::optional(bounds::too_long(bound));
  };
  return std::visit(
      Overloaded{[&](const SaveNote& note) {
                   if (!note.content) return std::optional<std::string>();
                   if (auto text = check(bounds::kNoteContent, *note.content)) return text;
                   return check(bounds::kCommentBody, github::format_note_comment(*note.content));
                 },
                 [&](const UpdateCardBody& body) { return check(bounds::kIssueBody, body.body); },
                 [&](const UpdateCardTitle& title) { return check(bounds::kIssueTitle, title.title); },
                 [&](const UpdateUnitState& unit) { return check(bounds::kIssueBody, unit.body); },
                 [&](const UpdateProductBody& product) { return check(bounds::kIssueBody, product.body); },
                 [&](const UpdateRecipientField& field) {
                   const bounds::FieldBound* bound = bounds::project_field(field.field);
                   return bound ? check(*bound, field.value) : std::nullopt;
                 },
                 [&](const CreateRecipientItem& create) {
                   if (auto name = check(bounds::kTitle, create.name)) return name;
                   return create.customer_url ? check(bounds::kShopifyProfileUrl, *create.customer_url) : std::nullopt;
                 },
                 // Rendered from the store when applied, whose reads keep the bounds.
                 [](const CreateProductIssue&) { return std::optional<std::string>(); },
                 [](const CreateUnitIssue&) { return std::optional<std::string>(); },
                 // Sent as the store holds it, whose reads keep the bounds.
                 [](const SendRecipientField&) { return std::optional<std::string>(); }},
      edit);
}

}  // namespace

ApplyResult apply_queued_edit(const QueuedEdit& edit, bool tried_before, const github::GhIssuesClient& issues,
                              SqliteRepository& database) {
  if (std::optional<std::string> past = past_bound(edit))
    return std::unexpected(local_failure(WriteStep::payload, "A text past its bound: ", std::move(*past)));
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
            return create_recipient_item(create.project_id, create.name, create.customer_url,
                                         github::GhCliClient(issues.gh_path()));
          },
          [&](const CreateProductIssue& create) { return create_queued_product_issue(create, issues, database); },
          [&](const CreateUnitIssue& create) { return create_queued_unit_issue(create, issues, database); },
          [&](const SendRecipientField& send) { return apply_send_recipient_field(send, issues, database); }},
      edit);
}

}  // namespace mw::actions
