#pragma once
// The one road to the gh tool: finding the executable and running it with an
// argument list (no shell, empty standard input, both outputs captured, no
// time limit). Every GitHub client builds on these.

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

namespace mw::github {

// The program's repository; every issue, project write and branch file lives here.
inline constexpr std::string_view kRepoOwner = "Harbrook";
inline constexpr std::string_view kRepoName = "lumet-dispatch";

// Where a distribution installs gh when PATH does not lead to it.
inline constexpr std::string_view kGhFallbackPath = "/usr/bin/gh";
inline constexpr std::string_view kGhNotFound = "gh CLI binary not found in PATH or /usr/bin/gh";

// "gh" when `gh --version` can be started from PATH (whatever its exit
// status), else `fallback` when that file exists, else nothing. Probed at
// every call; nothing is cached.
std::optional<std::string> find_gh_binary();
std::optional<std::string> find_gh_binary(const std::filesystem::path& fallback);
// `find_gh_binary`, or the not-found text as the error: what the clients'
// `create` hand on.
std::expected<std::string, std::string> require_gh_binary();

// Runs gh to its end. The error is "gh exec failed: {}" with the system's
// reason when the child cannot be started.
std::expected<platform::ProcessResult, std::string> run_gh(const std::string& gh_path, std::vector<std::string> args);

// The output of a run as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string lossy(std::string_view bytes);

}  // namespace mw::github
