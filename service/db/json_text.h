#pragma once
// JSON texts the local store builds: the escape used inside hand-written JSON
// strings, and the note match list handed to SQLite's JSON functions.

#include <span>
#include <string>
#include <string_view>

#include "service/db/records.h"

namespace mw {

// Escapes backslash, double quote, line feed, carriage return and tab (in that
// order) for use between the quotes of a JSON string. Other control
// characters pass through unchanged, so the result is valid JSON only for
// texts without them.
std::string escape_json_text(std::string_view text);

// `[{"a":"<author or empty>","c":"<content>"},...]`, one object per note in
// order. Written by the JSON writer, so every control character is escaped
// and invalid UTF-8 never makes it fail.
std::string note_match_list(std::span<const Note> notes);

}  // namespace mw
