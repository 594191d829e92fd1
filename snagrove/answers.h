#pragma once
// The answers of the bridge operations that run on the bridge thread without
// the window: health, the endpoint list, a read-only query, the stored
// archive states, the configuration summary, quit and the test clean-up.
// Pure functions; the application's handler feeds them what it has read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "snagrove/bridge.h"

namespace mw::snagrove {

// {"ok":true,"server":"snagrove","version":"0.1.0"}
nlohmann::json health_answer();

// The twelve published endpoints; the query route shows its parameter and
// the routes tools need not know (quit, clean-up, click, ...) are left out.
nlohmann::json endpoints_answer();

// The answer of a read-only query, {"count": n, "rows": [{column: text}]}
// written compactly as its rows come, columns in byte order of their names;
// of two columns named alike the later one's value stays. The text is what
// the answer is, so its size is known at every row and no document of the
// whole answer is ever built.
class QueryAnswerWriter {
 public:
  explicit QueryAnswerWriter(const std::vector<std::string>& column_names);

  // One row's cells (UTF-8 texts) in column order.
  void add_row(const std::vector<std::string>& cells);
  // The size in bytes of the answer, were it finished now.
  std::size_t size() const;
  std::string finish() &&;

 private:
  std::string frame_start() const;
  // Per written column: its index and its name as a JSON key with ":".
  std::vector<std::pair<std::size_t, std::string>> columns_;
  std::string rows_;
  std::size_t count_ = 0;
};

// The stored archive number of one card, as the archive route reports it.
struct ArchiveEntry {
  std::string card_id;
  std::optional<std::string> recipient_name;
  std::int32_t state = 0;  // 0 when the card has no stored row
};

// "Active" (0), "ToBeArchived" (1), "Archived" (2), else "Unknown".
std::string_view archive_label(std::int32_t state);

// {"cards": {card_id: {"label","recipient_name","state"}}, "total": n}
nlohmann::json archive_answer(const std::vector<ArchiveEntry>& entries);

// What the configuration summary needs of the start-up settings. The secret
// references only decide the two "has_" flags; they never reach an answer.
struct ConfigSummary {
  std::string shopify_store_slug;
  std::string shopify_secret_ref;
  std::string github_project_node_id;
  std::optional<std::string> discord_bot_secret_ref;
  std::optional<std::string> discord_guild_id;
};

// Without a configuration: {"configured":false,"reason":...}, the reason
// saying why when a file is there that could not be read (`unreadable`).
nlohmann::json app_config_answer(const std::optional<ConfigSummary>& config, std::string_view unreadable = {});

// {"status":"quitting"}, or "Failed to quit: {}" when the loop refused.
nlohmann::json quit_answer();
std::string quit_failure(PostFailure failure);

// {"deleted": n}
nlohmann::json cleanup_answer(std::int64_t deleted);

}  // namespace mw::snagrove
