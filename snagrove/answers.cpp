/*
 * Builds the JSON answers of the bridge's simpler operations from values the caller passes in.
 * Most are small documents made in one step, but a query answer is grown as text: the constructor
 * settles the columns, add_row appends one object per row, and finish puts the frame around them.
 * The count stands before the rows in that frame, so the opening can be written only once the last
 * row is in.
 */
#include "snagrove/answers.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "snagrove/router.h"

namespace mw::snagrove {

using nlohmann::json;

json health_answer() { return json{{"ok", true}, {"server", "snagrove"}, {"version", "0.1.0"}}; }

json endpoints_answer() {
  json list = json::array();
  for (const Route& route : ROUTES) {
    if (!route.listed) continue;
    // The two parts are joined with nothing between them, so `shown_query` has to bring its own
    // "?".
    std::string path;
    path.reserve(route.path.size() + route.shown_query.size());
    path.append(route.path).append(route.shown_query);
    list.push_back(json{{"method", route.method}, {"path", std::move(path)}});
  }
  return list;
}

namespace {

// Gives the text quoted and escaped. The replace handler puts U+FFFD in place of invalid UTF-8,
// where the default handler would throw.
std::string json_text(const std::string& text) {
  return json(text).dump(-1, ' ', false, json::error_handler_t::replace);
}

constexpr std::string_view kFrameEnd = "]}";

}  // namespace

QueryAnswerWriter::QueryAnswerWriter(const std::vector<std::string>& column_names) {
  std::vector<std::size_t> order(column_names.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  // By name, the later of two alike first, so the first of each name is the one kept.
  std::ranges::sort(order, [&](std::size_t a, std::size_t b) {
    return column_names[a] != column_names[b] ? column_names[a] < column_names[b] : a > b;
  });
  // Columns "b", "a", "b" sort to the indexes 1, 2, 0; index 0 repeats the name before it and is
  // skipped, which leaves 1 and 2. The keys are escaped once here rather than for each row.
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0 && column_names[order[i]] == column_names[order[i - 1]]) continue;
    columns_.emplace_back(order[i], json_text(column_names[order[i]]) + ':');
  }
}

void QueryAnswerWriter::add_row(const std::vector<std::string>& cells) {
  if (count_++ > 0) rows_ += ',';
  rows_ += '{';
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    if (i > 0) rows_ += ',';
    rows_ += columns_[i].second;
    // Throws std::out_of_range when the row is too short for a kept column; cells of skipped
    // columns are not read.
    rows_ += json_text(cells.at(columns_[i].first));
  }
  rows_ += '}';
}

std::string QueryAnswerWriter::frame_start() const { return fmt::format(R"({{"count":{},"rows":[)", count_); }

// The opening is built anew because its length follows the digits of the count: going from 9 rows
// to 10 adds a byte. With no rows the answer is 21 bytes.
std::size_t QueryAnswerWriter::size() const { return frame_start().size() + rows_.size() + kFrameEnd.size(); }

std::string QueryAnswerWriter::finish() && {
  std::string answer = frame_start();
  answer.reserve(answer.size() + rows_.size() + kFrameEnd.size());
  answer += rows_;
  answer += kFrameEnd;
  return answer;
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
    // Keyed by card id, so a repeated id replaces the earlier card, while "total" counts the
    // entries given.
    cards[entry.card_id] = json{{"label", archive_label(entry.state)},
                                {"recipient_name", entry.recipient_name.value_or("")},
                                {"state", entry.state}};
  }
  return json{{"cards", std::move(cards)}, {"total", entries.size()}};
}

json app_config_answer(const std::optional<ConfigSummary>& config, std::string_view unreadable) {
  // `unreadable` matters only when there is no configuration; one that was read takes precedence.
  if (!config && !unreadable.empty()) {
    return json{{"configured", false},
                {"reason", fmt::format("Could not read the config file at $XDG_CONFIG_HOME/Merrowin/config.toml: {}",
                                       unreadable)}};
  }
  if (!config) {
    return json{{"configured", false}, {"reason", "No config file found at $XDG_CONFIG_HOME/Merrowin/config.toml"}};
  }
  // A missing guild id is written as null, so its key is still there. The "has_" flags say that a
  // reference is configured, not that the keyring holds a secret for it.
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
