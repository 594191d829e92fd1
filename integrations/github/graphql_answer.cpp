#include "integrations/github/graphql_answer.h"

#include <fmt/format.h>

#include "platform/debug_form.h"

namespace mw::github {

std::optional<std::string> graphql_errors(const nlohmann::json& answer) {
  if (!answer.is_object()) return std::nullopt;
  const auto errors = answer.find("errors");
  if (errors == answer.end() || errors->is_null()) return std::nullopt;
  if (!errors->is_array()) return std::string("GraphQL errors: `errors` is not an array");
  if (errors->empty()) return std::nullopt;
  std::string messages;
  for (const nlohmann::json& error : *errors) {
    const auto message = error.is_object() ? error.find("message") : error.end();
    if (!messages.empty()) messages += "; ";
    messages += message != error.end() && message->is_string() ? message->get<std::string>() : "(no message)";
  }
  return "GraphQL errors: " + peer_text_excerpt(messages);
}

std::expected<nlohmann::json, std::string> read_graphql_answer(std::string_view text, const http::JsonBounds& bounds) {
  auto answer = http::parse_json(text, bounds);
  if (!answer) return std::unexpected(fmt::format("JSON parse error: {}", answer.error()));
  if (auto errors = graphql_errors(*answer)) return std::unexpected(std::move(*errors));
  return std::move(*answer);
}

}  // namespace mw::github
