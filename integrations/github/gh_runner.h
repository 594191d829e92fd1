#pragma once
// The one road to the gh tool: finding the executable and running it with an
// argument list (no shell, the request on standard input or none, both
// outputs captured, a deadline by the kind of call). Every GitHub client
// builds on these.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "integrations/http/deadlines.h"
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

// Runs gh to its end, or to the deadline of its kind of call (found from the
// arguments unless given: an issue create, edit, comment or close, an api
// call with a method other than GET and a GraphQL mutation write; the rest
// read). The error is "gh exec failed: {}" with the system's reason when the
// child cannot be started, and "gh did not answer within {}: {}" with the
// deadline and the call's leading words (never a field's or a body's value)
// when it was ended at its deadline, or "gh answered more than 32 MiB: {}"
// when it was ended at the output cap; that line is also logged.
std::expected<platform::ProcessResult, std::string> run_gh(const std::string& gh_path, std::vector<std::string> args,
                                                           std::optional<remote::CallKind> kind = std::nullopt);
// run_gh with `input` on gh's standard input, for a request read with
// "--input -" or "--body-file -". A person's text (names, prescription
// values, notes) travels only this way: a command line is every account's to
// read, and a file could outlive a run that is killed.
std::expected<platform::ProcessResult, std::string> run_gh_with_input(
    const std::string& gh_path, std::vector<std::string> args, std::string input,
    std::optional<remote::CallKind> kind = std::nullopt);

// True for the error of a call ended at its deadline or its output cap: it
// may have reached GitHub all the same.
bool is_deadline_error(std::string_view error_text);

// The kind of call gh makes with these arguments (see run_gh).
remote::CallKind gh_call_kind(const std::vector<std::string>& args);
// What a call is, for a log line: its arguments up to the first flag (at
// most three), then "…" when more follow.
std::string gh_call_words(const std::vector<std::string>& args);

// The output of a run as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string lossy(std::string_view bytes);

inline constexpr std::size_t kGhMessageMaxBytes = 300;
// What a message shown to the user carries of gh's error output, which may
// be up to the capture cap: its first non-blank line, trimmed, cut to
// kGhMessageMaxBytes on a character boundary ("…" marks the cut), control
// and format characters escaped.
std::string gh_message_excerpt(std::string_view stderr_bytes);

}  // namespace mw::github
