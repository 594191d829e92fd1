/*
 * Turns project rows into recipients, in one pass that keeps row order. Each row must first pass
 * the item id check, then yield a key from its profile URL or its title; a row failing either adds
 * a warning and is left out. Only then are its fields copied, its lists split and its colour name
 * mapped. The helpers share no state: warnings travel through the vector the caller passes in.
 */
#include "integrations/github/project_recipients.h"

#include <array>

#include "platform/ids.h"
#include "platform/text.h"

namespace mw::github {
namespace {

constexpr std::string_view kNoKeyWarning = "missing Title and github_profile_url \u2014 cannot derive recipient key";
constexpr std::string_view kBadItemIdWarning =
    "item id holds a control, format or separator character \u2014 row skipped";

// The pointer refers into the row's own map, so it holds only while that row is alive and
// unchanged; null means the field is absent.
const std::string* field(const ProjectRow& row, const std::string& name) {
  const auto it = row.fields.find(name);
  return it == row.fields.end() ? nullptr : &it->second;
}

// An empty stored text stays present here as an empty string, unlike in non_blank, where it counts
// as absent.
std::optional<std::string> copied(const ProjectRow& row, const std::string& name) {
  const std::string* value = field(row, name);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

// Present only when not blank; the stored value keeps its blanks.
std::optional<std::string> non_blank(const ProjectRow& row, const std::string& name) {
  const std::string* value = field(row, name);
  return value && !text::trim(*value).empty() ? std::optional<std::string>(*value) : std::nullopt;
}

// Changes A to Z only, whatever the locale; the bytes of other UTF-8 characters pass through
// untouched.
std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The login of a github.com profile URL, lower-cased; empty when the URL
// gives none.
std::string profile_login(const std::string& url) {
  const std::string lower = ascii_lower(text::trim(url));
  if (lower.empty() || !lower.contains("github.com/")) return {};
  std::string_view rest = lower;
  while (rest.ends_with('/')) rest.remove_suffix(1);
  const size_t slash = rest.rfind('/');
  return std::string(slash == std::string_view::npos ? rest : rest.substr(slash + 1));
}

// The empty string returned is what tells callers there is no key, so the warning is added here,
// exactly once per failed row.
std::string no_key(const ProjectRow& row, std::vector<RecipientWarning>& warnings) {
  warnings.push_back({row.item_id, std::string(kNoKeyWarning)});
  return {};
}

// A key names the recipient in the store, in file names and in log lines: one
// holding a control or format character (a NUL, an escape, a line break or
// separator, an override, a zero-width space) is no key at all.
std::string usable_key(std::string key, const ProjectRow& row, std::vector<RecipientWarning>& warnings) {
  if (text::has_control_or_format_chars(key)) return no_key(row, warnings);
  return key;
}

}  // namespace

std::string derive_recipient_key(const ProjectRow& row, std::vector<RecipientWarning>& warnings) {
  if (const std::string* title = field(row, "Title")) {
    const std::string_view trimmed = text::trim(*title);
    if (!trimmed.empty()) return usable_key(std::string(trimmed), row, warnings);
  }
  return no_key(row, warnings);
}

std::string recipient_key(const ProjectRow& row, std::vector<RecipientWarning>& warnings) {
  if (const std::string* url = field(row, "github_profile_url")) {
    // Title is consulted only when the URL gives no login. A login that usable_key rejects ends
    // the search, with a warning and an empty key.
    if (std::string login = profile_login(*url); !login.empty()) return usable_key(std::move(login), row, warnings);
  }
  return derive_recipient_key(row, warnings);
}

ProjectRecipients project_rows_to_recipients(const std::vector<ProjectRow>& rows) {
  ProjectRecipients out;
  // Rows are not compared with each other: two that yield the same key both become recipients.
  for (const ProjectRow& row : rows) {
    // The item id is stored and sent back to GitHub with every field write:
    // one holding a joiner or a space but U+0020 is no id.
    if (!ids::is_usable_id(row.item_id)) {
      out.warnings.push_back({row.item_id, std::string(kBadItemIdWarning)});
      continue;
    }
    std::string key = recipient_key(row, out.warnings);
    // No warning is added here, since no_key has already recorded one for this row.
    if (key.empty()) continue;
    // The "_color" entry exists only when the option came with a colour; without it the empty name
    // maps to "#ffffff".
    const std::string* color = field(row, "Purpose_color");
    out.recipients.push_back({
        .item_id = row.item_id,
        .recipient_key = std::move(key),
        .discord_username = copied(row, "discord_username"),
        .discord_user_id = copied(row, "discord_user_id"),
        .avatar_hash = copied(row, "avatar_hash"),
        .avatar_gh_sha = copied(row, "avatar_gh_sha"),
        .shopify_profile_url = non_blank(row, "Shopify Profile URL"),
        .purpose = non_blank(row, "Purpose"),
        .purpose_color = option_color_hex(color ? std::string_view(*color) : std::string_view()),
        .vision_rx_od = non_blank(row, "Vision Rx - OD"),
        .vision_rx_os = non_blank(row, "Vision Rx - OS"),
        .product_names = split_list_field(copied(row, "product_names")),
        .product_shopify_urls = split_list_field(copied(row, "product_shopify_urls")),
    });
  }
  return out;
}

std::vector<std::string> split_list_field(const std::optional<std::string>& value) {
  std::vector<std::string> parts;
  if (!value) return parts;
  std::string_view rest = *value;
  for (;;) {
    const size_t comma = rest.find(',');
    // When no comma is left, substr with npos takes the whole remainder, so the last part needs no
    // case of its own.
    const std::string_view part = text::trim(rest.substr(0, comma));
    if (!part.empty()) parts.emplace_back(part);
    if (comma == std::string_view::npos) break;
    // Steps past the comma. For "a, ,b" the rounds see "a", a blank that is dropped, and "b";
    // after a trailing comma one last round sees an empty rest and ends.
    rest.remove_prefix(comma + 1);
  }
  return parts;
}

std::string option_color_hex(std::string_view color_name) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 8> kColors = {{
      {"BLUE", "#4a7cff"},
      {"GREEN", "#4caf50"},
      {"YELLOW", "#f0c030"},
      {"ORANGE", "#f0a030"},
      {"RED", "#e05050"},
      {"PINK", "#e060a0"},
      {"PURPLE", "#9060e0"},
      {"GRAY", "#8a92a8"},
  }};
  for (const auto& [name, hex] : kColors) {
    // The match is exact and case-sensitive, so "green" falls through to the default.
    if (name == color_name) return std::string(hex);
  }
  return "#ffffff";
}

}  // namespace mw::github
