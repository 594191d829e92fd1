/*
 * Decodes, checks and rewrites UTF-8 text on top of one decoder, sequence_length, whose sign tells
 * a valid sequence from an ill-formed one and whose size tells how far to move. Case mapping,
 * trimming and validation call it directly, while the has_ functions walk the text through
 * decode_one and test each code point. Classes of characters and case mappings beyond ASCII come
 * from ICU. The ASCII-only helpers near the end work on bytes and never decode.
 */
#include "platform/text.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace mw::text {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Length of the valid sequence starting at `pos`, or the length of its maximal
// invalid subpart negated (at least -1). Follows Unicode's well-formed table.
int sequence_length(std::string_view s, size_t pos, char32_t& out) {
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c0 = b(pos);
  if (c0 < 0x80) {
    out = c0;
    return 1;
  }
  int need;
  // The range allowed for the second byte, narrowed below for four lead bytes: E0 and F0 raise the
  // lower bound to rule out overlong forms, ED lowers the upper one to rule out surrogates, and F4
  // lowers it to stop at U+10FFFF. Later bytes use the full 80 to BF.
  unsigned char lo = 0x80, hi = 0xBF;
  char32_t cp;
  if (c0 >= 0xC2 && c0 <= 0xDF) {
    need = 1;
    cp = c0 & 0x1F;
  } else if (c0 >= 0xE0 && c0 <= 0xEF) {
    need = 2;
    cp = c0 & 0x0F;
    if (c0 == 0xE0) lo = 0xA0;
    if (c0 == 0xED) hi = 0x9F;
  } else if (c0 >= 0xF0 && c0 <= 0xF4) {
    need = 3;
    cp = c0 & 0x07;
    if (c0 == 0xF0) lo = 0x90;
    if (c0 == 0xF4) hi = 0x8F;
  } else {
    // 80 to C1 and F5 to FF can start no well-formed sequence, so the byte is invalid by itself.
    return -1;
  }
  for (int i = 1; i <= need; ++i) {
    // `i` is the number of bytes accepted so far. E2 82 41 fails at i = 2 and gives -2, so the
    // caller resumes at 41 and the letter A is not lost.
    if (pos + i >= s.size()) return -i;
    const unsigned char ci = b(pos + i);
    const unsigned char l = i == 1 ? lo : 0x80;
    const unsigned char h = i == 1 ? hi : 0xBF;
    if (ci < l || ci > h) return -i;
    // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (ci & 0x3F);
  }
  out = cp;
  return need + 1;
}

// The result may differ in length from the input, since a mapped code point can need more or fewer
// bytes: U+023A takes two, its lower case U+2C65 three.
template <class Map>
std::string map_case(std::string_view s, Map map) {
  std::string out;
  out.reserve(s.size());
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp;
    const int n = sequence_length(s, pos, cp);
    if (n < 0) {
      out.append(s.substr(pos, static_cast<size_t>(-n)));
      pos += static_cast<size_t>(-n);
      continue;
    }
    append_utf8(out, map(cp));
    pos += static_cast<size_t>(n);
  }
  return out;
}

}  // namespace

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+2000 to U+200A are spaces of various widths; the zero-width space U+200B just after them
      // is not White_Space.
      return c >= 0x2000 && c <= 0x200A;
  }
}

// `pos` must be below s.size(), as the lead byte is read unchecked. It moves by at least one byte
// even on invalid input, so loops over it end.
char32_t decode_one(std::string_view s, size_t& pos) {
  char32_t cp;
  const int n = sequence_length(s, pos, cp);
  if (n < 0) {
    pos += static_cast<size_t>(-n);
    return kReplacement;
  }
  pos += static_cast<size_t>(n);
  return cp;
}

// `c` is encoded without a check, so it must be a valid code point; a surrogate would come out as
// ill-formed UTF-8.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string_view trim_start(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp;
    const int n = sequence_length(s, pos, cp);
    if (n < 0 || !is_unicode_space(cp)) break;
    pos += static_cast<size_t>(n);
  }
  return s.substr(pos);
}

