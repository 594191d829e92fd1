/*
 * Converts bytes to base64 text and back, three bytes to four characters at a time, through a
 * 24-bit number. Encoding cannot be refused, while decoding checks the characters, then the
 * length, then the padding of each group, and returns an error at the first mismatch. Both
 * directions derive from kAlphabet, so they cannot drift apart.
 */
#include "integrations/github/base64.h"

#include <fmt/format.h>

#include <array>

namespace mw::github {
namespace {

constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Inverts kAlphabet: 'A' gives 0, '/' gives 63, and bytes outside it, '=' included, give -1.
constexpr std::array<int8_t, 256> make_table() {
  std::array<int8_t, 256> table{};
  table.fill(-1);
  for (size_t i = 0; i < kAlphabet.size(); ++i)
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
  return table;
}
constexpr auto kTable = make_table();

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  // Rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
  out.reserve((bytes.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    // "Man" becomes 0x4D616E, which splits into 19, 22, 5, 46 and so "TWFu". The unsigned casts
    // keep bytes above 127 from sign-extending into their neighbours.
    const uint32_t n = static_cast<unsigned char>(bytes[i]) << 16 | static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    for (int shift : {18, 12, 6, 0}) out.push_back(kAlphabet[(n >> shift) & 63]);
  }
  const size_t rest = bytes.size() - i;
  if (rest > 0) {
    // The missing low bytes count as zero: "M" alone gives "TQ==".
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out.push_back(kAlphabet[(n >> 18) & 63]);
    out.push_back(kAlphabet[(n >> 12) & 63]);
    out.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
    out.push_back('=');
  }
  return out;
}

std::expected<std::string, std::string> base64_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // '=' passes here because its position is judged per group below.
    if (kTable[c] < 0 && c != '=') return std::unexpected(fmt::format("invalid byte {} at offset {}", c, i));
  }
  // Ensures each group below has four characters. Empty text passes and decodes to an empty
  // string.
  if (text.size() % 4 != 0) return std::unexpected(fmt::format("invalid length {}", text.size()));
  for (size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    const std::string_view quad = text.substr(i, 4);
    const size_t pad = quad.ends_with("==") ? 2 : quad.ends_with('=') ? 1 : 0;
    const size_t misplaced = quad.substr(0, 4 - pad).find('=');
    if (misplaced != std::string_view::npos || (pad > 0 && !last)) {
      // "A=B=" reports offset 1, the stray '='; "TQ==TWFu" reports offset 2, where padding begins
      // before the last group.
      const size_t at = misplaced != std::string_view::npos ? i + misplaced : i + 4 - pad;
      return std::unexpected(fmt::format("invalid padding at offset {}", at));
    }
    uint32_t n = 0;
    for (size_t k = 0; k < 4; ++k)
      n = n << 6 | (k < 4 - pad ? static_cast<uint32_t>(kTable[static_cast<unsigned char>(quad[k])]) : 0);
    out.push_back(static_cast<char>(n >> 16));
    if (pad < 2) out.push_back(static_cast<char>(n >> 8 & 0xFF));
    if (pad < 1) out.push_back(static_cast<char>(n & 0xFF));
  }
  return out;
}

}  // namespace mw::github
