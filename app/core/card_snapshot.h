#pragma once
// The two mappings between a stored card and a CardSnapshot, the snapshot
// list that the window receives. Pure apart from the reads of
// for_each_card_snapshot; any thread may call them.

#include <functional>
#include <vector>

#include "app/core/locked_list.h"
#include "app/core/service_client.h"
#include "integrations/github/project_recipients.h"
#include "service/db/records.h"
#include "service/db/repository.h"

namespace mw {

// What a card shows of its recipient, read from the stored row or from the
// project's row; a snapshot takes it whole through `set_recipient_fields`.
struct RecipientFields {
  std::vector<std::string> product_names;
  std::vector<std::string> product_shopify_urls;
  std::optional<std::string> discord_username;
  std::optional<std::string> discord_user_id;
  std::optional<std::string> purpose;
  std::optional<std::string> purpose_color;
  std::optional<std::string> vision_rx_od;
  std::optional<std::string> vision_rx_os;
};

RecipientFields recipient_fields(const Recipient& stored);
RecipientFields recipient_fields(const github::ProjectRecipient& project);
void set_recipient_fields(CardSnapshot& snapshot, RecipientFields fields);

// The stored card joined with its recipient (none: the recipient fields stay
// empty). Unparsable product references give an empty list.
CardSnapshot card_snapshot_from_rows(Card card, const Recipient* recipient);

// The row the sync writes for a snapshot: no issue number, the references as
// compact JSON, `recipient_id` equal to `card_id` unless the card is unassigned.
Card to_card_row(const CardSnapshot& snapshot);

// Every card once: each stored card, in card_id order, joined with the
// recipient whose id is its card_id, then a copy of each kept `unassigned`
// snapshot whose card id no stored row has (the stored row stands for the
// snapshot it was written from). Each is completed from the store: whether
// a unit of it sits on another card or none, whether some but not all of two or more units are returning,
// and the product and unit behind each item square, each handed to `visit`
// as it is read: no list of rows or snapshots is held. Four bulk reads
// whatever the number of cards. Runs on the sync thread (and once at
// start-up). `visit` runs under the
// store's lock while it reads the cards and must not use the store. A failed
// read of the units or products visits nothing; a failed read of the cards
// stops part way. Either way the caller must drop what it was given.
DbResult<void> for_each_card_snapshot(SqliteRepository& database, const LockedList<CardSnapshot>& unassigned,
                                      const std::function<void(CardSnapshot&&)>& visit);

// The newest cards as SqliteRepository::for_each_newest_card picks them,
// completed as for_each_card_snapshot completes every card, in card_id
// order; no unassigned copies.
DbResult<NewestCards> for_each_newest_card_snapshot(SqliteRepository& database, std::size_t limit,
                                                    const std::function<void(CardSnapshot&&)>& visit);

}  // namespace mw
