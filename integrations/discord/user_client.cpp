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
// What one answer of the bot's guilds holds at most; one that full may not
// be all of them.
constexpr std::size_t kGuildsAsked = 200;
constexpr http::ListCap kGuildsCaps[] = {{"", kGuildsAsked}};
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

// One guild of the list: none when it lacks its id or its name; why it is
// refused when it is no object, a field has another type than a text, its
// id is not numeric (it goes into paths and the settings file) or a field
// is over the cap.
std::expected<std::optional<DiscordGuild>, std::string> read_guild(const json& g) {
  if (!g.is_object()) return std::unexpected(std::string("it is not an object"));
  auto id = http::text_member(g, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  auto name = http::text_member(g, "name");
  if (!name) return std::unexpected(std::move(name.error()));
  if (!*id || !*name) return std::nullopt;
  if (!http::is_ascii_digits(**id)) return std::unexpected(std::string("its id is not numeric"));
  if (!http::fits({**id, **name}))
    return std::unexpected(fmt::format("a field over {} bytes", http::kMaxStoredFieldBytes));
  return DiscordGuild{std::move(**id), std::move(**name)};
}

// One member of a search answer: none when its user's id or name is missing;
// an error when the member or its user is no object or a field has another
// type than the answer gives it.
std::expected<std::optional<DiscordUser>, std::string> read_member(const json& member) {
  if (!member.is_object()) return std::unexpected(std::string("it is not an object"));
  auto user = http::object_member(member, "user");
  if (!user) return std::unexpected(std::move(user.error()));
  if (!*user) return std::nullopt;
  auto id = http::text_member(**user, "id");
  if (!id) return std::unexpected(std::move(id.error()));
  auto name = http::text_member(**user, "username");
  if (!name) return std::unexpected(std::move(name.error()));
  auto avatar = http::text_member(**user, "avatar");
  if (!avatar) return std::unexpected(std::move(avatar.error()));
  if (!*id || !*name) return std::nullopt;
  if (*avatar && (*avatar)->empty()) avatar->reset();
  return DiscordUser{std::move(**id), std::move(**name), std::move(*avatar)};
}

}  // namespace

std::expected<http::Listing<DiscordGuild>, std::string> list_bot_guilds(std::string_view bot_token) {
  auto body = api_get("/api/v10/users/@me/guilds", bot_token);
  if (!body) return std::unexpected(fmt::format("Discord guilds API failed: {}", body.error()));
  auto answer = http::parse_json(*body, {.caps = kGuildsCaps});
  if (!answer) return std::unexpected(fmt::format("Failed to parse guilds response: {}", answer.error()));
  if (!answer->is_array()) return std::unexpected(std::string("Expected array from guilds endpoint"));

  http::Listing<DiscordGuild> guilds;
  for (std::size_t i = 0; i < answer->size(); ++i) {
    const json& g = (*answer)[i];
    auto guild = read_guild(g);
    if (!guild) {
      logf("[discord] Refusing guild {}: {}", log_id(http::text_or_empty(g, {"id"})), guild.error());
      guilds.leave_out(fmt::format("refused guild {}: {}", i, guild.error()));
      continue;
    }
    if (!*guild) {
      guilds.leave_out(fmt::format("guild {} without its id or name", i));
      continue;
    }
    guilds.rows.push_back(std::move(**guild));
  }
  if (answer->size() >= kGuildsAsked) guilds.leave_out(fmt::format("stopped at {} guilds", kGuildsAsked));
  return guilds;
}

std::expected<std::optional<DiscordUser>, std::string> pick_member(const json& answer, std::string_view username) {
  if (!answer.is_array()) return std::unexpected(std::string("the answer is not an array"));
  const std::string wanted = text::to_lower(username);
  for (std::size_t i = 0; i < answer.size(); ++i) {
    auto user = read_member(answer[i]);
    if (!user) return std::unexpected(fmt::format("member {}: {}", i, user.error()));
    // A member without its user's id and name ends the search: what follows
    // it cannot be told apart from it.
    if (!*user) return std::nullopt;
    if (text::to_lower((*user)->username) != wanted) continue;
    if (!http::fits({(*user)->id, (*user)->username, (*user)->avatar.value_or("")})) {
      logf("[discord] Refusing member {}: a field over {} bytes", log_id((*user)->id), http::kMaxStoredFieldBytes);
      return std::nullopt;
    }
    return std::move(*user);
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
  auto picked = pick_member(*answer, username);
  if (!picked) return std::unexpected(fmt::format("Failed to parse Discord response: {}", picked.error()));
  return picked;
}

}  // namespace mw::discord
