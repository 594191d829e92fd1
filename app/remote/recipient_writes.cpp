/*
 * Carries one recipient edit to the GitHub project and reports the first step that failed. The
 * field writes share a path: `prepare_item_write` finds the item id and a gh client, `field_id`
 * turns the field's name into its id, and the client then writes the value.
 * `write_recipient_field` only picks which of those writes a queued edit needs.
 * `create_recipient_item` has no item to start from, so it finds or makes one by title and then
 * fills in the profile URL. Each step runs only after the one before it succeeded.
 */
#include "app/remote/recipient_writes.h"

#include <fmt/format.h>

#include <algorithm>

#include "app/core/config.h"
#include "integrations/github/gh_cli_client.h"
#include "integrations/http/listing.h"
#include "service/db/repository.h"

namespace mw {
namespace {

// The words each failed step's line puts before its detail.
constexpr std::string_view kFieldLookupFailed = "fetch_field_id error: ";
constexpr std::string_view kFieldWriteFailed = "update_field_text error: ";
constexpr std::string_view kItemCreateFailed = "Failed to create GH Project item: ";
// The create path has its own words for the field steps, so a log line shows whether the item
// itself or only its URL failed.
constexpr std::string_view kCreateFieldLookupFailed = "Failed to fetch field ID for create: ";
constexpr std::string_view kCreateFieldWriteFailed = "Failed to set Shopify Profile URL on new item: ";
constexpr std::string_view kLookFailed = "GH project read before create failed: ";

// For writes that cannot start because local data is incomplete; gh has not been asked anything by
// then.
WriteFailure not_ready(std::string detail) { return local_failure(WriteStep::not_ready, "", std::move(detail)); }
WriteFailure field_missing(std::string_view field_name) {
  return local_failure(WriteStep::field_missing, "", fmt::format("Field '{}' not found in GH Project", field_name));
}

// What every write needs: a gh client and the recipient's project item.
struct ItemWrite {
  github::GhCliClient client;
  std::string item_id;
};

// Runs the local checks before looking for a client, so a recipient without an item or an empty
// project id fails without gh being needed. The result owns its client and item id and does not
// depend on the record read here.
std::expected<ItemWrite, WriteFailure> prepare_item_write(SqliteRepository& repository, const AppConfig& config,
                                                          std::string_view recipient_id,
                                                          const std::optional<github::GhCliClient>& known_gh) {
  auto recipient = repository.get_recipient(recipient_id);
  if (!recipient)
    return std::unexpected(local_failure(WriteStep::store, "SQLite read error: ", debug_form(recipient.error())));
  // The outer result tells whether the read worked, the inner optional whether the recipient
  // exists.
  if (!*recipient) return std::unexpected(not_ready(fmt::format("Recipient '{}' not found in SQLite", recipient_id)));
  if (!(*recipient)->github_item_id) {
    return std::unexpected(not_ready(fmt::format("Recipient '{}' has no github_item_id", recipient_id)));
  }
  if (config.github_project_node_id.empty()) return std::unexpected(not_ready("GitHub project not configured"));
  auto client = project_client(known_gh);
  if (!client)
    return std::unexpected(local_failure(WriteStep::no_gh, "gh CLI not found: ", debug_form(client.error())));
  return ItemWrite{std::move(*client), std::move(*(*recipient)->github_item_id)};
}

// Folds two kinds of miss into one failure type: a failed gh call becomes `field_lookup` under the
// caller's `words`, while a lookup that worked but found no such field becomes `field_missing`.
std::expected<std::string, WriteFailure> field_id(const github::GhCliClient& client, std::string_view project_id,
                                                  std::string_view field_name,
                                                  std::string_view words = kFieldLookupFailed) {
  auto id = client.fetch_field_id(project_id, field_name);
  if (!id) return std::unexpected(gh_failure(WriteStep::field_lookup, words, id.error()));
  if (!*id) return std::unexpected(field_missing(field_name));
  return std::move(**id);
}

}  // namespace

std::expected<github::GhCliClient, github::GhCliError> project_client(const std::optional<github::GhCliClient>& known) {
  if (known) return *known;
  return github::GhCliClient::create();
}

WriteResult write_recipient_project_field(SqliteRepository& repository, const AppConfig& config,
                                          std::string_view recipient_id, std::string_view field_name,
                                          std::string_view value, const std::optional<github::GhCliClient>& known_gh) {
  auto write = prepare_item_write(repository, config, recipient_id, known_gh);
  if (!write) return std::unexpected(std::move(write.error()));
  const std::string& project = config.github_project_node_id;
  auto field = field_id(write->client, project, field_name);
  if (!field) return std::unexpected(std::move(field.error()));
  if (auto done = write->client.update_field_text(project, write->item_id, *field, value); !done) {
    return std::unexpected(gh_failure(WriteStep::field_write, kFieldWriteFailed, done.error()));
  }
  return {};
}

WriteResult write_discord_username(SqliteRepository& repository, const AppConfig& config, std::string_view recipient_id,
                                   std::string_view username, const std::optional<github::GhCliClient>& known_gh) {
  return write_recipient_project_field(repository, config, recipient_id, kDiscordUsernameField, username, known_gh);
}

WriteResult write_recipient_purpose(SqliteRepository& repository, const AppConfig& config,
                                    std::string_view recipient_id, std::string_view label,
                                    std::span<const github::ProjectFieldOption> options,
                                    const std::optional<github::GhCliClient>& known_gh) {
  // The match is exact, including case: "gift" does not find "Gift". `option` points into the
  // caller's `options`, which must stay alive until the write below has used its id.
  const auto option = std::ranges::find(options, label, &github::ProjectFieldOption::name);
  if (option == options.end())
    return std::unexpected(
        local_failure(WriteStep::field_missing, "", fmt::format("Purpose option '{}' not found", label)));

  auto write = prepare_item_write(repository, config, recipient_id, known_gh);
  if (!write) return std::unexpected(std::move(write.error()));
  const std::string& project = config.github_project_node_id;
  auto field = field_id(write->client, project, kPurposeField);
  if (!field) return std::unexpected(std::move(field.error()));
  // A single-select field is set by the option's id, not its label.
  if (auto done = write->client.update_field_single_select(project, write->item_id, *field, option->id); !done) {
    return std::unexpected(gh_failure(WriteStep::field_write, "update_field_single_select error: ", done.error()));
  }
  return {};
}

WriteResult write_recipient_field(SqliteRepository& repository, std::string_view project_id,
                                  std::string_view recipient_id, std::string_view field, std::string_view value,
                                  const std::optional<std::string>& option_id, const github::GhCliClient& gh) {
  AppConfig config;
  // The project id is the one setting the writes below read, so the rest of the config can stay at
  // its defaults.
  config.github_project_node_id = project_id;
  if (option_id) {
    // The option is built from the edit itself, so the label search in `write_recipient_purpose`
    // matches at once and the queued id is what gets written. The colour is not read there.
    const github::ProjectFieldOption option{.id = *option_id, .name = std::string(value), .color = ""};
    // An edit with an option id goes to the Purpose field; `field` is not consulted. The span
    // covers a local, which outlives this call.
    return write_recipient_purpose(repository, config, recipient_id, value, std::span(&option, 1), gh);
  }
  if (field == kDiscordUsernameField) return write_discord_username(repository, config, recipient_id, value, gh);
  return write_recipient_project_field(repository, config, recipient_id, field, value, gh);
}

// Made to be repeated: if the item is created but its URL write fails, the next try finds the item
// by title and only has the URL left to write.
WriteResult create_recipient_item(std::string_view project_id, std::string_view name,
                                  const std::optional<std::string>& customer_url, const github::GhCliClient& gh) {
  // Looked for first, on the first try too: an earlier create of the name
  // may have made the item although its answer was a failure.
  auto rows = gh.fetch_project_rows(project_id, "");
  if (!rows) return std::unexpected(gh_failure(WriteStep::look, kLookFailed, rows.error()));
  std::optional<std::string> item;
  // Compares the whole title exactly and takes the first match. A row without a "Title" is passed
  // over.
  const auto made = std::ranges::find_if(rows->rows, [&](const github::ProjectRow& row) {
    const auto title = row.fields.find("Title");
    return title != row.fields.end() && title->second == name;
  });
  // A match is enough even when the read was partial; only a missing match needs the whole list.
  if (made != rows->rows.end()) item = made->item_id;
  // The earlier item may be on a row the read left out: another create
  // could make it twice, so the create waits for a whole read.
  if (!item && !rows->whole()) {
    return std::unexpected(
        gh_failure(WriteStep::look, kLookFailed,
                   github::GhCliError::transport(
                       fmt::format("project items not read whole: {}", http::left_out_summary(rows->left_out)))));
  }
  if (!item) {
    auto created = gh.create_draft_item(project_id, name);
    if (!created) return std::unexpected(gh_failure(WriteStep::item_create, kItemCreateFailed, created.error()));
    item = std::move(*created);
  }
  // Without a URL the item alone completes the create, whether it was found or just made.
  if (!customer_url || customer_url->empty()) return {};
  auto field = field_id(gh, project_id, kProfileUrlField, kCreateFieldLookupFailed);
  if (!field) {
    // The create's own words for a project without the field.
    if (field.error().step == WriteStep::field_missing)
      return std::unexpected(
          local_failure(WriteStep::field_missing, "", "Shopify Profile URL field not found in GH Project"));
    // A failed lookup, unlike a missing field, keeps its step and detail.
    return std::unexpected(std::move(field.error()));
  }
  if (auto done = gh.update_field_text(project_id, *item, *field, *customer_url); !done) {
    return std::unexpected(gh_failure(WriteStep::field_write, kCreateFieldWriteFailed, done.error()));
  }
  return {};
}

}  // namespace mw
