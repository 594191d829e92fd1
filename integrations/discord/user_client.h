#pragma once
// The Discord REST API (version 10) as the bot: the guilds it belongs to and
// the search of a guild's members by user name. The bot token travels only in
// the "Authorization" header; it is never logged or put into a message.

#include <nlohmann/json.hpp>

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "integrations/http/listing.h"

namespace mw::discord {

struct DiscordGuild {
  std::string id;
  std::string name;
  friend bool operator==(const DiscordGuild&, const DiscordGuild&) = default;
};

struct DiscordUser {
  std::string id;
  std::string username;               // as Discord spells it
  std::optional<std::string> avatar;  // the avatar hash; none for the default avatar
  friend bool operator==(const DiscordUser&, const DiscordUser&) = default;
};

// The bot's guilds in answer order, or a message text. One request, no
// paging. A guild without its id or name is left out; one that is no
// object, has a field of another type than a text, an id that is not
// numeric or a field over the cap is refused with a log line. Either makes
// the listing partial, as do the 200 guilds one answer holds at most: which
// guild is "the first" is then unknown, so nobody takes one from it.
std::expected<http::Listing<DiscordGuild>, std::string> list_bot_guilds(std::string_view bot_token);

// The first member whose user name equals `username` ignoring letter case;
// none as soon as a member lacks its "user", "user.id" or "user.username".
// An answer that is no array, a member or user that is no object, or an id,
// name or avatar of another type than a text is an error: it is no answer
// of a member search.
std::expected<std::optional<DiscordUser>, std::string> pick_member(const nlohmann::json& answer,
                                                                   std::string_view username);

// Holds the bot token; used on worker threads, each call blocking its thread.
class DiscordUserClient {
 public:
  explicit DiscordUserClient(std::string bot_token);

  // Searches the guild's members (10 at most) for `username`; none when no
  // member matches, or a message text. A guild id that is not all digits
  // sends nothing.
  std::expected<std::optional<DiscordUser>, std::string> search_member(std::string_view guild_id,
                                                                       std::string_view username) const;

 private:
  std::string bot_token_;
};

}  // namespace mw::discord
