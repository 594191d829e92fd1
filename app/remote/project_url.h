#pragma once
// The GitHub project the settings dialog names, turned into the project's
// node id. The dialog's save handler calls it; it blocks its thread for one
// gh run and touches nothing else.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

namespace mw {

inline constexpr std::string_view kGhDownloadPage = "https://cli.github.com";
inline constexpr std::string_view kOrgProjectPrefix = "https://github.com/orgs/";
inline constexpr std::string_view kUserProjectPrefix = "https://github.com/users/";

// Who owns a project board and which of its boards it is.
struct ProjectAddress {
  std::string owner_kind;  // "organization" or "user": GraphQL's field name
  std::string login;
  std::uint32_t number = 0;

  bool operator==(const ProjectAddress&) const = default;
};

// The trimmed text itself when it starts with "PVT_" (already a node id),
// else the address of an organisation or user board on github.com; the
// message texts say what is wrong. Asks nothing of GitHub.
std::expected<std::variant<std::string, ProjectAddress>, std::string> read_project_text(std::string_view text);

// The node id of the project the text names: a "PVT_" id as typed, or the
// board's id asked of GitHub through `gh api graphql`, or a message.
std::expected<std::string, std::string> parse_project_url(std::string_view text);

}  // namespace mw
