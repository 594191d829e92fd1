/*
 * Checks how project rows become recipients, how those compare with an earlier list, and how an
 * order's fulfilments become one shipment status. RowsClient takes the place of the project
 * service, so ingest_project_recipients runs on rows built here. A row it cannot use lands in
 * left_out and the ingest goes on, while a failed read is handed back as it came. The shipment
 * tests need no client and call shipment_projection directly.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "integrations/sync/github_ingest.h"

namespace mw::sync {
namespace {

using github::GhCliError;
using github::ProjectRecipient;
using github::ProjectRow;
using shopify::Fulfillment;
using Strings = std::vector<std::string>;

using Rows = github::ProjectResult<http::Listing<ProjectRow>>;

// Answers fetch_project_rows from a fixed list (or an error); nothing else is used.
class RowsClient : public github::ProjectClient {
 public:
  // A plain list becomes a listing with nothing left out; the other constructor takes a ready
  // result, which is how a test puts in an error.
  explicit RowsClient(std::vector<ProjectRow> rows) : rows_(http::Listing<ProjectRow>{.rows = std::move(rows)}) {}
  explicit RowsClient(Rows rows) : rows_(std::move(rows)) {}
  // Gives the same rows on each call and records both arguments, so a test can check what was
  // asked and how often.
  Rows fetch_project_rows(std::string_view id, std::string_view second) const override {
    calls.emplace_back(std::string(id), std::string(second));
    return rows_;
  }
  github::ProjectResult<std::optional<std::string>> fetch_field_id(std::string_view, std::string_view) const override {
    return std::nullopt;
  }
  github::ProjectResult<void> update_field_text(std::string_view, std::string_view, std::string_view,
                                                std::string_view) const override {
    return {};
  }
  github::ProjectResult<std::vector<github::ProjectFieldOption>> fetch_single_select_field(
      std::string_view, std::string_view) const override {
    return std::vector<github::ProjectFieldOption>{};
  }
  github::ProjectResult<void> update_field_single_select(std::string_view, std::string_view, std::string_view,
                                                         std::string_view) const override {
    return {};
  }
  github::ProjectResult<std::string> create_draft_item(std::string_view, std::string_view) const override {
    return std::string();
  }
  // Mutable because the fetch that fills it is const in the interface.
  mutable std::vector<std::pair<std::string, std::string>> calls;

 private:
  Rows rows_;
};

// An empty discord_id or purpose leaves the field out of the row instead of adding an empty text.
ProjectRow row(std::string item, std::string title, std::string discord_id = "", std::string purpose = "") {
  ProjectRow r{std::move(item), {{"Title", std::move(title)}}};
  if (!discord_id.empty()) r.fields["discord_user_id"] = discord_id;
  if (!purpose.empty()) r.fields["Purpose"] = purpose;
  return r;
}

ProjectRecipient recipient(std::string item, std::string key, std::optional<std::string> discord_id = {},
                           std::optional<std::string> purpose = {}) {
  return {.item_id = std::move(item),
          .recipient_key = std::move(key),
          .discord_user_id = std::move(discord_id),
          .purpose = std::move(purpose)};
}

// Bea's id goes from 111 to 222, so she is changed; Zed has no row any more, so he is removed; Cal
// is new and named once, though two rows carry the key.
TEST(ProjectIngest, ReportsAddedChangedAndRemovedKeysInByteOrder) {
  RowsClient client(std::vector<ProjectRow>{row("I2", "Bea", "222"), row("I3", "Cal"), row("I4", "Cal"),
                                            row("I6", "Ann", "", "Beta")});
  const std::vector<ProjectRecipient> earlier = {recipient("I1", "Zed"), recipient("I2", "Bea", "111"),
                                                 recipient("I6", "Ann", {}, "Alpha")};
  auto ingest = ingest_project_recipients(client, "PVT_1", "", earlier);
  ASSERT_TRUE(ingest.has_value());
  EXPECT_EQ(client.calls, (std::vector<std::pair<std::string, std::string>>{{"PVT_1", ""}}));
  EXPECT_EQ(ingest->recipients.rows.size(), 4u);  // the two "Cal" rows stay two records
  EXPECT_TRUE(ingest->recipients.whole());
  EXPECT_TRUE(ingest->warnings.empty());
  EXPECT_EQ(ingest->added, Strings{"Cal"});
  EXPECT_EQ(ingest->changed, Strings{"Bea"});  // a Purpose change alone ("Ann") is not compared
  EXPECT_EQ(ingest->removed, Strings{"Zed"});
}

// A row the ingest finds no key for is left out as much as one the read
// refused: the order it would have filed may be that recipient's, and a key
// on it may be the one the earlier list holds.
TEST(ProjectIngest, ARowWithoutAKeyLeavesTheIngestPartialAndNamesNoKeyRemoved) {
  // The first four rows give no usable key. The last two have a good title but an odd space or a
  // zero-width character in the item id, which costs the row just the same.
  const struct {
    const char* name;
    ProjectRow row;
  } cases[] = {
      {"a blank title", row("PVTI_bob", "  \t ")},
      {"a tab in the title", row("PVTI_bob", "Bob\tBuilder")},
      {"a right-to-left override in the title", row("PVTI_bob", "Bob \u202e Builder")},
      {"no title", ProjectRow{"PVTI_bob", {{"Purpose", "Friend"}}}},
      {"a no-break space in the id", row("PVTI\u00a0bob", "Bob Builder")},
      {"a zero-width non-joiner in the id", row("PVTI\u200cbob", "Bob Builder")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RowsClient client(std::vector<ProjectRow>{row("PVTI_ann", "Ann"), c.row});
    // The earlier list holds Bob, so comparing keys alone would report him removed.
    auto ingest =
        ingest_project_recipients(client, "PVT_1", "", {recipient("PVTI_ann", "Ann"), recipient("PVTI_bob", "Bob")});
    ASSERT_TRUE(ingest.has_value());
    ASSERT_EQ(ingest->recipients.rows.size(), 1u);
    EXPECT_EQ(ingest->recipients.rows[0].recipient_key, "Ann");
    ASSERT_EQ(ingest->warnings.size(), 1u);
    EXPECT_EQ(ingest->warnings[0].item_id, c.row.item_id);
    ASSERT_EQ(ingest->recipients.left_out.size(), 1u);
    EXPECT_THAT(ingest->recipients.left_out[0], testing::StartsWith("refused item PVTI"));
    // The refused row is reported in two places, as a warning for the item and as a left_out text
    // that contains the same message.
    EXPECT_THAT(ingest->recipients.left_out[0], testing::HasSubstr(ingest->warnings[0].message));
    EXPECT_TRUE(ingest->removed.empty());
  }
}

TEST(ProjectIngest, EmptyEarlierListAddsEveryDistinctKeyAndAFailedReadIsReturnedUnchanged) {
  // The two "b" rows give one key. Case is kept, and byte order puts "B" (0x42) before "a" (0x61)
  // and "b" (0x62).
  RowsClient client(std::vector<ProjectRow>{row("I1", "b"), row("I2", "B"), row("I3", "a"), row("I4", "b")});
  auto ingest = ingest_project_recipients(client, "PVT_1", "", {});
  ASSERT_TRUE(ingest.has_value());
  EXPECT_EQ(ingest->added, (Strings{"B", "a", "b"}));
  EXPECT_TRUE(ingest->changed.empty() && ingest->removed.empty());

  RowsClient failing(Rows(std::unexpected(GhCliError::transport("boom"))));
  auto failed = ingest_project_recipients(failing, "PVT_1", "x", {});
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), GhCliError::transport("boom"));
}

TEST(ProjectIngest, RowsHoldingATextPastTheBoundAreRefusedByItemId) {
  const std::string big(4097, 'x');
  const std::string most(4096, 'x');
  ProjectRow long_name = row("I4", "Dee");
  long_name.fields[big] = "v";
  // Each refused row breaks the bound in a different place: the title, the discord id, a field's
  // name and the item id itself.
  RowsClient client(
      std::vector<ProjectRow>{row("I1", big), row("I2", "Bea", big), row("I3", most), long_name, row(big, "Eve")});
  testing::internal::CaptureStderr();
  auto ingest = ingest_project_recipients(client, "PVT_1", "", {});
  const std::string err = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(ingest.has_value());
  ASSERT_EQ(ingest->recipients.rows.size(), 1u);  // a key of exactly 4096 bytes is kept
  EXPECT_EQ(ingest->recipients.rows[0].item_id, "I3");
  EXPECT_EQ(ingest->recipients.left_out.size(), 4u);
  // Oversized rows are told on stderr and in left_out, not as warnings, unlike rows without a key.
  EXPECT_TRUE(ingest->warnings.empty());
  // The last item id is itself 4097 bytes long, so the log shows its first 64 and an ellipsis.
  EXPECT_EQ(err,
            "[ingest] Refusing project item I1: a field over 4096 bytes\n"
            "[ingest] Refusing project item I2: a field over 4096 bytes\n"
            "[ingest] Refusing project item I4: a field over 4096 bytes\n"
            "[ingest] Refusing project item " +
                std::string(64, 'x') + "…: a field over 4096 bytes\n");
}

TEST(KeyDiff, LastRecordOfARepeatedKeyIsCompared) {
  // The new list holds k with 1 and then with 2; the last one matches the earlier 2, so nothing
  // changed. In the second call the id is gone where the earlier record had 1, and losing an id
  // counts as a change.
  const auto diff =
      diff_recipient_keys({recipient("I1", "k", "1"), recipient("I1", "k", "2")}, {recipient("I1", "k", "2")});
  EXPECT_TRUE(diff.changed.empty());
  EXPECT_EQ(diff_recipient_keys({recipient("I1", "k")}, {recipient("I1", "k", "1")}).changed, Strings{"k"});
}

// The status stays "success", so the cases below differ only in shipment status and products.
Fulfillment fulfillment(std::optional<std::string> shipment_status, Strings products = {}) {
  return {.order_id = "1",
          .status = "success",
          .shipment_status = std::move(shipment_status),
          .product_ids = std::move(products)};
}

TEST(ShipmentProjection, FurthestFulfilmentWins) {
  // No fulfilments at all means Preparing, and a single one without a known shipment status
  // already means Packing. With several, the furthest stage counts whatever its position:
  // in_transit wins from second place, delivered from first. A failure counts as In Transit, not
  // as a step back.
  struct Case {
    std::vector<Fulfillment> fulfillments;
    std::string status;
  } cases[] = {
      {{}, "Preparing"},
      {{fulfillment(std::nullopt)}, "Packing"},
      {{fulfillment("Delivered")}, "Packing"},  // case-sensitive: unrecognised
      {{fulfillment("confirmed"), fulfillment("in_transit")}, "In Transit"},
      {{fulfillment("delivered"), fulfillment("label_printed")}, "Delivered"},
      {{fulfillment("failure")}, "In Transit"},
      {{fulfillment("label_purchased")}, "Packing"},
  };
  for (const auto& c : cases) EXPECT_EQ(shipment_projection(c.fulfillments).status, c.status);

  // Product ids are joined in fulfilment order and repeats stay, also from the less advanced
  // fulfilment: {7, 8} and {7} give 7, 8, 7.
  const auto both = shipment_projection({fulfillment("confirmed", {"7", "8"}), fulfillment("delivered", {"7"})});
  EXPECT_EQ(both.product_ids, (Strings{"7", "8", "7"}));
}

// Three fulfilments give two lines, because a missing shipment status is not logged as an
// unrecognised one.
TEST(ShipmentProjection, LogsEachUnrecognisedStatusOnce) {
  testing::internal::CaptureStderr();
  shipment_projection({fulfillment("Delivered"), fulfillment(std::nullopt), fulfillment("weird")});
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "[shipment_projection] Unrecognized shipment_status: Delivered\n"
            "[shipment_projection] Unrecognized shipment_status: weird\n");
}

}  // namespace
}  // namespace mw::sync
