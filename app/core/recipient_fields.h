#pragma once
// The recipient's project fields held as text both by the stored recipient
// and by a project read, under the project field's name: the one map between
// the project, the store and the sync cycle's recipients. The saves, the
// write-backs and the ingest all go by it.

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "integrations/github/project_recipients.h"
#include "platform/field_bounds.h"
#include "service/db/records.h"

namespace mw {

// The names come from the table of field bounds, which the saves and the
// project read both keep.
inline constexpr std::string_view kPurposeField = bounds::kPurpose.field;
inline constexpr std::string_view kRxOdField = bounds::kRxOd.field;
inline constexpr std::string_view kRxOsField = bounds::kRxOs.field;
inline constexpr std::string_view kDiscordUsernameField = bounds::kDiscordUsername.field;
inline constexpr std::string_view kDiscordUserIdField = bounds::kDiscordUserId.field;
inline constexpr std::string_view kAvatarHashField = bounds::kAvatarHash.field;
inline constexpr std::string_view kAvatarGhShaField = bounds::kAvatarGhSha.field;
// Held by the project only: the store keeps the customer id the sync takes
// from it, on the recipient's cards.
inline constexpr std::string_view kProfileUrlField = bounds::kShopifyProfileUrl.field;

struct RecipientTextField {
  std::string_view name;
  std::optional<std::string> Recipient::*stored;
  std::optional<std::string> github::ProjectRecipient::*read;
};

inline constexpr std::array kRecipientTextFields = {
    RecipientTextField{kPurposeField, &Recipient::purpose, &github::ProjectRecipient::purpose},
    RecipientTextField{kRxOdField, &Recipient::vision_rx_od, &github::ProjectRecipient::vision_rx_od},
    RecipientTextField{kRxOsField, &Recipient::vision_rx_os, &github::ProjectRecipient::vision_rx_os},
    RecipientTextField{kDiscordUsernameField, &Recipient::discord_username,
                       &github::ProjectRecipient::discord_username},
    RecipientTextField{kDiscordUserIdField, &Recipient::discord_user_id, &github::ProjectRecipient::discord_user_id},
    RecipientTextField{kAvatarHashField, &Recipient::avatar_hash, &github::ProjectRecipient::avatar_hash},
    RecipientTextField{kAvatarGhShaField, &Recipient::avatar_gh_sha, &github::ProjectRecipient::avatar_gh_sha},
};

// The field of that project name; none for a field the store does not hold.
constexpr const RecipientTextField* recipient_text_field(std::string_view name) {
  for (const RecipientTextField& field : kRecipientTextFields) {
    if (field.name == name) return &field;
  }
  return nullptr;
}

// The stored form of a project read's recipient; its lists are kept joined
// with ",".
Recipient stored_recipient(const github::ProjectRecipient& read);

}  // namespace mw
