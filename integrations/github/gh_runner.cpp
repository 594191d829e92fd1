#include "integrations/github/gh_runner.h"

#include <fmt/format.h>

#include <system_error>

#include "platform/text.h"

namespace mw::github {

std::optional<std::string> find_gh_binary() { return find_gh_binary(std::filesystem::path(kGhFallbackPath)); }

std::optional<std::string> find_gh_binary(const std::filesystem::path& fallback) {
  if (platform::run_process({.program = "gh", .args = {"--version"}})) return std::string("gh");
  std::error_code ec;
  if (std::filesystem::exists(fallback, ec)) return fallback.string();
  return std::nullopt;
}

std::expected<std::string, std::string> require_gh_binary() {
  auto gh = find_gh_binary();
  if (!gh) return std::unexpected(std::string(kGhNotFound));
  return std::move(*gh);
}

std::expected<platform::ProcessResult, std::string> run_gh(const std::string& gh_path, std::vector<std::string> args) {
  auto result = platform::run_process({.program = gh_path, .args = std::move(args)});
  if (!result) return std::unexpected(fmt::format("gh exec failed: {}", result.error()));
  return result;
}

std::string lossy(std::string_view bytes) { return text::to_utf8_lossy(bytes); }

}  // namespace mw::github
