#pragma once
// Project rows become recipients: the recipient key rule, the copied fields,
// the comma-separated list fields and the colours of single-select options.
// Pure functions; any thread may call them.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "integrations/github/project_client.h"

namespace mw::github {

// One project row that yields a recipient key.
struct ProjectRecipient {
  std::string item_id;
  std::string recipient_key;
  std::optional<std::string> discord_username;
  std::optional<std::string> discord_user_id;
  std::optional<std::string> avatar_hash;
  std::optional<std::string> avatar_gh_sha;
  std::optional<std::string> shopify_profile_url;
  std::optional<std::string> purpose;
  std::string purpose_color;
  std::optional<std::string> vision_rx_od;
  std::optional<std::string> vision_rx_os;
  std::vector<std::string> product_names;
  std::vector<std::string> product_shopify_urls;
};

// A row that yields no key: its item id and the reason.
struct RecipientWarning {
  std::string item_id;
  std::string message;
};

// The result of one conversion: recipients and warnings, both in row order.
struct ProjectRecipients {
  std::vector<ProjectRecipient> recipients;
  std::vector<RecipientWarning> warnings;
};

// A row whose item id holds a control, format or separator character but
// U+0020 (the one id check, ids::is_usable_id) yields no recipient and a warning.
ProjectRecipients project_rows_to_recipients(const std::vector<ProjectRow>& rows);

// The key of a row: the lower-cased login of a github.com profile URL, else
// the trimmed "Title"; empty (and a warning added) when neither gives one.
std::string recipient_key(const ProjectRow& row, std::vector<RecipientWarning>& warnings);
// The "Title" half of the rule alone.
std::string derive_recipient_key(const ProjectRow& row, std::vector<RecipientWarning>& warnings);

// Splits at ",", trims each part and drops the empty ones.
std::vector<std::string> split_list_field(const std::optional<std::string>& value);

// "#rrggbb" for GitHub's option colour names, "#ffffff" for anything else.
std::string option_color_hex(std::string_view color_name);

}  // namespace mw::github
