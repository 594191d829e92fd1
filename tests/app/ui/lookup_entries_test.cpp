// The flat entries behind the lookup's result list: which entries the
// expanded product brings, and how a change reaches the view (inserted and
// removed entries, changed ones in place, never a reset).
#include <QSignalSpy>
#include <algorithm>

#include "app/window/lookup_entries.h"
#include "tests/app/ui/lookup_fixture.h"

namespace mw::test {
namespace {

std::vector<std::string> kinds_and_names(const std::vector<LookupEntry>& entries) {
  static const char* const names[] = {"product",       "available-label", "available-unit", "assigned-label",
                                      "assigned-unit", "new-serial",      "create-unit"};
  std::vector<std::string> out;
  for (const LookupEntry& entry : entries)
    out.push_back(std::string(names[static_cast<int>(entry.kind)]) + " " +
                  (entry.unit.serial_id.empty() ? entry.product.product_id : entry.unit.serial_id));
  return out;
}

TEST(LookupEntries, TheExpandedProductBringsItsSectionsMatchingUnitsAndEntries) {
  std::vector<LookupProduct> rows = lookup_fixture();
  rows[0].units[1].matches_query = false;
  EXPECT_EQ(kinds_and_names(lookup_entries(rows, "", "")),
            (std::vector<std::string>{"product p-headset", "product p-pad", "product p-charger"}));
  const std::vector<LookupEntry> expanded = lookup_entries(rows, "p-headset", "p-headset");
  EXPECT_EQ(kinds_and_names(expanded),
            (std::vector<std::string>{"product p-headset", "available-label p-headset", "available-unit HS-001",
                                      "assigned-label p-headset", "assigned-unit HS-104", "new-serial p-headset",
                                      "create-unit p-headset", "product p-pad", "product p-charger"}));
  EXPECT_EQ(expanded[0].shown_available, 1);
  EXPECT_EQ(expanded[0].shown_assigned, 1);
  EXPECT_TRUE(expanded[0].product.units.empty());
  // A product without units: only "Create New Unit"; the field stays with
  // the product it was opened for.
  EXPECT_EQ(kinds_and_names(lookup_entries(rows, "p-pad", "p-headset")),
            (std::vector<std::string>{"product p-headset", "product p-pad", "create-unit p-pad", "product p-charger"}));
}

QVariant role(const LookupEntriesModel& model, int row, const char* name) {
  return model.data(model.index(row), model.roleNames().key(name));
}

TEST(LookupEntries, ChangesReachTheViewAsInsertionsRemovalsAndInPlaceUpdates) {
  ListModel<LookupProduct> results;
  results.replace(lookup_fixture());
  LookupEntriesModel model;
  model.set_results(&results);
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
  ASSERT_EQ(model.rowCount(), 3);

  model.set_expanded_product_id("p-headset");
  ASSERT_EQ(inserted.size(), 1);
  EXPECT_EQ(inserted[0][1].toInt(), 1);
  EXPECT_EQ(inserted[0][2].toInt(), 6);  // two labels, three units, "Create New Unit"
  EXPECT_EQ(model.rowCount(), 9);
  EXPECT_EQ(role(model, 0, "kind").toString(), "product");
  EXPECT_EQ(role(model, 0, "shown_available").toInt(), 2);
  EXPECT_EQ(role(model, 5, "kind").toString(), "assigned-unit");
  EXPECT_EQ(role(model, 5, "unit").toMap().value("serial_id").toString(), "HS-104");
  EXPECT_EQ(role(model, 5, "product").toMap().value("product_id").toString(), "p-headset");

  // A catalogue refresh that changes one unit's state, row by row: one
  // rebuild after the last row, and only the entries that changed.
  changed.clear();
  std::vector<LookupProduct> refreshed = lookup_fixture();
  refreshed[0].units[0].state = "Processing";
  refreshed[2].name = "Dock Charger II";
  results.replace(refreshed);
  QCoreApplication::processEvents();
  EXPECT_EQ(changed.size(), 2);
  EXPECT_EQ(inserted.size(), 1);
  EXPECT_EQ(removed.size(), 0);

  model.set_expanded_product_id("p-charger");
  EXPECT_EQ(removed.size(), 1);
  EXPECT_EQ(inserted.size(), 2);
  EXPECT_EQ(model.rowCount(), 3 + 3);  // the charger's label, unit and "Create New Unit"
  EXPECT_EQ(resets.size(), 0);

  // Only a new order starts over.
  std::vector<LookupProduct> reversed = lookup_fixture();
  std::ranges::reverse(reversed);
  results.replace(reversed);
  QCoreApplication::processEvents();
  EXPECT_EQ(resets.size(), 1);
  EXPECT_EQ(role(model, 0, "product").toMap().value("product_id").toString(), "p-charger");
  EXPECT_EQ(role(model, 3, "kind").toString(), "create-unit");
}

// The keys pass over what a key cannot choose: labels, the serial field, a
// unit already on the card and a header the list does not show.
TEST(LookupEntries, KeysStepOnlyOverEntriesAKeyCanChoose) {
  std::vector<LookupProduct> rows = lookup_fixture();
  rows[0].units[0].is_on_card = true;
  rows[1].needs_serial = false;
  const std::vector<LookupEntry> entries = lookup_entries(rows, "p-headset", "p-headset");
  // 0 headset, 1 label, 2 HS-001 (on the card), 3 HS-002, 4 label, 5 HS-104,
  // 6 serial field, 7 Create New Unit, 8 pad (hidden header), 9 charger.
  ASSERT_EQ(entries.size(), 10u);
  const struct {
    int from;
    int step;
    int to;
  } cases[] = {
      {-1, 1, 0}, {0, 1, 3},  {3, 1, 5},  {5, 1, 7},   {7, 1, 9},  {9, 1, -1},
      {9, -1, 7}, {7, -1, 5}, {3, -1, 0}, {0, -1, -1}, {4, 0, -1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(next_lookup_choice(entries, c.from, c.step), c.to) << c.from << " by " << c.step;
}

// What each key does from where the mark stands: a mark on an entry no key
// can choose starts at the first choosable one, Up from that one leaves the
// rows, Right marks only a product's "+" and a move marks the new row.
TEST(LookupEntries, AKeyMovesTheMarkOrChoosesFromTheEntryItStartsAt) {
  std::vector<LookupProduct> rows = lookup_fixture();
  rows[0].units[0].is_on_card = true;
  rows[1].needs_serial = false;
  rows[2].is_on_card = true;
  const std::vector<LookupEntry> entries = lookup_entries(rows, "p-headset", "p-headset");
  // As above: 0 headset, 3 HS-002, 5 HS-104, 7 Create New Unit and 9 the
  // charger (on the card: no "+") are the choosable ones.
  using K = LookupKey;
  const struct {
    int current;
    bool add_marked;
    K key;
    LookupKeyStep step;  // start, current, add_marked, accepted, leave, choose
  } cases[] = {
      {0, false, K::down, {0, 3, false, true, false, false}},  {0, true, K::down, {0, 3, false, true, false, false}},
      {9, false, K::down, {9, 9, false, true, false, false}},  {3, false, K::up, {3, 0, false, true, false, false}},
      {0, true, K::up, {0, 0, true, true, true, false}},       {-1, false, K::up, {0, 0, false, true, true, false}},
      {6, false, K::down, {0, 3, false, true, false, false}},  {0, false, K::right, {0, 0, true, true, false, false}},
      {0, true, K::left, {0, 0, false, true, false, false}},   {9, false, K::right, {9, 9, false, true, false, false}},
      {3, false, K::right, {3, 3, false, true, false, false}}, {0, true, K::choose, {0, 0, true, true, false, true}},
      {2, true, K::choose, {0, 0, false, true, false, true}},  {5, true, K::other, {5, 5, true, false, false, false}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(lookup_key_step(entries, c.current, c.add_marked, c.key), c.step)
        << c.current << " key " << static_cast<int>(c.key);
  EXPECT_EQ(lookup_key_step({}, -1, false, K::down), (LookupKeyStep{-1, -1, false, true, false, false}));
}

}  // namespace
}  // namespace mw::test
