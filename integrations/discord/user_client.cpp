#include "integrations/discord/user_client.h"

#include <fmt/format.h>

#include "integrations/http/endpoints.h"
#include "integrations/http/http_client.h"
#include "integrations/http/json_read.h"
#include "integrations/http/url_encoding.h"
#include "platform/log.h"
#include "platform/text.h"

namespace mw::discord {
namespace {

using nlohmann::json;

// The most each listing answers with: Discord's default page of guilds, and
// the members the search asks for.
constexpr http::ListCap kGuildsCaps[] = {{"", 200}};
constexpr std::size_t kMembersAsked = 10;
constexpr http::ListCap kMembersCaps[] = {{"", kMembersAsked}};

// GET on the Discord API host as the bot; the answer body, or the client's
// error text.
std::expected<std::string, std::string> api_get(std::string_view path_and_query, std::string_view bot_token) {
  auto response = http::send({
      .url = fmt::format("{}{}", http::service_endpoints().discord_api, path_and_query),
      .headers = {{"Authorization", fmt::format("Bot {}", bot_token), true}},
  });
  if (!response) return std::unexpected(std::move(response.error().message));
  return std::move(response->body);
}

}  // namespace

std::expected<std::vector<DiscordGuild>, std::string> list_bot_guilds(std::string_view bot_token) {
  auto body = api_get("/api/v10/users/@me/guilds", bot_token);
  if (!body) return std::unexpected(fmt::format("Discord guilds API failed: {}", body.error()));
  auto answer = http::parse_json(*body, {.caps = kGuildsCaps});
  if (!answer) return std::unexpected(fmt::format("Failed to parse guilds response: {}", answer.error()));
  if (!answer->is_array()) return std::unexpected(std::string("Expected array from guilds endpoint"));

  std::vector<DiscordGuild> guilds;
  for (const json& g : *answer) {
    const json* id = http::member_at(g, {"id"});
    const json* name = http::member_at(g, {"name"});
    if (!id || !id->is_string() || !name || !name->is_string()) continue;
    DiscordGuild guild{id->get<std::string>(), name->get<std::string>()};
    // Guild ids are numeric; the id goes into paths and the settings file.
    if (!http::is_ascii_digits(guild.id)) {
      logf("[discord] Refusing guild {}: its id is not numeric", log_id(guild.id));
      continue;
    }
    if (!http::fits({guild.id, guild.name})) {
      logf("[discord] Refusing guild {}: a field over {} bytes", log_id(guild.id), http::kMaxStoredFieldBytes);
      continue;
    }
    guilds.push_back(std::move(guild));
  }
  return guilds;
}

std::optional<DiscordUser> pick_member(const json& answer, std::string_view username) {
  if (!answer.is_array()) return std::nullopt;
  const std::string wanted = text::to_lower(username);
  for (const json& member : answer) {
    const json* id = http::member_at(member, {"user", "id"});
    const json* name = http::member_at(member, {"user", "username"});
    if (!id || !id->is_string() || !name || !name->is_string()) return std::nullopt;
    if (text::to_lower(name->get<std::string>()) != wanted) continue;
    DiscordUser user{id->get<std::string>(), name->get<std::string>(),
                     http::non_empty_text(member, {"user", "avatar"})};
    if (!http::fits({user.id, user.username, user.avatar.value_or("")})) {
      logf("[discord] Refusing member {}: a field over {} bytes", log_id(user.id), http::kMaxStoredFieldBytes);
      return std::nullopt;
    }
    return user;
  }
  return std::nullopt;
}

DiscordUserClient::DiscordUserClient(std::string bot_token) : bot_token_(std::move(bot_token)) {}

std::expected<std::optional<DiscordUser>, std::string> DiscordUserClient::search_member(
    std::string_view guild_id, std::string_view username) const {
  // Guild ids are numeric; anything else would change the path.
  if (!http::is_ascii_digits(guild_id)) {
    return std::unexpected(std::string("Discord API request failed: guild id is not numeric"));
  }
  auto body = api_get(fmt::format("/api/v10/guilds/{}/members/search?query={}&limit={}", guild_id,
                                  http::percent_encode(username), kMembersAsked),
                      bot_token_);
  if (!body) return std::unexpected(fmt::format("Discord API request failed: {}", body.error()));
  auto answer = http::parse_json(*body, {.caps = kMembersCaps});
  if (!answer) return std::unexpected(fmt::format("Failed to parse Discord response: {}", answer.error()));
  return pick_member(*answer, username);
}

}  // namespace mw::discord
