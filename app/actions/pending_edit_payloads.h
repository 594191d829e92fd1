#pragma once
// The payloads of queued card edits, as one-line JSON with keys in byte
// order: what the sync steps and note workers write and the flusher reads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mw::sync {

inline constexpr std::string_view kCardEntity = "card";
inline constexpr std::string_view kUpdateCardBody = "UpdateCardBody";
inline constexpr std::string_view kUpdateCardTitle = "UpdateCardTitle";
inline constexpr std::string_view kSaveNote = "SaveNote";
inline constexpr std::string_view kUnitEntity = "serial_instance";
inline constexpr std::string_view kUpdateUnitState = "UpdateUnitState";

// The entity id a unit's queued edits go by: "product_id/serial_id". A unit is
// its product's serial, so two products' units with one serial keep an edit
// each. Product ids are UUIDs, so the first "/" ends the product id. Edits
// queued before units were keyed this way carry the bare serial id.
std::string unit_entity_id(std::string_view product_id, std::string_view serial_id);
// The unit entity id of the unit whose issue body an "UpdateUnitState"
// payload carries: what an older edit, queued under the bare serial, stands
// for. None when the payload or its body does not read.
std::optional<std::string> unit_entity_of_payload(std::string_view payload);

// {"body": …, "issue_number": …}
std::string card_body_payload(std::string_view body, std::int64_t issue_number);
// {"issue_number": …, "title": …}
std::string card_title_payload(std::int64_t issue_number, std::string_view title);

// {"body": the unit issue body with this state and card, "issue_number": …}
std::string unit_state_payload(std::string_view serial_id, std::string_view product_id, std::string_view state,
                               const std::optional<std::string>& assigned_card_id, std::int64_t issue_number);

// {"card_id", "content", ["issue_number"], ["note_rowid"]}. The row id ties
// the edit to its stored note, so the flusher marks exactly that note as
// posted and the card issue sync leaves it to the flusher.
std::string save_note_payload(std::string_view card_id, std::string_view content,
                              std::optional<std::int64_t> issue_number, std::optional<std::int64_t> note_rowid);

// What a "SaveNote" payload names: its note's row id when it carries one
// (older payloads do not), and its content. None when it is not JSON.
struct SaveNoteTarget {
  std::optional<std::int64_t> note_rowid;
  std::optional<std::string> content;
};
std::optional<SaveNoteTarget> read_save_note_target(std::string_view payload);

}  // namespace mw::sync
