#include "app/actions/unit_issues.h"

#include <fmt/format.h>

#include <exception>

#include "app/actions/pending_edit_flusher.h"
#include "app/actions/unit_issue_claim.h"
#include "integrations/github/issue_bodies.h"
#include "integrations/github/unsure_writes.h"
#include "platform/debug_form.h"
#include "platform/log.h"
#include "platform/thread.h"
#include "service/db/repository.h"

namespace mw::actions {

DbResult<void> add_unit(SqliteRepository& database, std::string_view product_id, std::string_view serial) {
  return database.upsert_serial_instance(SerialInstance{.serial_id = std::string(serial),
                                                        .product_id = std::string(product_id),
                                                        .state = "Available",
                                                        .assigned_card_id = std::nullopt,
                                                        .assigned_at = std::nullopt,
                                                        .github_issue_number = std::nullopt});
}

namespace {

std::string unit_issue_title(std::string_view product_name, std::string_view serial) {
  return fmt::format("{} ({})", product_name, serial);
}

std::string new_unit_issue_body(const std::string& product_id, const std::string& serial) {
  return github::wrap_json_block(github::unit_issue_json(github::ProductUnitIssueBody{
      .serial_id = serial, .product_id = product_id, .state = "Available", .assigned_card_id = std::nullopt}));
}

// A product stored without an issue has no edit queued but its create: its
// body edits need the issue's number.
bool product_issue_queued(SqliteRepository& database, std::string_view product_id) {
  auto queued = database.entities_with_pending_edits(kProductEntity);
  return queued && queued->contains(std::string(product_id));
}

// The first try of the queued create, on its own worker; the claim keeps a
// second "create" of the unit from starting another meanwhile.
void first_unit_issue_try(const std::shared_ptr<SqliteRepository>& database, const github::FoundIssuesClient& found,
                          const std::string& product_id, const std::string& serial, std::int64_t edit_id,
                          const UnitSubIssueLog& log, const std::function<void()>& on_left_queued) {
  const github::SharedIssuesClient& issues = found.get();
  if (!issues) {
    logf("{} GhIssuesClient init failed: {}", log.tag, issues.error());
    if (on_left_queued) on_left_queued();
    return;
  }
  auto tried = try_queued_edit(*database, **issues, edit_id);
  if (!tried) {
    logf("{} Failed to create subissue: {}", log.tag, tried.error());
    if (on_left_queued) on_left_queued();
    return;
  }
  if (!*tried) return;  // the flusher took it first
  auto unit = database->get_product_unit(product_id, serial);
  if (unit && *unit && (*unit)->github_issue_number)
    logf("{} Created mw-unit subissue #{} for '{}'", log.tag, *(*unit)->github_issue_number, serial);
}

}  // namespace

void start_unit_sub_issue(std::shared_ptr<SqliteRepository> database, github::FoundIssuesClient issues,
                          const Product& product, const std::string& serial, const UnitSubIssueLog& log,
                          std::function<void()> on_left_queued) {
  auto claim = claim_unit_issue(*database, product.product_id, serial);
  if (!claim) {
    logf("{} No subissue for '{}': {}", log.tag, serial, claim.error());
    return;
  }
  const bool has_parent = product.github_issue_number.has_value();
  if (!has_parent && !product_issue_queued(*database, product.product_id)) {
    logf("{} Product {} {}, skipping subissue", log.tag, product.product_id, log.no_product_issue);
    return;
  }
  // Written as tried when its first try follows at once: that try may be
  // cut short by a quit, and the next attempt then looks on GitHub first.
  const NewPendingEdit row = pending_row({}, CreateUnitIssue{.product_id = product.product_id, .serial_id = serial});
  auto queued =
      database->queue_pending_edit(row, has_parent ? std::optional<std::string>(now_unix_secs_text()) : std::nullopt);
  if (!queued) {
    logf("{} Failed to queue the subissue for '{}': {}", log.tag, serial, to_string(queued.error()));
    if (on_left_queued) on_left_queued();
    return;
  }
  if (!has_parent) {
    // Behind its product's create, which the flusher applies first.
    logf("{} Product {} {}, subissue queued behind its create", log.tag, product.product_id, log.no_product_issue);
    wake_flusher();
    if (on_left_queued) on_left_queued();
    return;
  }
  (void)spawn_detached(
      std::string(log.thread),
      [issues = std::move(issues), database = std::move(database), serial, product_id = product.product_id,
       id = *queued, log, on_left_queued = std::move(on_left_queued), claim = std::move(*claim)] {
        try {
          first_unit_issue_try(database, issues, product_id, serial, id, log, on_left_queued);
        } catch (const std::exception& error) {
          logf("{} PANIC caught: {}", log.tag, error.what());
        } catch (...) {
          logf("{} PANIC caught: unknown", log.tag);
        }
      });
}

std::expected<void, std::string> create_queued_unit_issue(const CreateUnitIssue& create,
                                                          const github::GhIssuesClient& issues,
                                                          SqliteRepository& database) {
  auto unit = database.get_product_unit(create.product_id, create.serial_id);
  if (!unit) return std::unexpected("SQLite read error: " + to_string(unit.error()));
  if (!*unit || (*unit)->github_issue_number) return {};
  auto product = database.get_product(create.product_id);
  if (!product) return std::unexpected("SQLite read error: " + to_string(product.error()));
  if (!*product) return {};
  if (!(*product)->github_issue_number)
    return std::unexpected(std::string("CreateUnitIssue: product has no GH Issue yet"));
  auto created = issues.create_unit_sub_issue(static_cast<std::uint64_t>(*(*product)->github_issue_number),
                                              unit_issue_title((*product)->name, create.serial_id),
                                              new_unit_issue_body(create.product_id, create.serial_id));
  if (!created) return std::unexpected("GH subissue create failed: " + debug_form(created.error()));
  const auto number = static_cast<std::int64_t>(created->number);
  // Unstored, the unit's mark stays: the next attempt takes this issue.
  if (auto stored = database.set_serial_issue_number(create.product_id, create.serial_id, number); !stored)
    return std::unexpected("SQLite write error: " + to_string(stored.error()));
  github::clear_unsure(created->mark);
  return {};
}

}  // namespace mw::actions
