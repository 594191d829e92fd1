/*
 * Turns a GraphQL answer's "errors" into one record, and that record into one line of text. An
 * "errors" of the wrong type still yields a record, so a malformed answer is not taken for a
 * success.
 */
#include "integrations/http/graphql_errors.h"

#include "platform/json_read.h"

namespace mw::http {

std::string GraphqlErrors::joined(std::string_view missing) const {
  if (not_an_array) return "`errors` is not an array";
  std::string out;
  for (const std::optional<std::string>& message : messages) {
    // With messages "a", none, "b", a `missing` of "?" gives "a; ?; b" and an empty one "a; b".
    if (!message && missing.empty()) continue;
    if (!out.empty()) out += "; ";
    out += message ? std::string_view(*message) : missing;
  }
  return out;
}

std::optional<GraphqlErrors> graphql_errors(const nlohmann::json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto errors = answer.find("errors");
  if (errors == answer.end() || errors->is_null()) return std::nullopt;
  if (!errors->is_array()) return GraphqlErrors{.not_an_array = true};
  if (errors->empty()) return std::nullopt;
  GraphqlErrors read;
  for (const nlohmann::json& error : *errors) {
    const nlohmann::json* message = platform::member_at(error, {"message"});
    read.messages.push_back(message && message->is_string() ? std::optional(message->get<std::string>())
                                                            : std::nullopt);
    // The entry just pushed belongs to this same error, so back() is its message; later throttled
    // errors do not replace the first.
    if (!read.throttled && platform::text_or_empty(error, {"extensions", "code"}) == "THROTTLED") {
      read.throttled = read.messages.back().value_or("Throttled");
    }
  }
  return read;
}

}  // namespace mw::http
