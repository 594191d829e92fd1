#pragma once
// What the GitHub clients' errors have in common: the three kinds of failure
// read from gh and their diagnostic form.

#include <string>
#include <string_view>

namespace mw::github {

enum class GhErrorKind { Unauthorized, NotFound, Transport };

// `Unauthorized`, `NotFound` or `Transport("...")` with the text quoted and escaped.
std::string debug_gh_error(GhErrorKind kind, std::string_view transport_text);

}  // namespace mw::github
