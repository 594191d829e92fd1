/*
 * Builds the diagnostic text of values from small pieces: a text is cut if long, quoted and
 * escaped, then placed in a variant, an optional or a record. The functions share no state, and
 * escaping is done in one loop that takes the control character style as a function.
 */
#include "platform/debug_form.h"

#include <fmt/format.h>

#include <system_error>

namespace mw {

std::string errno_text(int error_number) { return std::system_category().message(error_number); }

std::string peer_text_excerpt(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  // The mark counts toward the bound, so a text cut once is kept as it is
  // when it passes through here again.
  const std::string mark = fmt::format("… ({} bytes)", text.size());
  // With 5000 bytes and a limit of 4096 the mark takes 16 bytes, "…" being 3 of them, so the cut
  // starts at 4080. It then moves back while it points at a UTF-8 continuation byte, so no
  // character is split.
  std::size_t cut = max_bytes > mark.size() ? max_bytes - mark.size() : 0;
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return std::string(text.substr(0, cut)) + mark;
}

std::string backslash_quoted(std::string_view text, ControlEscape control) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (const char ch : text) {
    // Plain char may be signed; without the cast the bytes of a non-ASCII character could be
    // negative and be escaped as control characters.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (c < 0x20 || c == 0x7F) {
      out += control(c);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

namespace {

std::string debug_control(unsigned char c) {
  switch (c) {
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    case '\0':
      return "\\0";
    default:
      return fmt::format("\\u{{{:x}}}", c);
  }
}

}  // namespace

std::string debug_quoted(std::string_view text) { return backslash_quoted(text, debug_control); }

std::string debug_variant(std::string_view variant) { return std::string(variant); }

std::string debug_variant(std::string_view variant, std::string_view text) {
  // Cut before quoting, so the limit applies to the raw text and escapes can make the result
  // longer.
  return fmt::format("{}({})", variant, debug_quoted(peer_text_excerpt(text)));
}

std::string debug_optional(const std::optional<std::string>& value) {
  return value ? fmt::format("Some({})", debug_quoted(*value)) : std::string("None");
}

std::string debug_record(std::string_view type,
                         std::initializer_list<std::pair<std::string_view, std::string>> fields) {
  std::string out(type);
  out += " {";
  bool first = true;
  for (const auto& [name, value] : fields) {
    out += first ? " " : ", ";
    first = false;
    out += name;
    out += ": ";
    out += value;
  }
  // Without fields the result is `Type {}`, with no inner space.
  out += first ? "}" : " }";
  return out;
}

}  // namespace mw
