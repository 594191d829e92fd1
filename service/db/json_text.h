#pragma once
// The note match list the local store hands to SQLite's JSON functions.

#include <span>
#include <string>
#include <string_view>

#include "service/db/records.h"

namespace mw {

// `[{"a":"<author or empty>","c":"<content>"},...]`, one object per note in
// order. Written by the JSON writer, so every control character is escaped
// and invalid UTF-8 never makes it fail.
std::string note_match_list(std::span<const Note> notes);

}  // namespace mw
