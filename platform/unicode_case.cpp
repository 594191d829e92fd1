#include "platform/unicode_case.h"

#include <unicode/ucasemap.h>

#include <algorithm>
#include <climits>

#include "platform/text.h"

namespace mw::text {
namespace {

// ICU's root locale: the language-neutral full mappings of SpecialCasing
// with the final sigma, of the same Unicode version as the simple mapping of
// text.h. Read-only once made, so every thread shares it.
const UCaseMap* root_case_map() {
  static const UCaseMap* const map = [] {
    UErrorCode error = U_ZERO_ERROR;
    UCaseMap* made = ucasemap_open("", 0, &error);
    return U_SUCCESS(error) ? made : nullptr;
  }();
  return map;
}

using Utf8CaseMapping = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

// Appends `s` mapped by ICU, which copies ill-formed bytes unchanged. Without
// ICU's data the simple mapping stands in.
void append_mapped(std::string& out, std::string_view s, Utf8CaseMapping mapping,
                   std::string (*simple)(std::string_view)) {
  const UCaseMap* map = root_case_map();
  if (!map || s.size() > static_cast<size_t>(INT32_MAX) / 3) {
    out += simple(s);
    return;
  }
  const size_t base = out.size();
  const auto length = static_cast<int32_t>(s.size());
  // Most mappings keep the length; a longer answer says how long it is.
  out.resize(base + s.size());
  UErrorCode error = U_ZERO_ERROR;
  int32_t written = mapping(map, out.data() + base, length, s.data(), length, &error);
  if (error == U_BUFFER_OVERFLOW_ERROR) {
    out.resize(base + static_cast<size_t>(written));
    error = U_ZERO_ERROR;
    written = mapping(map, out.data() + base, written, s.data(), length, &error);
  }
  if (U_FAILURE(error)) {
    out.resize(base);
    out += simple(s);
    return;
  }
  out.resize(base + static_cast<size_t>(written));
}

}  // namespace

void append_lower_full(std::string& out, std::string_view s) {
  // Most texts are ASCII: lower them in place, without a call into ICU.
  if (std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    const size_t base = out.size();
    out.append(s);
    for (size_t i = base; i < out.size(); ++i) {
      if (out[i] >= 'A' && out[i] <= 'Z') out[i] = static_cast<char>(out[i] + 32);
    }
    return;
  }
  append_mapped(out, s, ucasemap_utf8ToLower, to_lower);
}

std::string to_lower_full(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  append_lower_full(out, s);
  return out;
}

std::string to_upper_full(std::string_view s) {
  std::string out;
  append_mapped(out, s, ucasemap_utf8ToUpper, to_upper);
  return out;
}

std::string first_char_upper_full(std::string_view s) {
  if (s.empty()) return {};
  size_t pos = 0;
  decode_one(s, pos);
  return to_upper_full(s.substr(0, pos));
}

}  // namespace mw::text
