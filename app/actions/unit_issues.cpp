#include "app/actions/unit_issues.h"

#include "app/actions/queue/first_try.h"
#include "app/actions/queue/pending_edit_flusher.h"
#include "app/actions/queue/queue_edits.h"
#include "app/actions/unit_issue_claim.h"
#include "platform/log.h"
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

// A product stored without an issue has no edit queued but its create: its
// body edits need the issue's number.
bool product_issue_queued(SqliteRepository& database, std::string_view product_id) {
  auto queued = database.entities_with_pending_edits(kProductEntity);
  return queued && queued->contains(std::string(product_id));
}

// The first try's lines; the claim, held until they are written, keeps a
// second "create" of the unit from starting another meanwhile.
void log_unit_issue_try(SqliteRepository& database, const std::string& product_id, const std::string& serial,
                        const TryResult& tried, const UnitSubIssueLog& log,
                        const std::function<void()>& on_left_queued) {
  if (!tried) {
    if (tried.error().step == WriteStep::no_gh)
      logf("{} GhIssuesClient init failed: {}", log.tag, tried.error().detail);
    else
      logf("{} Failed to create subissue: {}", log.tag, tried.error().message());
    if (on_left_queued) on_left_queued();
    return;
  }
  if (!*tried) return;  // the flusher took it first
  auto unit = database.get_product_unit(product_id, serial);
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
  auto queued = queue_unit_issue_create(*database, product.product_id, serial, has_parent);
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
  start_first_try(std::string(log.thread), database, std::move(issues), *queued,
                  [database, serial, product_id = product.product_id, log, on_left_queued = std::move(on_left_queued),
                   claim = std::move(*claim)](const TryResult& tried) {
                    log_unit_issue_try(*database, product_id, serial, tried, log, on_left_queued);
                  });
}

}  // namespace mw::actions
