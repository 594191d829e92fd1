// The row records and the one list model that serves them all.
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "app/board/rows.h"
#include "app/window/list_model.h"

namespace mw {
namespace {

// CardData is an aggregate, so a const object without an initialiser compiles only while each
// plain number, flag or pointer in it has a default member initialiser. A new int field without
// one breaks this line rather than showing an indeterminate value.
TEST(WindowRows, DefaultCardRowIsEmpty) {
  const CardData row;
  EXPECT_EQ(row.recipient_name, "");
  EXPECT_EQ(row.archive_state, 0);
  EXPECT_EQ(row.purpose_color, Argb{0});
  EXPECT_TRUE(row.avatar.empty());
  EXPECT_TRUE(row.item_squares.empty());
  EXPECT_TRUE(row.notes.empty());
  EXPECT_FALSE(row.show_refresh);
}

// Collects the names in the order in which RowFields visits them. The visit needs no Row object;
// the callback's second argument is ignored here.
template <typename Row>
std::vector<std::string> field_names() {
  std::vector<std::string> names;
  RowFields<Row>::each([&](const char* name, auto) { names.emplace_back(name); });
  return names;
}

// ItemSquare is pinned name by name, CardData at chosen positions, the other records by count
// alone, so a field added to any of them means an edit here.
TEST(WindowRows, FieldsKeepTheirDeclaredOrder) {
  const auto card = field_names<CardData>();
  // Must be an ASSERT: card[33] below is an unchecked access, and with 35 names it is the last but
  // one.
  ASSERT_EQ(card.size(), 35u);
  EXPECT_EQ(card.front(), "recipient_name");
  EXPECT_EQ(card[3], "item_squares");
  EXPECT_EQ(card[33], "avatar");
  EXPECT_EQ(card.back(), "notes");
  EXPECT_EQ(
      field_names<ItemSquare>(),
      (std::vector<std::string>{"item_id", "display_name", "initials", "bg_color_index", "has_image", "image_url",
                                "is_dimmed", "product_name", "product_id", "serial_id", "serial_label", "image"}));
  EXPECT_EQ(field_names<RecipientTile>().size(), 11u);
  EXPECT_EQ(field_names<ProductTile>().size(), 7u);
  EXPECT_EQ(field_names<LookupProduct>().size(), 9u);
  EXPECT_EQ(field_names<LookupUnit>().size(), 9u);
}

// One row travels the whole way: a plain field, a colour and a nested list are read by role, then
// the same row as a map through get.
TEST(WindowRows, ModelShowsFieldsAsRolesAndNestedListsAsMaps) {
  ListModel<CardData> model;
  CardData row{.recipient_name = "Ada", .archive_state = 2, .purpose_color = kOpaqueWhite};
  row.item_squares.push_back(ItemSquare{.item_id = "SN-1", .bg_color_index = 3});
  model.replace({row});

  const auto roles = model.roleNames();
  // Roles are looked up by field name, so the test does not depend on role numbers. QHash::key
  // answers 0 for a name it does not hold.
  const int name_role = roles.key("recipient_name");
  const int squares_role = roles.key("item_squares");
  EXPECT_EQ(model.data(model.index(0), name_role).toString(), QStringLiteral("Ada"));
  EXPECT_EQ(model.data(model.index(0), roles.key("purpose_color")).value<QColor>(), QColor(Qt::white));
  const QVariantList squares = model.data(model.index(0), squares_role).toList();
  ASSERT_EQ(squares.size(), 1);
  EXPECT_EQ(squares[0].toMap().value("item_id").toString(), QStringLiteral("SN-1"));
  EXPECT_EQ(squares[0].toMap().value("bg_color_index").toInt(), 3);
  EXPECT_EQ(model.get(0).value("archive_state").toInt(), 2);
  // Index 1 is one past the only row: data must give an invalid QVariant and row an empty
  // optional.
  EXPECT_FALSE(model.data(model.index(1), name_role).isValid());
  EXPECT_FALSE(model.row(1).has_value());
}

// With three rows before and after, replace compares old and new and signals only the row that
// differs, so a view keeps its state for the others.
TEST(WindowRows, SameCountUpdatesChangedRowsInPlace) {
  ListModel<PickerRecipient> model;
  model.replace({{"Ada", "ada"}, {"Bo", "bo"}, {"Cy", "cy"}});
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

  model.replace({{"Ada", "ada"}, {"Bea", "bo"}, {"Cy", "cy"}});
  EXPECT_EQ(resets.count(), 0);
  ASSERT_EQ(changes.count(), 1);
  // The first argument of dataChanged is the top-left index of the changed range, here row 1,
  // where Bo became Bea.
  EXPECT_EQ(changes[0][0].value<QModelIndex>().row(), 1);
  EXPECT_EQ(model.at(1)->label, "Bea");

  // Row 2 is the last of three and adds one dataChanged, making two in total. Row 3 is past the
  // end: set_row returns false and signals nothing.
  EXPECT_TRUE(model.set_row(2, {"Cyd", "cy"}));
  EXPECT_FALSE(model.set_row(3, {"nobody", ""}));
  EXPECT_EQ(changes.count(), 2);
}

// The count goes 0, 1, 0, and each step gives one reset and one count_changed.
TEST(WindowRows, CountChangeResetsTheModel) {
  ListModel<DetailUnit> model;
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy counts(&model, &RowListModel::count_changed);
  model.replace({DetailUnit{.serial_id = "A"}});
  model.replace(std::vector<DetailUnit>{});
  EXPECT_EQ(resets.count(), 2);
  EXPECT_EQ(counts.count(), 2);
  EXPECT_EQ(model.count(), 0);
}

// A lazy source that only adds rows after those a view has read keeps them:
// the new rows are inserted after them. A read row that would change resets
// the model as any other change of the count does.
TEST(WindowRows, LazyRowsAfterUnchangedReadRowsAreInserted) {
  ListModel<PickerRecipient> model;
  model.replace({{"Ada", "ada"}, {"Bo", "bo"}});
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy inserts(&model, &QAbstractItemModel::rowsInserted);
  QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
  // Stands in for a lazy source. The first callback offers an empty SharedRow for every index, the
  // second builds a row on demand, the third gives its label as text. The last two hold the source
  // by shared pointer, so it and the string_view into it outlive this helper. The first refers to
  // the local none, so it may be called only during replace_lazy.
  const auto lazy = [&](std::vector<PickerRecipient> source) {
    auto shared = std::make_shared<std::vector<PickerRecipient>>(std::move(source));
    const SharedRow<PickerRecipient> none;
    model.replace_lazy(
        shared->size(), [&](std::size_t) -> const SharedRow<PickerRecipient>& { return none; },
        [shared](std::size_t k) { return std::make_shared<const PickerRecipient>((*shared)[k]); },
        [shared](std::size_t k) -> std::string_view { return (*shared)[k].label; });
  };

  lazy({{"Ada", "ada"}, {"Bo", "bo"}, {"Cy", "cy"}, {"Di", "di"}});
  EXPECT_EQ(resets.count(), 0);
  ASSERT_EQ(inserts.count(), 1);
  // rowsInserted carries parent, first and last: growing from 2 rows to 4 inserts rows 2 to 3.
  EXPECT_EQ(inserts[0][1].toInt(), 2);
  EXPECT_EQ(inserts[0][2].toInt(), 3);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(model.count(), 4);
  EXPECT_EQ(model.at(3)->label, "Di");

  // Bo, read by a view, would become Bea.
  (void)model.at(1);
  lazy({{"Ada", "ada"}, {"Bea", "bo"}, {"Cy", "cy"}, {"Di", "di"}, {"Ed", "ed"}});
  // Both spies count from the start: this is the first reset, and the single insert is still the
  // one from the earlier call.
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(inserts.count(), 1);
  EXPECT_EQ(model.at(1)->label, "Bea");
  EXPECT_EQ(model.count(), 5);
}

}  // namespace
}  // namespace mw
