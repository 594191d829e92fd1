/*
 * Writes log lines to standard error, with control and format characters turned into visible
 * escapes so that one call gives one line. log_line escapes its text, adds the newline and writes
 * the result itself; log_id only shortens an id and escapes nothing.
 */
#include "platform/log.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/text.h"

namespace mw {
namespace {

void append_escape(std::string& out, char32_t c) {
  switch (c) {
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\0':
      out += "\\0";
      return;
    default:
      break;
  }
  if (c < 0x80) {
    fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned>(c));
  } else {
    fmt::format_to(std::back_inserter(out), "\\u{:04x}", static_cast<unsigned>(c));
  }
}

}  // namespace

std::string log_escaped(std::string_view text) {
  // Most lines hold no control character and no non-ASCII byte: copied whole.
  std::size_t plain = 0;
  while (plain < text.size()) {
    const auto b = static_cast<unsigned char>(text[plain]);
    if (b < 0x20 || b >= 0x7F) break;
    ++plain;
  }
  std::string out(text.substr(0, plain));
  if (plain == text.size()) return out;
  out.reserve(text.size() + 16);
  for (std::size_t pos = plain; pos < text.size();) {
    const std::size_t start = pos;
    const char32_t c = text::decode_one(text, pos);
    const std::string_view bytes = text.substr(start, pos - start);
    // U+FFFD whose bytes are not its own encoding stands for input that did not decode, so the raw
    // bytes are shown in hex; a U+FFFD really present in the text is kept.
    if (c == U'\uFFFD' && bytes != "\xEF\xBF\xBD") {
      for (const char b : bytes) fmt::format_to(std::back_inserter(out), "\\x{:02x}", static_cast<unsigned char>(b));
    } else if (text::is_control_char(c) || text::is_format_char(c)) {
      append_escape(out, c);
    } else {
      out += bytes;
    }
  }
  return out;
}

std::string log_id(std::string_view id) {
  constexpr std::size_t kShown = 64;
  if (id.size() <= kShown) return std::string(id);
  // The id is longer than 64 bytes, so id[cut] exists. If a three-byte character starts at 63, cut
  // moves from 64 to 63 and the character is left out whole.
  std::size_t cut = kShown;
  // Never halfway through a character.
  while (cut > 0 && (static_cast<unsigned char>(id[cut]) & 0xC0) == 0x80) --cut;
  return std::string(id.substr(0, cut)) + "…";
}

void log_line(std::string_view text) {
  std::string line = log_escaped(text);
  line.push_back('\n');
  const char* data = line.data();
  size_t left = line.size();
  // write may take only part of the line, so the loop goes on with the rest. An interrupted call
  // is repeated; another error drops what remains.
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
}

// log_line bypasses stdio's buffer, so this affects only output printed through stderr elsewhere.
void flush_log() { std::fflush(stderr); }

}  // namespace mw
