#pragma once
// The one reader of a GraphQL answer's "errors", for GitHub's answers and the
// store's alike. An answer that carries errors is a failure whatever else it
// holds: a mutation refused that way changed nothing, and data beside errors
// may be cut anywhere.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mw::http {

struct GraphqlErrors {
  // Each error's "message", none for one without a text.
  std::vector<std::optional<std::string>> messages;
  // The message of the first error whose "extensions"."code" is "THROTTLED"
  // ("Throttled" when it has none): the peer asks to be called later.
  std::optional<std::string> throttled;
  // "errors" of another type than an array: no errors the reader can name.
  bool not_an_array = false;

  // The messages joined by "; ", `missing` standing for one without a text
  // (left out when `missing` is empty); "`errors` is not an array" for an
  // "errors" of another type.
  std::string joined(std::string_view missing = {}) const;
};

// None when the answer carries no errors: no "errors" member, null, or an
// empty array (or an answer that is no object, which its reader refuses).
std::optional<GraphqlErrors> graphql_errors(const nlohmann::json& answer);

}  // namespace mw::http
