/*
 * Finds gh and runs it as a child process, turning a failed start or a forced end into error text
 * and handing back other results, whatever their exit status, for the caller to judge. Both run
 * functions meet in one helper, which takes the deadline from the call's kind and the log words
 * from its arguments. The remaining functions work on text alone: they recognize a forced end by
 * its message and make gh's output fit to show.
 */
#include "integrations/github/gh_runner.h"

#include <fmt/format.h>

#include <system_error>

#include "platform/log.h"
#include "platform/text.h"

namespace mw::github {

std::optional<std::string> find_gh_binary() { return find_gh_binary(std::filesystem::path(kGhFallbackPath)); }

std::optional<std::string> find_gh_binary(const std::filesystem::path& fallback) {
  if (platform::run_process(
          {.program = "gh", .args = {"--version"}, .timeout = remote::deadline_for(remote::CallKind::Read)}))
    return std::string("gh");
  std::error_code ec;
  // The error_code overload makes a failed lookup count as absent instead of throwing.
  if (std::filesystem::exists(fallback, ec)) return fallback.string();
  return std::nullopt;
}

std::expected<std::string, std::string> require_gh_binary() {
  auto gh = find_gh_binary();
  if (!gh) return std::unexpected(std::string(kGhNotFound));
  return std::move(*gh);
}

namespace {
// is_deadline_error searches for these same texts, so the messages built in `run` must keep them
// whole.
constexpr std::string_view kDeadlinePassed = "gh did not answer within ";
constexpr std::string_view kCapPassed = "gh answered more than 32 MiB: ";
}  // namespace

// A call ended at the output cap was ended while GitHub may have taken it,
// as at a deadline.
bool is_deadline_error(std::string_view error_text) {
  return error_text.contains(kDeadlinePassed) || error_text.contains(kCapPassed);
}

remote::CallKind gh_call_kind(const std::vector<std::string>& args) {
  if (args.size() >= 2 && args[0] == "issue") {
    for (std::string_view verb : {"create", "edit", "comment", "close", "reopen", "delete"})
      if (args[1] == verb) return remote::CallKind::Write;
    return remote::CallKind::Read;
  }
  if (args.empty() || args[0] != "api") return remote::CallKind::Read;
  // Only the arguments are seen here: a mutation sent on standard input counts as a read unless
  // the caller passes the kind.
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if ((a == "--method" || a == "-X") && i + 1 < args.size() && text::to_lower(args[i + 1]) != "get")
      return remote::CallKind::Write;
    // The 6 skips `query=`; trimming lets `query= mutation {...}` count as a write too.
    if ((a == "-f" || a == "--raw-field" || a == "-F" || a == "--field") && i + 1 < args.size() &&
        args[i + 1].starts_with("query=") &&
        text::trim(std::string_view(args[i + 1]).substr(6)).starts_with("mutation"))
      return remote::CallKind::Write;
  }
  return remote::CallKind::Read;
}

std::string gh_call_words(const std::vector<std::string>& args) {
  std::string words;
  std::size_t taken = 0;
  // {"issue", "edit", "12", "--title", "x"} gives "issue edit 12 …", and a leading flag gives "…"
  // alone.
  for (; taken < args.size() && taken < 3 && !args[taken].starts_with("-"); ++taken) {
    if (!words.empty()) words += ' ';
    words += args[taken];
  }
  if (taken < args.size()) words += words.empty() ? "…" : " …";
  return words;
}

namespace {

std::expected<platform::ProcessResult, std::string> run(const std::string& gh_path, std::vector<std::string> args,
                                                        std::optional<std::string> input,
                                                        std::optional<remote::CallKind> kind) {
  // The deadline and the words must be taken before `args` is moved into the process request.
  const auto deadline = remote::deadline_for(kind.value_or(gh_call_kind(args)));
  std::string words = gh_call_words(args);
  auto result = platform::run_process(
      {.program = gh_path, .args = std::move(args), .stdin_data = std::move(input), .timeout = deadline});
  if (!result) return std::unexpected(fmt::format("gh exec failed: {}", result.error()));
  // The cap is told apart from the deadline only inside this branch, so a capped run must arrive
  // with `timed_out` set as well.
  if (result->timed_out) {
    std::string ended = result->output_capped
                            ? fmt::format("{}{}", kCapPassed, words)
                            : fmt::format("{}{}: {}", kDeadlinePassed, remote::deadline_text(deadline), words);
    log_line(ended);
    return std::unexpected(std::move(ended));
  }
  return result;
}

}  // namespace

std::expected<platform::ProcessResult, std::string> run_gh(const std::string& gh_path, std::vector<std::string> args,
                                                           std::optional<remote::CallKind> kind) {
  return run(gh_path, std::move(args), std::nullopt, kind);
}

std::expected<platform::ProcessResult, std::string> run_gh_with_input(const std::string& gh_path,
                                                                      std::vector<std::string> args, std::string input,
                                                                      std::optional<remote::CallKind> kind) {
  return run(gh_path, std::move(args), std::move(input), kind);
}

std::string lossy(std::string_view bytes) { return text::to_utf8_lossy(bytes); }

std::string gh_message_excerpt(std::string_view stderr_bytes) {
  // Only the head is looked at: the excerpt never needs more.
  const std::string head = lossy(stderr_bytes.substr(0, 16 * kGhMessageMaxBytes));
  std::string_view rest = head;
  std::string_view line;
  while (!rest.empty() && line.empty()) {
    const std::size_t end = rest.find('\n');
    line = text::trim(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  if (line.size() <= kGhMessageMaxBytes) return log_escaped(line);
  // A character whose two bytes sit at 299 and 300 moves the cut from 300 to 299 and is dropped
  // whole. Escaping comes after the cut, so no escape is split and the result may pass the limit.
  std::size_t cut = kGhMessageMaxBytes;
  while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
  return log_escaped(line.substr(0, cut)) + "…";
}

}  // namespace mw::github
