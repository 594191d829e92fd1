#pragma once
// The settings file "config.toml" in the "Merrowin" folder of the roaming
// application-data folder. Kept free of Qt: start-up, the settings handlers
// and the bridge share it, and tests read it without an application.

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace mw {

// The program's settings: which store and project to talk to, and the
// references under which the tokens sit in the credential store (never the
// tokens themselves). A plain value; load and save run on whichever thread
// calls them, with no lock (the save that completes last wins).
// The settings file is a few hundred bytes; one past this is not read.
inline constexpr std::size_t kConfigFileMaxBytes = 1024 * 1024;

struct AppConfig {
  std::string shopify_store_slug;
  std::string shopify_secret_ref;
  std::string github_project_node_id;
  std::optional<std::string> github_project_url;
  std::optional<std::string> discord_bot_secret_ref;
  std::optional<std::string> discord_guild_id;

  // The configuration from config_path(); absent on any failure (no folder,
  // no file, unreadable or no regular file or larger than kConfigFileMaxBytes, not UTF-8, bad TOML, a missing required
  // key, a value that is not a string). Logs nothing.
  static std::optional<AppConfig> load();

  // Writes the whole record through a temporary file renamed over the old
  // one. A file there that does not read is copied to "config.toml.bad"
  // first, and nothing is written when that copy fails. Fails with "cannot
  // determine config directory", "failed to create config dir: …", "failed
  // to serialize config: …", "failed to keep the unreadable config as …: …"
  // or "failed to write config: …"; logs nothing.
  std::expected<void, std::string> save() const;

  bool operator==(const AppConfig&) const = default;
};

// The full path of config.toml, whether or not it exists; absent when the
// roaming application-data folder cannot be named.
std::optional<std::filesystem::path> config_path();

// The configuration held by a TOML text, or why it gives none ("not valid
// TOML: …" for a key given twice among others, "`discord_guild_id` is not a
// text", "`shopify_store_slug` is missing"). Unknown keys are ignored.
std::expected<AppConfig, std::string> read_app_config(std::string_view text);
// The same, absent when the text does not give one.
std::optional<AppConfig> parse_app_config(std::string_view text);

// The configuration of the file at `path`: none when there is no file there,
// or why the file there could not be read (the reader's cause, "not valid
// UTF-8", or `read_app_config`'s). What start-up and the bridge say when the
// program starts unconfigured with a file in place.
std::expected<std::optional<AppConfig>, std::string> read_app_config_file(const std::filesystem::path& path);

// The file's text: one `key = "value"` line per field that has a value, in
// field order. Fails when a value is not valid UTF-8 (TOML cannot hold it).
std::expected<std::string, std::string> render_app_config(const AppConfig& config);

}  // namespace mw
