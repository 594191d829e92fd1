#pragma once
// GitHub's GraphQL answers as gh prints them. gh exits 0 when GitHub answers
// 200 with "errors" beside (or instead of) "data": a mutation refused that
// way changed nothing, and a read answered that way holds holes. Every
// answer is therefore read here, where "errors" makes it a failure.

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "integrations/http/json_read.h"

namespace mw::github {

// "GraphQL errors: {}" with the messages the one reader of "errors" gives
// (http::graphql_errors), or none when the answer carries none.
std::optional<std::string> graphql_errors(const nlohmann::json& answer);

// The whole answer, or "JSON parse error: {}" with the reader's message, or
// the `graphql_errors` text.
std::expected<nlohmann::json, std::string> read_graphql_answer(std::string_view text,
                                                               const http::JsonBounds& bounds = {});

}  // namespace mw::github
