#pragma once
// Edits of a recipient written back to the recipient's item of the GitHub
// project through gh (the session's, when the caller passes it): the queued
// recipient edits (the sidebar's saves, the picker's link and create), as
// their first tries and the flusher apply them, and the Discord resolution.
// The database is only read. Each call blocks on gh, so it runs on a worker.

#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/core/recipient_fields.h"
#include "app/core/write_failure.h"
#include "integrations/github/gh_cli_client.h"
#include "integrations/github/project_client.h"

namespace mw {

class SqliteRepository;
struct AppConfig;

// Success, or the step that failed with its detail.
using WriteResult = std::expected<void, WriteFailure>;

// The project client of a write-back: on `known`, the gh the session's live
// client found once, when there is one; else gh is looked for now (a write
// made before the client's gh probe landed).
std::expected<github::GhCliClient, github::GhCliError> project_client(const std::optional<github::GhCliClient>& known);

// Sets the text field `field_name` of the recipient's project item to `value`.
WriteResult write_recipient_project_field(SqliteRepository& repository, const AppConfig& config,
                                          std::string_view recipient_id, std::string_view field_name,
                                          std::string_view value,
                                          const std::optional<github::GhCliClient>& known_gh = std::nullopt);

// The "discord_username" field.
WriteResult write_discord_username(SqliteRepository& repository, const AppConfig& config, std::string_view recipient_id,
                                   std::string_view username,
                                   const std::optional<github::GhCliClient>& known_gh = std::nullopt);

// Sets the single-select field "Purpose" to the option labelled `label`,
// looked up in `options` (as start-up read them) before anything else.
WriteResult write_recipient_purpose(SqliteRepository& repository, const AppConfig& config,
                                    std::string_view recipient_id, std::string_view label,
                                    std::span<const github::ProjectFieldOption> options,
                                    const std::optional<github::GhCliClient>& known_gh = std::nullopt);

// The queued edit of a recipient's project field, as the flusher and the
// save's first try apply it: the single-select option `option_id` when it
// carries one, else the text `value`.
WriteResult write_recipient_field(SqliteRepository& repository, std::string_view project_id,
                                  std::string_view recipient_id, std::string_view field, std::string_view value,
                                  const std::optional<std::string>& option_id, const github::GhCliClient& gh);

// The queued create of a recipient's project item: the draft item titled
// with the name, then its "Shopify Profile URL" when the edit carries one.
// Every try, the first one too, looks first for an item whose "Title" is the
// name among the project's rows and uses it instead of making a second one:
// a try whose answer was a failure may have made it, and so may another
// create of the same name.
WriteResult create_recipient_item(std::string_view project_id, std::string_view name,
                                  const std::optional<std::string>& customer_url, const github::GhCliClient& gh);

}  // namespace mw