std::string_view trim_end(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    // Steps back over continuation bytes, at most three, to find where the last character starts.
    size_t start = end - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    char32_t cp;
    const int n = sequence_length(s, start, cp);
    // The sequence must end exactly at `end`. In "x", 20, 80 the step back lands on the space, but
    // its length of 1 stops short of the stray 80, so nothing is trimmed.
    if (n < 0 || start + static_cast<size_t>(n) != end || !is_unicode_space(cp)) break;
    end = start;
  }
  return s.substr(0, end);
}

std::string_view trim(std::string_view s) { return trim_end(trim_start(s)); }

std::string to_lower(std::string_view s) {
  return map_case(s, [](char32_t c) -> char32_t {
    // ASCII is mapped here to spare a call into ICU for each letter.
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    return static_cast<char32_t>(u_tolower(static_cast<UChar32>(c)));
  });
}

std::string to_upper(std::string_view s) {
  return map_case(s, [](char32_t c) -> char32_t {
    if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
    return static_cast<char32_t>(u_toupper(static_cast<UChar32>(c)));
  });
}

bool is_valid_utf8(std::string_view s) {
  size_t pos = 0;
  while (pos < s.size()) {
    char32_t cp;
    const int n = sequence_length(s, pos, cp);
    if (n < 0) return false;
    pos += static_cast<size_t>(n);
  }
  return true;
}

// Valid sequences are copied as they are. 61 E2 82 62 becomes "a", one U+FFFD and "b", as the two
// bytes of the cut sequence count as one subpart.
std::string to_utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  size_t pos = 0;
  while (pos < bytes.size()) {
    char32_t cp;
    const int n = sequence_length(bytes, pos, cp);
    if (n < 0) {
      append_utf8(out, kReplacement);
      pos += static_cast<size_t>(-n);
    } else {
      out.append(bytes.substr(pos, static_cast<size_t>(n)));
      pos += static_cast<size_t>(n);
    }
  }
  return out;
}

bool is_control_char(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

namespace {
bool is_joiner(char32_t c) { return c == 0x200C || c == 0x200D; }
}  // namespace

bool is_format_char(char32_t c) {
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_FORMAT_CHAR:
      return !is_joiner(c);
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return false;
  }
}

// Ill-formed bytes decode to U+FFFD, which is neither a control nor a format character, so they do
// not make this true; is_valid_utf8 is the test for them.
bool has_control_or_format_chars(std::string_view s) {
  for (size_t pos = 0; pos < s.size();) {
    const char32_t c = decode_one(s, pos);
    if (is_control_char(c) || is_format_char(c)) return true;
  }
  return false;
}

bool is_non_id_char(char32_t c) {
  // Tested first because U+0020 is itself a space separator and would be refused below.
  if (c == U' ') return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
      return true;
    default:
      return is_control_char(c);
  }
}

bool has_non_id_chars(std::string_view s) {
  for (size_t pos = 0; pos < s.size();) {
    if (is_non_id_char(decode_one(s, pos))) return true;
  }
  return false;
}

bool has_control_chars(std::string_view s) {
  for (size_t pos = 0; pos < s.size();) {
    if (is_control_char(decode_one(s, pos))) return true;
  }
  return false;
}

namespace {
// Bytes of multi-byte characters lie outside A to Z, so they pass unchanged, and the locale plays
// no part.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

std::string to_lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

bool equals_ignore_ascii_case(std::string_view a, std::string_view b) {
  // The sizes are compared first, as std::equal is given no end for `b` and would read past a
  // shorter one.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

// Both sides are lowered in full before the bytes are compared, so letters beyond ASCII match too.
// An empty prefix matches any text.
bool starts_with_ci(std::string_view haystack, std::string_view prefix) {
  return to_lower(haystack).starts_with(to_lower(prefix));
}

}  // namespace mw::text
