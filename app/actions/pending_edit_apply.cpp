// How each kind of queued edit reaches GitHub, and the one writer of unit
// state edits.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <limits>

#include "app/actions/pending_edit_flusher.h"
#include "app/actions/pending_edit_payloads.h"
#include "integrations/github/issue_bodies.h"
#include "platform/log.h"

namespace mw {
namespace {

using nlohmann::json;

// A JSON integer that fits a signed 64-bit value; anything else is missing.
std::optional<std::int64_t> int_field(const json& payload, const char* key) {
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) {
    const auto value = it->get<std::uint64_t>();
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(value);
  }
  return it->get<std::int64_t>();
}

std::optional<std::string> text_field(const json& payload, const char* key) {
  const auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<std::int64_t> stored_card_issue(SqliteRepository& database, const std::optional<std::string>& card_id) {
  if (!card_id) return std::nullopt;
  return database.read_card_issue_number(*card_id).value_or(std::nullopt);
}

std::expected<void, std::string> gh_result(const github::GhIssuesResult<void>& result, std::string_view prefix) {
  if (result) return {};
  return std::unexpected(std::string(prefix) + debug_form(result.error()));
}

std::uint64_t issue(std::int64_t number) { return static_cast<std::uint64_t>(number); }

// True when the issue shows the note more often than the store holds it as
// posted: an earlier attempt that was ended at its deadline reached GitHub
// all the same. A note saved twice with the same text
// is posted twice.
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

std::expected<void, std::string> apply_save_note(const json& payload, const github::GhIssuesClient& issues,
                                                 SqliteRepository& database, bool tried_before) {
  const auto card_id = text_field(payload, "card_id");
  auto number = int_field(payload, "issue_number");
  if (!number) number = stored_card_issue(database, card_id);
  if (!number) return std::unexpected(std::string("SaveNote: no issue_number and card has no GH Issue yet"));
  const auto content = text_field(payload, "content");
  if (!content) return std::unexpected(std::string("SaveNote payload missing content"));
  // Only an edit tried before can have reached the issue.
  if (card_id && tried_before) {
    auto there = note_on_issue(issues, *number, database, *card_id, *content);
    if (!there) return std::unexpected(std::move(there.error()));
    if (*there) {
      logf("[flusher] Note of {} is on issue #{} already; not posted again", *card_id, *number);
      return {};
    }
  }
  return gh_result(issues.add_comment(issue(*number), github::format_note_comment(*content)), "GH comment failed: ");
}

// The body or title edits: an issue number, then one text field.
std::expected<void, std::string> apply_issue_edit(const json& payload, std::string_view kind, const char* text_key,
                                                  std::string_view failure, const github::GhIssuesClient& issues) {
  const auto number = int_field(payload, "issue_number");
  if (!number) return std::unexpected(fmt::format("{} payload missing issue_number", kind));
  const auto text = text_field(payload, text_key);
  if (!text) return std::unexpected(fmt::format("{} payload missing {}", kind, text_key));
  const auto result = std::string_view(text_key) == "title" ? issues.update_issue_title(issue(*number), *text)
                                                            : issues.update_issue_body(issue(*number), *text);
  return gh_result(result, failure);
}

}  // namespace

std::expected<void, std::string> apply_pending_edit(const PendingEdit& edit, const github::GhIssuesClient& issues,
                                                    SqliteRepository& database) {
  json payload;
  try {
    payload = json::parse(edit.payload);
  } catch (const json::exception& e) {
    return std::unexpected(fmt::format("Invalid payload JSON: {}", e.what()));
  }

  if (edit.edit_type == "SaveNote") return apply_save_note(payload, issues, database, edit.retry_count > 0);
  if (edit.edit_type == "UpdateCardBody") {
    return apply_issue_edit(payload, "UpdateCardBody", "body", "GH body edit failed: ", issues);
  }
  if (edit.edit_type == "UpdateCardTitle") {
    return apply_issue_edit(payload, "UpdateCardTitle", "title", "GH title edit failed: ", issues);
  }
  if (edit.edit_type == "UpdateUnitState") {
    return apply_issue_edit(payload, "UpdateUnitState", "body", "UpdateUnitState GH edit failed: ", issues);
  }
  return std::unexpected(fmt::format("Unknown edit_type: {}", edit.edit_type));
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
  if (!(*unit)->github_issue_number) {
    logf("[queue_unit_state_edit] Unit {} has no github_issue_number — skipping GH write-back", serial_id);
    return;
  }
  const std::string text = sync::unit_state_payload(serial_id, (*unit)->product_id, new_state, assigned_card_id,
                                                    *(*unit)->github_issue_number);
  if (auto queued = database.enqueue_pending_edit(sync::kUnitEntity, sync::unit_entity_id(product_id, serial_id),
                                                  sync::kUpdateUnitState, text);
      !queued) {
    logf("[queue_unit_state_edit] Failed to insert pending edit for {}: {}", serial_id, to_string(queued.error()));
    return;
  }
  wake_flusher();
}

}  // namespace mw
