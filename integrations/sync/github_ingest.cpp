#include "integrations/sync/github_ingest.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>

#include "integrations/http/json_read.h"
#include "platform/field_bounds.h"
#include "platform/log.h"

namespace mw::sync {
namespace {

using github::ProjectRecipient;

// Ordered by key bytes, so the key lists come out sorted.
std::map<std::string, const ProjectRecipient*, std::less<>> index_by_key(const std::vector<ProjectRecipient>& list) {
  std::map<std::string, const ProjectRecipient*, std::less<>> index;
  for (const auto& r : list) index[r.recipient_key] = &r;  // the last record of a key wins
  return index;
}

bool differs(const ProjectRecipient& a, const ProjectRecipient& b) {
  return a.item_id != b.item_id || a.discord_username != b.discord_username || a.discord_user_id != b.discord_user_id;
}

// A row's key is cut from its fields, so fields within the bound give a key
// within it too. Each field is held to its own bound, the one its saves keep;
// the row holds only the fields the program reads, and an option's colour.
bool row_fits(const github::ProjectRow& row) {
  if (!bounds::within(bounds::kProjectItemId, row.item_id)) return false;
  return std::ranges::all_of(row.fields, [](const auto& field) {
    const bounds::FieldBound* bound = bounds::project_field(field.first);
    return field.first.size() <= bounds::kTextBytes &&
           bounds::within(bound ? *bound : bounds::kOptionColor, field.second);
  });
}

int fulfillment_rank(const std::optional<std::string>& shipment_status) {
  if (!shipment_status) return 1;
  const std::string_view s = *shipment_status;
  if (s == "delivered") return 4;
  for (std::string_view t : {"in_transit", "out_for_delivery", "attempted_delivery", "ready_for_pickup", "failure"}) {
    if (s == t) return 3;
  }
  for (std::string_view t : {"label_printed", "label_purchased", "confirmed"}) {
    if (s == t) return 2;
  }
  logf("[shipment_projection] Unrecognized shipment_status: {}", s);
  return 1;
}

}  // namespace

KeyDiff diff_recipient_keys(const std::vector<ProjectRecipient>& earlier,
                            const std::vector<ProjectRecipient>& current) {
  const auto before = index_by_key(earlier);
  const auto now = index_by_key(current);
  KeyDiff diff;
  for (const auto& [key, record] : now) {
    const auto it = before.find(key);
    if (it == before.end()) {
      diff.added.push_back(key);
    } else if (differs(*it->second, *record)) {
      diff.changed.push_back(key);
    }
  }
  for (const auto& [key, record] : before) {
    if (!now.contains(key)) diff.removed.push_back(key);
  }
  return diff;
}

std::expected<ProjectIngest, github::GhCliError> ingest_project_recipients(
    const github::ProjectClient& client, std::string_view project_node_id, std::string_view second,
    const std::vector<ProjectRecipient>& earlier) {
  auto listing = client.fetch_project_rows(project_node_id, second);
  if (!listing) return std::unexpected(listing.error());
  std::erase_if(listing->rows, [&](const github::ProjectRow& row) {
    if (row_fits(row)) return false;
    logf("[ingest] Refusing project item {}: a field over {} bytes", log_id(row.item_id), http::kMaxStoredFieldBytes);
    listing->leave_out(
        fmt::format("refused item {}: a field over {} bytes", log_id(row.item_id), http::kMaxStoredFieldBytes));
    return true;
  });
  auto converted = github::project_rows_to_recipients(listing->rows);
  // A row without a key may be the recipient an order belongs to, as much as
  // a row the read refused.
  for (const github::RecipientWarning& w : converted.warnings)
    listing->leave_out(fmt::format("refused item {}: {}", log_id(w.item_id), w.message));
  auto diff = diff_recipient_keys(earlier, converted.recipients);
  // A key missing from a partial read may be on a row that was left out.
  if (!listing->whole()) diff.removed.clear();
  return ProjectIngest{.recipients = {std::move(converted.recipients), std::move(listing->left_out)},
                       .warnings = std::move(converted.warnings),
                       .added = std::move(diff.added),
                       .changed = std::move(diff.changed),
                       .removed = std::move(diff.removed)};
}

ShipmentProjection shipment_projection(const std::vector<shopify::Fulfillment>& fulfillments) {
  ShipmentProjection out;
  for (const auto& f : fulfillments)
    out.product_ids.insert(out.product_ids.end(), f.product_ids.begin(), f.product_ids.end());
  if (fulfillments.empty()) {
    out.status = "Preparing";
    return out;
  }
  int best = 0;
  for (const auto& f : fulfillments) best = std::max(best, fulfillment_rank(f.shipment_status));
  out.status = best == 4 ? "Delivered" : best == 3 ? "In Transit" : "Packing";
  return out;
}

}  // namespace mw::sync
