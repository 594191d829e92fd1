#pragma once
// Identifiers from stored or remote data (product ids, Discord user ids) that
// become part of a gh api endpoint, a URL or a file name: each is
// exactly one name component, percent-encoded where it meets a path
// (http::percent_encode).

#include <expected>
#include <string>
#include <string_view>

namespace mw::github {

// The key itself when it can stand as one name component; an error text when
// it is empty, "." or "..", or holds "/", "\" or ":".
std::expected<std::string_view, std::string> checked_key(std::string_view key);

}  // namespace mw::github
