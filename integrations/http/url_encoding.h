#pragma once
// Turning outside identifiers and texts into single URL components.

#include <string>
#include <string_view>

namespace mw::http {

// Percent-encodes every byte except the unreserved A-Z a-z 0-9 - . _ ~
// (so "a b&c" becomes "a%20b%26c"); the result is one path segment or query
// value.
std::string percent_encode(std::string_view text);

// True for a non-empty run of ASCII digits: the form of the numeric ids that
// Shopify and Discord give, and the only form placed raw into paths and file
// names.
bool is_ascii_digits(std::string_view text);

}  // namespace mw::http
