#include "app/actions/unit_issues.h"

#include <fmt/format.h>

#include <exception>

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

void start_unit_sub_issue(std::shared_ptr<SqliteRepository> database, github::FoundIssuesClient issues,
                          const Product& product, const std::string& serial, const UnitSubIssueLog& log) {
  auto claim = claim_unit_issue(*database, product.product_id, serial);
  if (!claim) {
    logf("{} No subissue for '{}': {}", log.tag, serial, claim.error());
    return;
  }
  (void)spawn_detached(std::string(log.thread),
                       [number = product.github_issue_number, id = product.product_id, name = product.name, serial,
                        issues = std::move(issues), database = std::move(database), log, claim = std::move(*claim)] {
                         try {
                           create_unit_sub_issue(number, id, name, serial, issues.get(), database.get(), log);
                         } catch (const std::exception& error) {
                           logf("{} PANIC caught: {}", log.tag, error.what());
                         } catch (...) {
                           logf("{} PANIC caught: unknown", log.tag);
                         }
                       });
}

void create_unit_sub_issue(std::optional<std::int64_t> product_issue_number, const std::string& product_id,
                           const std::string& product_name, const std::string& serial,
                           const github::SharedIssuesClient& issues, SqliteRepository* database,
                           const UnitSubIssueLog& log) {
  if (!product_issue_number) {
    logf("{} Product {} {}, skipping subissue", log.tag, product_id, log.no_product_issue);
    return;
  }
  const std::string title = fmt::format("{} ({})", product_name, serial);
  const std::string body = github::wrap_json_block(github::unit_issue_json(github::ProductUnitIssueBody{
      .serial_id = serial, .product_id = product_id, .state = "Available", .assigned_card_id = std::nullopt}));
  if (!issues) {
    logf("{} GhIssuesClient init failed: {}", log.tag, issues.error());
    return;
  }
  auto created = (*issues)->create_unit_sub_issue(static_cast<std::uint64_t>(*product_issue_number), title, body);
  if (!created) {
    logf("{} Failed to create subissue: {}", log.tag, debug_form(created.error()));
    return;
  }
  if (!database) return;
  const auto number = static_cast<std::int64_t>(created->number);
  // Unstored, the unit's mark stays: the next attempt takes this issue.
  if (auto stored = database->set_serial_issue_number(product_id, serial, number); !stored) {
    logf("{} Failed to set issue number for {}: {}", log.tag, serial, debug_form(stored.error()));
    return;
  }
  github::clear_unsure(created->mark);
  logf("{} Created mw-unit subissue #{} for '{}'", log.tag, number, serial);
}

}  // namespace mw::actions
