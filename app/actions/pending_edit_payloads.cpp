/*
 * Writes and reads the JSON text that queued edits carry. Every writer ends in one dump helper,
 * which keeps the payload on one line. Both readers parse without exceptions and return no value
 * for text that is not a JSON object. A unit's payload holds its product and serial only inside
 * the issue body, so reading them back means unpacking that body.
 */
#include "app/actions/pending_edit_payloads.h"

#include <nlohmann/json.hpp>

#include <limits>

#include "integrations/github/issue_bodies.h"

namespace mw::sync {
namespace {

using nlohmann::json;

// nlohmann's objects keep their keys in byte order; compact output is one line.
std::string one_line(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace

std::string card_body_payload(std::string_view body, std::int64_t issue_number) {
  // A line break in the body comes out escaped, and bytes that are not valid UTF-8 are replaced;
  // nlohmann's default handler would throw on them.
  return one_line({{"body", body}, {"issue_number", issue_number}});
}

std::string card_title_payload(std::int64_t issue_number, std::string_view title) {
  return one_line({{"issue_number", issue_number}, {"title", title}});
}

std::string unit_state_payload(std::string_view serial_id, std::string_view product_id, std::string_view state,
                               const std::optional<std::string>& assigned_card_id, std::int64_t issue_number) {
  const github::ProductUnitIssueBody body{
      .serial_id = std::string(serial_id),
      .product_id = std::string(product_id),
      .state = std::string(state),
      .assigned_card_id = assigned_card_id,
  };
  return one_line({{"body", github::wrap_json_block(github::unit_issue_json(body))}, {"issue_number", issue_number}});
}

std::string unit_entity_id(std::string_view product_id, std::string_view serial_id) {
  std::string id(product_id);
  id += '/';
  id += serial_id;
  return id;
}

std::optional<std::string> unit_entity_of_payload(std::string_view payload) {
  // Bad JSON gives a discarded value instead of an exception, and the object check turns that away
  // too.
  const json value = json::parse(payload, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  const auto body = value.find("body");
  if (body == value.end() || !body->is_string()) return std::nullopt;
  auto unit = github::parse_unit_issue_body(body->get<std::string>());
  if (!unit) return std::nullopt;
  return unit_entity_id(unit->product_id, unit->serial_id);
}

std::string save_note_payload(std::string_view card_id, std::string_view content,
                              std::optional<std::int64_t> issue_number, std::optional<std::int64_t> note_rowid) {
  json payload = {{"card_id", card_id}, {"content", content}};
  if (issue_number) payload["issue_number"] = *issue_number;
  if (note_rowid) payload["note_rowid"] = *note_rowid;
  return one_line(payload);
}

std::optional<SaveNoteTarget> read_save_note_target(std::string_view payload) {
  const json value = json::parse(payload, nullptr, false);
  if (!value.is_object()) return std::nullopt;
  SaveNoteTarget target;
  // Only a JSON integer that fits a signed 64-bit value names a row.
  if (auto rowid = value.find("note_rowid");
      rowid != value.end() && rowid->is_number_integer() &&
      (!rowid->is_number_unsigned() || rowid->get<std::uint64_t>() <= std::numeric_limits<std::int64_t>::max())) {
    // nlohmann reads 7 as unsigned and it passes; 9223372036854775808 is one above the limit and
    // would turn negative here, so it is left out. A negative number is signed and skips the limit
    // test.
    target.note_rowid = rowid->get<std::int64_t>();
  }
  if (auto content = value.find("content"); content != value.end() && content->is_string()) {
    target.content = content->get<std::string>();
  }
  return target;
}

}  // namespace mw::sync
