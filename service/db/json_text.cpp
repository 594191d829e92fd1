#include "service/db/json_text.h"

#include <nlohmann/json.hpp>

namespace mw {

std::string note_match_list(std::span<const Note> notes) {
  auto list = nlohmann::json::array();
  for (const Note& note : notes) {
    // Object keys are kept in byte order, which is the wanted "a", "c".
    list.push_back({{"a", note.author.value_or("")}, {"c", note.content}});
  }
  return list.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace mw
