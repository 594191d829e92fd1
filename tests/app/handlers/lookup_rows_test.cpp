/*
 * Tests the rows the lookup dialog shows when it is opened from a board card, searched and closed.
 * The fixture stores two products, two cards and three units; the tests then call the handlers
 * directly and read the outcome from the window. Opening fills the session's catalogue, searching
 * filters that catalogue into the window's results, and closing empties it, so a search here
 * follows an opening.
 */
#include <gtest/gtest.h>
#include <QSignalSpy>

#include "tests/app/handlers/lookup_fixture.h"

namespace mw {
namespace {

class LookupRows : public test::LookupTest {
 protected:
  void SetUp() override {
    test::LookupTest::SetUp();
    // Lens is stored before Camera, yet the tests expect Camera first, so the listing can't simply
    // follow insertion order.
    add_product("p-lens", "Lens");
    add_product("p-cam", "Camera");
    // Ann's two references differ on purpose: Camera has no serial and marks the product itself as
    // on the card, while Lens names AB-12 and marks only that unit.
    add_board_card("c-ann", "Ann", std::nullopt,
                   {ProductRef{"p-cam", std::nullopt, "Camera"}, ProductRef{"p-lens", "AB-12", "Lens"}});
    add_board_card("c-bo", "Bo");
    add_unit("AB-12", "p-lens", "Returned", "c-ann");
    add_unit("AB-03", "p-lens", "Delivered", "c-bo");
    add_unit("ZZ-9", "p-lens", "Available");
  }

  auto results() const { return window->get_lookup_results().rows(); }
};

TEST_F(LookupRows, OpeningListsEveryProductWithAssignableUnitsFirst) {
  // Leftovers from an earlier use, set so that the checks below prove that opening clears them.
  window->set_lookup_search_text("old");
  window->set_lookup_create_product_open(true);
  // The spy counts only signals emitted after it is made, so it must exist before the dialog
  // opens.
  QSignalSpy focus(window.get(), &MainWindow::focus_lookup_search_requested);
  make_card_add_item(session)(0, "");

  EXPECT_TRUE(window->get_lookup_modal_open());
  EXPECT_EQ(focus.count(), 1);
  EXPECT_EQ(window->get_lookup_card_id(), "c-ann");
  EXPECT_EQ(window->get_lookup_card_name(), "Ann");
  EXPECT_EQ(window->get_lookup_search_text(), "");
  EXPECT_FALSE(window->get_lookup_create_product_open());
  EXPECT_EQ(catalogue.size(), 2u);
  ASSERT_EQ(results().size(), 2u);
  EXPECT_EQ(window->get_lookup_results_height(), 32.0 * 2 + 40);

  const LookupProduct& camera = results()[0];
  EXPECT_EQ(camera.name, "Camera");
  EXPECT_TRUE(camera.is_on_card);
  EXPECT_TRUE(camera.units.empty());

  const LookupProduct& lens = results()[1];
  EXPECT_FALSE(lens.is_on_card);  // held only through a unit
  // Returned AB-12 and Available ZZ-9 make the 2; Delivered AB-03 is the 1 assigned, and sorts
  // last despite its lower serial.
  EXPECT_EQ(lens.available_count, 2);
  EXPECT_EQ(lens.assigned_count, 1);
  EXPECT_EQ(lens.matching_unit_count, 0);
  ASSERT_EQ(lens.units.size(), 3u);
  EXPECT_EQ(lens.units[0].serial_id, "AB-12");
  EXPECT_TRUE(lens.units[0].is_on_card);
  EXPECT_EQ(lens.units[0].assigned_card_name, "");  // assignable, though on a card
  EXPECT_EQ(lens.units[1].serial_id, "ZZ-9");
  EXPECT_EQ(lens.units[2].serial_id, "AB-03");
  EXPECT_FALSE(lens.units[2].selectable);
  EXPECT_EQ(lens.units[2].assigned_card_name, "Bo");
  for (const LookupUnit& unit : lens.units) EXPECT_TRUE(unit.matches_query);
}

TEST_F(LookupRows, SearchingFiltersTheCatalogueIgnoringCase) {
  make_card_add_item(session)(0, "");
  const auto search = make_lookup_search_changed(session);

  // AB-12 and AB-03 match, giving 2; ZZ-9 stays listed under Lens but unmarked.
  search("ab");  // only serials match
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].name, "Lens");
  EXPECT_EQ(results()[0].matching_unit_count, 2);
  ASSERT_EQ(results()[0].units.size(), 3u);
  EXPECT_TRUE(results()[0].units[0].matches_query);
  EXPECT_FALSE(results()[0].units[1].matches_query);
  EXPECT_TRUE(results()[0].units[2].matches_query);

  search("CAM");
  ASSERT_EQ(results().size(), 1u);
  EXPECT_EQ(results()[0].name, "Camera");

  search(" ");  // not trimmed: matches nothing
  EXPECT_TRUE(results().empty());
  EXPECT_EQ(window->get_lookup_results_height(), 80.0);

  search("");
  EXPECT_EQ(results().size(), 2u);
  // With an empty query the count is 0, although opening marks each unit as matching.
  EXPECT_EQ(results()[1].matching_unit_count, 0);
}

TEST_F(LookupRows, SearchingReadsTheCatalogueNotTheStore) {
  make_card_add_item(session)(1, "");
  // Stored after the opening, so the search below still finds 2 products, not 3.
  add_product("p-new", "Newer");
  make_lookup_search_changed(session)("");
  EXPECT_EQ(results().size(), 2u);
  EXPECT_FALSE(results()[0].is_on_card);  // card Bo holds nothing
}

TEST_F(LookupRows, ClosingResetsTheDialogAndEmptiesTheCatalogue) {
  make_card_add_item(session)(0, "");
  window->set_lookup_expanded_product_id("p-lens");
  make_lookup_close(session)();
  EXPECT_FALSE(window->get_lookup_modal_open());
  EXPECT_EQ(window->get_lookup_expanded_product_id(), "");
  EXPECT_TRUE(catalogue.empty());
  EXPECT_EQ(results().size(), 2u);  // kept until the next opening
}

TEST_F(LookupRows, NoRowOrNoConfiguration) {
  // The board has rows 0 and 1 only, so index 5 opens nothing.
  make_card_add_item(session)(5, "");
  EXPECT_FALSE(window->get_lookup_modal_open());

  // This refers to the connection's own worker, so the handlers lose the store too: the dialog
  // still opens, but empty.
  worker.reset();

  make_card_add_item(session)(1, "");
  EXPECT_TRUE(window->get_lookup_modal_open());
  EXPECT_TRUE(results().empty());
  EXPECT_EQ(window->get_lookup_results_height(), 80.0);
}

}  // namespace
}  // namespace mw
