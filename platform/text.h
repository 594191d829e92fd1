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
// The Unicode format characters (general category Cf: the bidirectional
// marks, embeddings, overrides and isolates, U+061C, the zero-width space,
// U+FEFF, the soft hyphen) and the line and paragraph separators (U+2028,
// U+2029). Invisible, or breaking a line where none is seen, they let a value
// pass itself off as another on screen or in a log line. The zero-width
// joiner and non-joiner (U+200D, U+200C) are not among them: emoji and the
// spelling of some scripts are built with them, so names hold them.
bool is_format_char(char32_t c);
// True when `s` holds a control or format character: text that may not
// become a key. Spaces stay: keys are names, "Zelda Quartermain" among them.
bool has_control_or_format_chars(std::string_view s);
// Whether the code point may not be part of an id: a control, any format
// character (general category Cf, the joiners included) or any separator
// (Zs, Zl, Zp) but U+0020. A no-break, en or ideographic space or a joiner
// looks like nothing or like a plain space, so an id holding one passes for
// another on screen, in a log line and in what is sent back to the peer.
bool is_non_id_char(char32_t c);
// True when `s` holds such a character: text that may not become an id read
// from a peer.
bool has_non_id_chars(std::string_view s);

// Only A to Z change; every other byte is kept (names compared the way the
// catalogue's "ignoring letter case" rules compare them).
std::string to_lower_ascii(std::string_view s);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);

bool starts_with_ci(std::string_view haystack, std::string_view prefix);

}  // namespace mw::text
