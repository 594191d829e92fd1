#include "app/core/config.h"

#include <fmt/format.h>

#include <toml++/toml.h>
#include <system_error>
#include <vector>

#include "platform/debug_form.h"
#include "platform/known_folders.h"
#include "platform/nesting_depth.h"
#include "platform/temp_file.h"
#include "platform/text.h"

namespace mw {
namespace {

// Skips the string that starts at `i` (a basic or literal string, single- or
// multi-line) and leaves `i` on its last character; an unclosed string runs
// to the end.
void skip_toml_string(std::string_view text, std::size_t& i) {
  const char quote = text[i];
  const bool basic = quote == '"';
  const bool multi_line = text.substr(i, 3) == std::string(3, quote);
  i += multi_line ? 3 : 1;
  for (; i < text.size(); ++i) {
    if (basic && text[i] == '\\') {
      ++i;
    } else if (text[i] == quote && (!multi_line || text.substr(i, 3) == std::string(3, quote))) {
      if (multi_line) i += 2;
      return;
    }
  }
}

// Whether the tables and arrays a TOML text would build nest no deeper than
// `max_depth`: table header parts, dotted key parts, inline tables and
// arrays, counted outside strings and comments. toml++ builds and frees its
// tables recursively and caps only the nesting of values, so a key of fifty
// thousand parts would overflow the stack.
bool toml_nesting_within(std::string_view text, std::size_t max_depth) {
  struct Open {
    char closer;
    std::size_t depth;  // of the values directly inside
  };
  std::vector<Open> open;
  std::size_t table_depth = 0;  // of the keys under the current table header
  std::size_t value_depth = 0;  // of the value being read
  std::size_t key_dots = 0;
  bool in_key = true;
  bool line_start = true;
  bool in_header = false;
  const auto key_base = [&] { return open.empty() ? table_depth : open.back().depth; };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      // A statement ends with its line unless an array spans lines.
      if (open.empty()) {
        in_key = line_start = true;
        in_header = false;
        key_dots = 0;
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\r') continue;
    const bool at_line_start = line_start;
    line_start = false;
    if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') ++i;
      continue;
    }
    if (c == '"' || c == '\'') {
      skip_toml_string(text, i);
      continue;
    }
    if (in_key) {
      if (c == '.') {
        if (key_base() + ++key_dots > max_depth) return false;
      } else if (c == '[' && at_line_start && open.empty()) {
        in_header = true;
        key_dots = 0;
        if (i + 1 < text.size() && text[i + 1] == '[') {
          ++i;
          ++key_dots;  // an array of tables is one level more
        }
        table_depth = 0;
      } else if (c == ']' && in_header) {
        table_depth = key_dots + 1;
        if (table_depth > max_depth) return false;
        in_header = in_key = false;
        while (i + 1 < text.size() && text[i + 1] == ']') ++i;
      } else if (c == '=') {
        value_depth = key_base() + key_dots;
        in_key = false;
      } else if (c == '}' && !open.empty()) {
        open.pop_back();  // an empty inline table
        in_key = false;
        if (!open.empty()) value_depth = open.back().depth;
      }
      continue;
    }
    if (c == '[' || c == '{') {
      open.push_back({c == '[' ? ']' : '}', value_depth + 1});
      if (value_depth + 1 > max_depth) return false;
      value_depth += 1;
      if (c == '{') {
        in_key = true;
        key_dots = 0;
      }
    } else if ((c == ']' || c == '}') && !open.empty()) {
      open.pop_back();
      if (!open.empty()) value_depth = open.back().depth;
    } else if (c == ',' && !open.empty()) {
      value_depth = open.back().depth;
      if (open.back().closer == '}') {
        in_key = true;
        key_dots = 0;
      }
    }
  }
  return true;
}

// toml++ reports a bad document by throwing unless it was built without
// exceptions; either way a bad document is its description (a key given
// twice among them).
std::expected<toml::table, std::string> parse_toml(std::string_view text) {
#if TOML_EXCEPTIONS
  try {
    return toml::parse(text);
  } catch (const toml::parse_error& e) {
    return std::unexpected(std::string(e.description()));
  }
#else
  toml::parse_result result = toml::parse(text);
  if (!result) return std::unexpected(std::string(result.error().description()));
  return std::move(result).table();
#endif
}

// A key's string value; absent when the key is missing. `wrong` names the
// first key that holds anything but a string.
std::optional<std::string> string_key(const toml::table& table, std::string_view key, std::string& wrong) {
  const toml::node* node = table.get(key);
  if (!node) return std::nullopt;
  const auto* value = node->as_string();
  if (!value) {
    if (wrong.empty()) wrong = fmt::format("`{}` is not a text", key);
    return std::nullopt;
  }
  return value->get();
}

// A control character in a TOML basic string, which may hold none raw: the
// short escape where TOML has one, else its code point.
std::string toml_control(unsigned char c) {
  switch (c) {
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      return fmt::format("\\u{:04X}", c);
  }
}

}  // namespace

