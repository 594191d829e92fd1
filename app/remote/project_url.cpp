/*
 * Turns typed text into a project node id in two stages. `read_project_text` works on the text
 * alone and sorts it into a ready node id or a board address, with `read_board` checking the
 * address piece by piece. `parse_project_url` hands a ready id straight back and runs gh only for
 * an address, then takes the id out of the JSON answer. No state is kept between calls, and
 * failures come back as message strings.
 */
#include "app/remote/project_url.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

#include "integrations/github/gh_runner.h"
#include "platform/ids.h"
#include "platform/json_read.h"
#include "platform/text.h"

namespace mw {
namespace {

using nlohmann::json;

// At most three parts; the last keeps any further "/".
std::vector<std::string_view> split_three(std::string_view rest) {
  std::vector<std::string_view> parts;
  // Two cuts at most: "MyOrg/projects/16/views/2" gives "MyOrg", "projects" and "16/views/2", and
  // the last part then fails as a number.
  while (parts.size() < 2) {
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) break;
    parts.push_back(rest.substr(0, slash));
    rest.remove_prefix(slash + 1);
  }
  parts.push_back(rest);
  return parts;
}

// A decimal u32 with an optional leading "+".
std::optional<std::uint32_t> read_number(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint32_t value = 0;
  // `from_chars` takes no sign for an unsigned value, so "-1" fails, as do an empty text and
  // 4294967296, one past the largest u32. The end check refuses leftovers such as "16a".
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A GitHub login is one path component of letters, digits, "-" and "_";
// anything else cannot name a board and never reaches gh.
bool is_login(std::string_view login) {
  return !login.empty() && login.size() <= 100 && std::ranges::all_of(login, [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

std::expected<ProjectAddress, std::string> read_board(std::string_view rest, std::string_view kind, size_t min_parts,
                                                      std::string_view format_error) {
  const std::vector<std::string_view> parts = split_three(rest);
  // The size tests stand first because `parts[1]` must exist. With `min_parts` 2, "MyOrg/projects"
  // passes here and is reported below as the invalid number ''; with 3 it is a format error.
  if (parts.size() < min_parts || parts.size() < 2 || parts[1] != "projects" || !is_login(parts[0])) {
    return std::unexpected(std::string(format_error));
  }
  const std::string_view number_text = parts.size() > 2 ? parts[2] : std::string_view();
  const std::optional<std::uint32_t> number = read_number(number_text);
  if (!number) return std::unexpected(fmt::format("Invalid project number: '{}'", number_text));
  return ProjectAddress{std::string(kind), std::string(parts[0]), *number};
}

}  // namespace

std::expected<std::variant<std::string, ProjectAddress>, std::string> read_project_text(std::string_view text) {
  text = text::trim(text);
  while (text.ends_with('/')) text.remove_suffix(1);
  if (text.starts_with(kOrgProjectPrefix)) {
    return read_board(text.substr(kOrgProjectPrefix.size()), "organization", 2, "Invalid org project URL format");
  }
  if (text.starts_with(kUserProjectPrefix)) {
    return read_board(text.substr(kUserProjectPrefix.size()), "user", 3, "Invalid user project URL format");
  }
  // A "PVT_" text that is no usable id falls through to the general message.
  if (text.starts_with("PVT_") && ids::is_usable_id(text)) return std::string(text);
  return std::unexpected(fmt::format("Enter a GitHub project URL like {}MyOrg/projects/16", kOrgProjectPrefix));
}

std::expected<std::string, std::string> parse_project_url(std::string_view text) {
  auto read = read_project_text(text);
  if (!read) return std::unexpected(std::move(read.error()));
  // A ready id returns before gh is looked for, so it works without gh installed.
  if (auto* node_id = std::get_if<std::string>(&*read)) return std::move(*node_id);
  const ProjectAddress& board = std::get<ProjectAddress>(*read);

  const std::optional<std::string> gh = github::find_gh_binary();
  if (!gh) return std::unexpected(fmt::format("gh CLI not found. Install from {}", kGhDownloadPage));
  // The login travels as a GraphQL variable; only our own number rendering
  // goes into the query text.
  const std::string query =
      fmt::format("query($login: String!) {{ {}(login: $login) {{ projectV2(number: {}) {{ id }} }} }}",
                  board.owner_kind, board.number);
  auto run = github::run_gh(
      *gh, {"api", "graphql", "-f", fmt::format("query={}", query), "-f", fmt::format("login={}", board.login)},
      remote::CallKind::Read);
  // An error here means gh gave no run at all; a run that ended in failure is told apart by the
  // next check.
  if (!run) return std::unexpected(fmt::format("Failed to run gh CLI: {}", run.error()));
  if (!run->success())
    return std::unexpected(fmt::format("gh CLI error: {}", github::gh_message_excerpt(run->stderr_text)));

  auto answer = platform::parse_json(github::lossy(run->stdout_text));
  if (!answer) return std::unexpected(fmt::format("Failed to parse gh response: {}", answer.error()));
  // The answer nests under the field name the query used, for example
  // "/data/organization/projectV2/id".
  const json::json_pointer id_at("/data/" + board.owner_kind + "/projectV2/id");
  // `contains` must come first, since `at` throws on a path that is not there, as when GraphQL
  // answers null for the owner or the project.
  if (!answer->contains(id_at) || !answer->at(id_at).is_string() ||
      !ids::is_usable_id(answer->at(id_at).get_ref<const std::string&>())) {
    return std::unexpected(std::string("Project not found. Check the URL and your gh CLI permissions."));
  }
  return answer->at(id_at).get<std::string>();
}

}  // namespace mw
