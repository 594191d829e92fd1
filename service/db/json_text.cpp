#include "service/db/json_text.h"

#include <nlohmann/json.hpp>

namespace mw {

std::string escape_json_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

std::string note_match_list(std::span<const Note> notes) {
  auto list = nlohmann::json::array();
  for (const Note& note : notes) {
    // Object keys are kept in byte order, which is the wanted "a", "c".
    list.push_back({{"a", note.author.value_or("")}, {"c", note.content}});
  }
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace mw
