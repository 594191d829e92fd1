#pragma once
// Full Unicode case mapping: the one-to-many mappings (ß to SS, İ to i̇) and
// the final form of sigma that the simple mapping of text.h leaves out, both
// ICU's (root locale), so one Unicode version answers every comparison. Used
// where a rule asks for full lower- or upper-casing (searches, sort keys,
// avatar letters). Invalid UTF-8 bytes pass through unchanged. Any thread.

#include <string>
#include <string_view>

namespace mw::text {

std::string to_lower_full(std::string_view s);
// Appends the lower-cased text to `out`, for callers that reuse one buffer.
void append_lower_full(std::string& out, std::string_view s);
std::string to_upper_full(std::string_view s);

// The first character of `s` upper-cased (possibly several characters);
// empty for an empty text.
std::string first_char_upper_full(std::string_view s);

}  // namespace mw::text
