#pragma once
// Error values as text, in one place for every layer. The display form of a
// layer's own error type is `to_string` beside the type, its diagnostic form
// `debug_form`, built from the helpers here.
//
// The diagnostic form of error values: the variant name alone, or the variant
// name followed by its text as a quoted, backslash-escaped string in
// parentheses (`Transport("timed out")`); a record shows its type name and its
// fields in braces (`ProductRef { product_id: "a", serial_id: None }`).

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace mw {

// The operating system's message for an error number (`errno`).
std::string errno_text(int error_number);

// What an error value or a log line keeps of a peer's text (gh's error
// output, an answer's body), which may run to the capture cap: its head, cut
// on a character boundary, then "… ({} bytes)" with the whole text's length,
// `max_bytes` in all. Text within `max_bytes` is kept whole.
inline constexpr std::size_t kPeerTextMaxBytes = 4096;
std::string peer_text_excerpt(std::string_view text, std::size_t max_bytes = kPeerTextMaxBytes);

// `"text"` with `"` and `\` escaped by a backslash and each control
// character (below U+0020, and DEL) as `control` writes it. The diagnostic
// form here and the settings file's TOML strings share it: they differ only
// in how they write a control character.
using ControlEscape = std::string (*)(unsigned char control);
std::string backslash_quoted(std::string_view text, ControlEscape control);

// `"text"` with `"`, `\`, and control characters escaped (`\n`, `\r`, `\t`,
// `\0`, else `\u{1f}`).
std::string debug_quoted(std::string_view text);

// `Variant` or `Variant("text")`, the text cut as `peer_text_excerpt` cuts it.
std::string debug_variant(std::string_view variant);
std::string debug_variant(std::string_view variant, std::string_view text);

// `Some("text")` or `None`.
std::string debug_optional(const std::optional<std::string>& value);

// `Type { a: <value>, b: <value> }`; values are already in their debug form.
std::string debug_record(std::string_view type, std::initializer_list<std::pair<std::string_view, std::string>> fields);

}  // namespace mw
