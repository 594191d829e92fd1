#include "snagrove/answers.h"

#include <string>

#include "snagrove/router.h"

namespace mw::snagrove {

using nlohmann::json;

json health_answer() { return json{{"ok", true}, {"server", "snagrove"}, {"version", "0.1.0"}}; }

json endpoints_answer() {
  json list = json::array();
  for (const Route& route : ROUTES) {
    if (!route.listed) continue;
    std::string path;
    path.reserve(route.path.size() + route.shown_query.size());
    path.append(route.path).append(route.shown_query);
    list.push_back(json{{"method", route.method}, {"path", std::move(path)}});
  }
  return list;
}

json query_answer(const std::vector<QueryRow>& rows) {
  json objects = json::array();
  for (const QueryRow& row : rows) {
    json object = json::object();
    for (const auto& [column, text] : row) object[column] = text;
    objects.push_back(std::move(object));
  }
  return json{{"count", rows.size()}, {"rows", std::move(objects)}};
}

std::string_view archive_label(std::int32_t state) {
  switch (state) {
    case 0:
      return "Active";
    case 1:
      return "ToBeArchived";
    case 2:
      return "Archived";
    default:
      return "Unknown";
  }
}

json archive_answer(const std::vector<ArchiveEntry>& entries) {
  json cards = json::object();
  for (const ArchiveEntry& entry : entries) {
    cards[entry.card_id] = json{{"label", archive_label(entry.state)},
                                {"recipient_name", entry.recipient_name.value_or("")},
                                {"state", entry.state}};
  }
  return json{{"cards", std::move(cards)}, {"total", entries.size()}};
}

json app_config_answer(const std::optional<ConfigSummary>& config) {
  if (!config) {
    return json{{"configured", false}, {"reason", "No config file found at $XDG_CONFIG_HOME/Merrowin/config.toml"}};
  }
  return json{{"configured", true},
              {"discord_guild_id", config->discord_guild_id ? json(*config->discord_guild_id) : json(nullptr)},
              {"github_project_node_id", config->github_project_node_id},
              {"has_discord_token", config->discord_bot_secret_ref.has_value()},
              {"has_shopify_token", !config->shopify_secret_ref.empty()},
              {"shopify_store_slug", config->shopify_store_slug}};
}

json quit_answer() { return json{{"status", "quitting"}}; }

std::string quit_failure(PostFailure failure) { return "Failed to quit: " + std::string(post_failure_name(failure)); }

json cleanup_answer(std::int64_t deleted) { return json{{"deleted", deleted}}; }

}  // namespace mw::snagrove
