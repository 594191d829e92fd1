/*
 * Reads gh's output in two steps, parsing and then looking for "errors", and gives the JSON only
 * when both pass; data beside errors is dropped.
 */
#include "integrations/github/graphql_answer.h"

#include <fmt/format.h>

#include "integrations/http/graphql_errors.h"
#include "platform/debug_form.h"

namespace mw::github {

std::optional<std::string> graphql_errors(const nlohmann::json& answer) {
  auto errors = http::graphql_errors(answer);
  if (!errors) return std::nullopt;
  // The joined messages are the peer's text, so an excerpt goes into the error.
  return "GraphQL errors: " + peer_text_excerpt(errors->joined("(no message)"));
}

std::expected<nlohmann::json, std::string> read_graphql_answer(std::string_view text, const http::JsonBounds& bounds) {
  auto answer = http::parse_json(text, bounds);
  if (!answer) return std::unexpected(fmt::format("JSON parse error: {}", answer.error()));
  if (auto errors = graphql_errors(*answer)) return std::unexpected(std::move(*errors));
  return std::move(*answer);
}

}  // namespace mw::github
