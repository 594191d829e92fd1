#pragma once
// Two pure steps of the sync cycle that turn the outside services' reports
// into the program's own terms: the project's rows into recipients (with the
// keys that came, changed or went), and an order's fulfilments into a card's
// shipment status. Neither writes anything; both run on the sync thread.
//
// It lives beside the clients it reads rather than in the store, since the
// store sits below them.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "integrations/github/project_client.h"
#include "integrations/github/project_recipients.h"
#include "integrations/http/listing.h"
#include "integrations/shopify/rest_client.h"

namespace mw::sync {

struct ProjectIngest {
  // One per keyed row, in row order, and why they are not the whole project:
  // every row dropped on the way from the answer counts, those the read
  // refused, those refused here for a field past its bound and those
  // without a key alike. Only a whole listing may take a recipient that is
  // not among them for gone, or file an order of theirs as nobody's.
  http::Listing<github::ProjectRecipient> recipients;
  std::vector<github::RecipientWarning> warnings;  // one per row without a key
  std::vector<std::string> added;                  // each key list: distinct keys, byte order
  std::vector<std::string> changed;
  std::vector<std::string> removed;
};

struct KeyDiff {
  std::vector<std::string> added;
  std::vector<std::string> changed;
  std::vector<std::string> removed;
};

// Reads every project row through `client` and compares the keys with
// `earlier`. A row whose item id, field name or field value is over
// http::kMaxStoredFieldBytes is refused first, with a log line naming its
// item id, and the ingest is not whole; so is one without a key (its
// warning); a partial ingest names no key removed. Fails only when the
// project read fails, with the client's error.
std::expected<ProjectIngest, github::GhCliError> ingest_project_recipients(
    const github::ProjectClient& client, std::string_view project_node_id, std::string_view second,
    const std::vector<github::ProjectRecipient>& earlier);

// Keys added, changed (item id or Discord fields differ) and removed; with
// repeated keys the last record of each list is the one compared.
KeyDiff diff_recipient_keys(const std::vector<github::ProjectRecipient>& earlier,
                            const std::vector<github::ProjectRecipient>& current);

struct ShipmentProjection {
  std::string status;                    // "Preparing", "Packing", "In Transit" or "Delivered"
  std::vector<std::string> product_ids;  // every fulfilment's, in order, duplicates kept
};

// The card status of one order's fulfilments: the furthest along of them.
ShipmentProjection shipment_projection(const std::vector<shopify::Fulfillment>& fulfillments);

}  // namespace mw::sync
