#pragma once
// UTF-8 text helpers shared by every layer. The system counts bytes, sorts by
// bytes and trims Unicode white space; these are the one place that does it.

#include <string>
#include <string_view>

namespace mw::text {

// True for the code points with the Unicode White_Space property.
bool is_unicode_space(char32_t c);

// Removes leading and trailing Unicode white space. Invalid bytes are kept.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);

// Case mapping of every code point (ICU's simple, one-to-one mapping: the
// Unicode version of the full mapping in unicode_case.h); invalid sequences
// pass through unchanged.
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);

// Byte-order comparison of UTF-8 text (equals code point order).
inline bool byte_less(std::string_view a, std::string_view b) { return a.compare(b) < 0; }

// Strict validation: true only for well-formed UTF-8 (no overlongs, no
// surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view s);

// Replaces each maximal invalid subpart with U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

// Decodes one code point at `pos` and advances it; an invalid byte yields
// U+FFFD and advances by one byte.
char32_t decode_one(std::string_view s, size_t& pos);
void append_utf8(std::string& out, char32_t c);

// True when `s` holds a C0 control character (tab and line feed included),
// DEL or a C1 control: text that may not become a serial or a name, since
// it would cut or split an issue title, a file name or a log line.
bool has_control_chars(std::string_view s);
// Whether the code point is one of those controls.
bool is_control_char(char32_t c);
// The bidirectional formatting characters (U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069): invisible, they reorder the text around them, so a value
// holding one can pass itself off as another on screen or in a log line.
bool is_bidi_format_char(char32_t c);
// True when `s` holds a control character or a bidirectional formatting
// character: text that may not become a key.
bool has_control_or_format_chars(std::string_view s);

// Only A to Z change; every other byte is kept (names compared the way the
// catalogue's "ignoring letter case" rules compare them).
std::string to_lower_ascii(std::string_view s);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

bool starts_with_ci(std::string_view haystack, std::string_view prefix);

}  // namespace mw::text