std::optional<std::filesystem::path> config_path() {
  const auto roaming = platform::roaming_app_data_dir();
  if (!roaming) return std::nullopt;
  return *roaming / "Merrowin" / "config.toml";
}

std::expected<AppConfig, std::string> read_app_config(std::string_view text) {
  if (!toml_nesting_within(text, platform::kMaxNestingDepth)) {
    return std::unexpected(fmt::format("nested deeper than {} levels", platform::kMaxNestingDepth));
  }
  const auto table = parse_toml(text);
  if (!table) return std::unexpected(fmt::format("not valid TOML: {}", table.error()));
  std::string wrong;
  auto slug = string_key(*table, "shopify_store_slug", wrong);
  auto secret_ref = string_key(*table, "shopify_secret_ref", wrong);
  auto node_id = string_key(*table, "github_project_node_id", wrong);
  AppConfig config{
      .shopify_secret_ref = secret_ref.value_or(""),
      .github_project_url = string_key(*table, "github_project_url", wrong),
      .discord_bot_secret_ref = string_key(*table, "discord_bot_secret_ref", wrong),
      .discord_guild_id = string_key(*table, "discord_guild_id", wrong),
  };
  if (!wrong.empty()) return std::unexpected(std::move(wrong));
  if (!slug) return std::unexpected(std::string("`shopify_store_slug` is missing"));
  if (!node_id) return std::unexpected(std::string("`github_project_node_id` is missing"));
  config.shopify_store_slug = std::move(*slug);
  config.github_project_node_id = std::move(*node_id);
  return config;
}

std::optional<AppConfig> parse_app_config(std::string_view text) {
  auto config = read_app_config(text);
  if (!config) return std::nullopt;
  return std::move(*config);
}

std::expected<std::string, std::string> render_app_config(const AppConfig& config) {
  // One entry per key, in the order the file lists them.
  // clang-format off
  const std::pair<std::string_view, const std::optional<std::string>> fields[] = {
      {"shopify_store_slug", config.shopify_store_slug},
      {"shopify_secret_ref", config.shopify_secret_ref},
      {"github_project_node_id", config.github_project_node_id},
      {"github_project_url", config.github_project_url},
      {"discord_bot_secret_ref", config.discord_bot_secret_ref},
      {"discord_guild_id", config.discord_guild_id},
  };
  // clang-format on
  std::string out;
  for (const auto& [key, value] : fields) {
    if (!value) continue;
    if (!text::is_valid_utf8(*value)) return std::unexpected(fmt::format("{} is not valid UTF-8", key));
    out += fmt::format("{} = {}\n", key, backslash_quoted(*value, toml_control));
  }
  return out;
}

std::expected<std::optional<AppConfig>, std::string> read_app_config_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return std::nullopt;
  const auto text = platform::read_file(path, kConfigFileMaxBytes);
  if (!text) return std::unexpected(text.error());
  if (!text::is_valid_utf8(*text)) return std::unexpected(std::string("not valid UTF-8"));
  auto config = read_app_config(*text);
  if (!config) return std::unexpected(std::move(config.error()));
  return std::move(*config);
}

std::optional<AppConfig> AppConfig::load() {
  const auto path = config_path();
  if (!path) return std::nullopt;
  auto read = read_app_config_file(*path);
  if (!read) return std::nullopt;
  return std::move(*read);
}

std::expected<void, std::string> AppConfig::save() const {
  const auto path = config_path();
  if (!path) return std::unexpected("cannot determine config directory");
  if (const auto ec = platform::create_private_folders(path->parent_path()))
    return std::unexpected(fmt::format("failed to create config dir: {}", ec.message()));
  const auto text = render_app_config(*this);
  if (!text) return std::unexpected(fmt::format("failed to serialize config: {}", text.error()));
  // A file this program could not read may hold what the user wrote by hand:
  // it is kept beside, and nothing is written over it without that copy.
  if (!read_app_config_file(*path)) {
    std::filesystem::path kept = *path;
    kept += ".bad";
    if (const auto ec = platform::copy_file_privately(*path, kept, kConfigFileMaxBytes)) {
      return std::unexpected(
          fmt::format("failed to keep the unreadable config as {}: {}", kept.string(), ec.message()));
    }
  }
  if (auto written = platform::write_file_atomically(*path, *text); !written) {
    return std::unexpected(fmt::format("failed to write config: {}", written.error()));
  }
  return {};
}

}  // namespace mw
