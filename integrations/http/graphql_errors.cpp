#include "integrations/http/graphql_errors.h"

#include "platform/json_read.h"

namespace mw::http {

std::optional<GraphqlErrors> graphql_errors(const nlohmann::json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto errors = answer.find("errors");
  if (errors == answer.end() || errors->is_null()) return std::nullopt;
  if (!errors->is_array()) return GraphqlErrors{.messages = "`errors` is not an array"};
  if (errors->empty()) return std::nullopt;
  GraphqlErrors read;
  for (const nlohmann::json& error : *errors) {
    const nlohmann::json* message = platform::member_at(error, {"message"});
    const bool has_text = message && message->is_string();
    if (!read.messages.empty()) read.messages += "; ";
    read.messages += has_text ? message->get<std::string>() : "(no message)";
    if (!read.throttled && platform::text_or_empty(error, {"extensions", "code"}) == "THROTTLED") {
      read.throttled = has_text ? message->get<std::string>() : std::string("Throttled");
    }
  }
  return read;
}

}  // namespace mw::http
