#pragma once
// The one check of an id and the one check of an issue number, for every
// place one is read: a peer's answer, a stored row, a queued edit's payload,
// an issue body. An id that passes for another on screen, or a number that
// wraps when it is stored, would send a write to a row nobody meant.

#include <cstdint>
#include <string_view>

namespace mw::ids {

// Whether `id` may be an id (a project item's, a node's, a product's, an
// option's): not empty, valid UTF-8, and free of controls, format characters
// (the joiners included) and separators but U+0020, so no id can look like
// nothing, like a plain space or like another id.
bool is_usable_id(std::string_view id);

// Whether `number` may be an issue number: positive and within what the
// store keeps (a signed 64-bit value), so it is stored as it was read.
bool is_issue_number(std::int64_t number);
bool is_issue_number(std::uint64_t number);

}  // namespace mw::ids
