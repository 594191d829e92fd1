// The catalogue in the window: product tiles, the product list of the
// workers, the product detail, the UI thread's image cache and the lookup
// dialog's reset, against a real store and a window object.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <filesystem>

#include "app/board/card_board.h"
#include "app/dashboard/lookup_helpers.h"
#include "app/dashboard/product_detail.h"
#include "app/dashboard/product_images.h"
#include "app/dashboard/product_tiles.h"
#include "app/remote/product_image_cache.h"
#include "app/window/main_window.h"
#include "tests/app/board/card_factory.h"
#include "tests/service/db_test_support.h"

namespace mw {
namespace {

namespace fs = std::filesystem;

// The package id is what a unit's assigned_card_id is compared with, so it ties these rows to the
// units in the store.
CardViewModel card_row(std::string name, std::string package_id, std::vector<std::string> items) {
  CardViewModel card = test::make_card("", std::move(name), "", std::nullopt, std::move(items));
  card.package_id = std::move(package_id);
  return card;
}

// A model's rows as a list, to compare with one.
template <typename Row>
std::vector<Row> listed(const ListModel<Row>& model) {
  // Kept in a variable so that begin and end come from the same object.
  const auto rows = model.rows();
  return {rows.begin(), rows.end()};
}

// The parts of a tile that compare as plain values. The picture is reduced to has_image, and tests
// that care about its pixels load it themselves.
struct TileView {
  std::string name;
  std::string product_id;
  int recipient_count;
  bool has_image;
  std::string image_hint;
  bool operator==(const TileView&) const = default;
};

// Besides copying the rows, this checks on each tile that it is not dimmed and that has_image
// agrees with the image, so every test that calls it covers both rules.
std::vector<TileView> tiles_of(const MainWindow& window) {
  std::vector<TileView> out;
  for (const ProductTile& t : window.get_product_tiles().rows()) {
    EXPECT_FALSE(t.dimmed);
    EXPECT_EQ(t.has_image, !t.image.empty());
    out.push_back({t.name, t.product_id, t.recipient_count, t.has_image, t.image_hint});
  }
  return out;
}

class ProductsWindow : public test::DbTest {
 protected:
  // The cache folder has to exist before put_image runs, since QImage::save does not create
  // folders.
  void SetUp() override {
    test::DbTest::SetUp();
    const auto dir = image_cache_dir();
    ASSERT_TRUE(dir);
    fs::create_directories(*dir);
  }

  // A one-colour picture in the product's cache file for an ".png" URL.
  void put_image(const std::string& product_id, Qt::GlobalColor color) {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(color);
    // The file is named after the product's id, with the extension of its URL. A product with a
    // .jpg URL would need another name here.
    ASSERT_TRUE(image.save(QString::fromStdString((*image_cache_dir() / (product_id + ".png")).string()), "PNG"));
  }
  void add(Product product) { ASSERT_TRUE(repo->upsert_product(product)); }
  // Makes every later read of the products fail, so a test can call it only once it needs no more
  // of them.
  void break_catalogue() { exec("DROP TABLE products"); }

  MainWindow window;
  DashboardState state{ArchiveStore{}};
  // Counted by card, Widget comes to 2, as Ada's two spellings are one card, and Gadget to 1. The
  // tile tests below rest on these numbers.
  CardBoard all_cards{{card_row("Ada", "c1", {"Widget", "widget"}), card_row("Bo", "c2", {"WIDGET"}),
                       card_row("Cy", "c3", {"Gadget"})}};
};

// One pixel is enough because put_image fills the whole picture with one colour. No picture gives
// false.
bool same_color(const std::optional<QImage>& image, Qt::GlobalColor color) {
  return image && image->pixelColor(0, 0) == QColor(color);
}

TEST_F(ProductsWindow, TilesComeFromTheCatalogueWithCardCountsAndCachedImages) {
  add({.product_id = "tile-w", .name = "Widget", .image_url = "https://img/w.png"});
  add({.product_id = "tile-g", .name = "gadget"});
  add({.product_id = "tile-h", .name = "Headset", .image_url = "https://img/h.png"});  // no file cached
  put_image("tile-w", Qt::red);
  put_image("tile-g", Qt::blue);  // a file, but no URL: never shown

  refresh_product_tiles(window, repo.get(), all_cards, state);
  // Sorted by lower-cased name, so "gadget" comes before "Headset". A tile keeps its URL as the
  // hint even when no file is cached, as the Headset one does.
  EXPECT_EQ(tiles_of(window), (std::vector<TileView>{{"gadget", "tile-g", 1, false, ""},
                                                     {"Headset", "tile-h", 0, false, "https://img/h.png"},
                                                     {"Widget", "tile-w", 2, true, "https://img/w.png"}}));
  // Row 2 is Widget in the sorted order above. The tile holds a path, so the file is loaded to
  // check its colour.
  EXPECT_EQ(load_image_file(window.get_product_tiles().rows()[2].image.path).pixelColor(0, 0), QColor(Qt::red));
  // With a catalogue the board itself is left alone.
  EXPECT_TRUE(window.get_cards().rows().empty());
}

TEST_F(ProductsWindow, WithoutACatalogueTheBoardFillsTheGridFromTheCards) {
  // A tile that no refresh would produce: finding it again shows that the grid was not written.
  const std::vector<ProductTile> sentinel = {ProductTile{.name = "left alone"}};
  // No repository: nothing at all.
  window.set_product_tiles(sentinel);
  refresh_product_tiles(window, nullptr, all_cards, state);
  EXPECT_EQ(listed(window.get_product_tiles()), sentinel);
  EXPECT_TRUE(window.get_cards().rows().empty());

  // An empty catalogue: the board refresh runs; in the list mode it writes
  // the cards and leaves the tiles alone.
  refresh_product_tiles(window, repo.get(), all_cards, state);
  EXPECT_EQ(window.get_cards().rows().size(), 3u);
  EXPECT_EQ(listed(window.get_product_tiles()), sentinel);

  // In the product grid the tiles are the cards' item names.
  state.discovery.select_tab(mode_index(ViewMode::ByProductShipped));
  // The grid of all products shows only while no single tile is selected.
  state.discovery.current_mut().tile_selected = false;
  // The board refresh writes a line to stderr, and finding it shows that this path ran. The
  // capture has to start before the call.
  testing::internal::CaptureStderr();
  refresh_product_tiles(window, repo.get(), all_cards, state);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[apply_filters]"), std::string::npos) << log;
  std::vector<std::string> names;
  for (const ProductTile& tile : window.get_product_tiles().rows()) names.push_back(tile.name);
  // Ada's two spellings and Bo's third fold into one tile, and Cy's Gadget is the second.
  EXPECT_EQ(names.size(), 2u);

  // An unreadable catalogue counts as empty.
  window.set_product_tiles(sentinel);
  // Back to the first tab, where the board refresh leaves the tiles alone. In the product grid it
  // would overwrite the sentinel.
  state.discovery.select_tab(0);
  break_catalogue();
  refresh_product_tiles(window, repo.get(), all_cards, state);
  EXPECT_EQ(listed(window.get_product_tiles()), sentinel);
}

TEST_F(ProductsWindow, WorkersReadTheCatalogueAsRowsForTheUiThread) {
  // Without a repository the list is empty, not an error.
  EXPECT_TRUE(load_product_list(nullptr).empty());
  add({.product_id = "list-b", .name = "widget", .image_url = "https://img/b.png"});
  add({.product_id = "list-a", .name = "A-thing"});
  put_image("list-b", Qt::green);
  const std::vector<ProductListRow> rows = load_product_list(repo.get());
  // The rows carry only id, name and URL, already sorted by name. Pictures and card counts are
  // added when the UI thread shows them.
  EXPECT_EQ(rows, (std::vector<ProductListRow>{{"list-a", "A-thing", ""}, {"list-b", "widget", "https://img/b.png"}}));

  // The UI thread shows them as every other path shows the catalogue: with
  // each product's count of cards.
  show_product_list(window, rows, all_cards, state);
  EXPECT_EQ(tiles_of(window), (std::vector<TileView>{{"A-thing", "list-a", 0, false, ""},
                                                     {"widget", "list-b", 2, true, "https://img/b.png"}}));

  break_catalogue();
  // A failed read gives the same empty list as a missing repository, so a caller cannot tell the
  // two apart.
  EXPECT_TRUE(load_product_list(repo.get()).empty());
}

TEST_F(ProductsWindow, ImageCacheKeepsAPictureUntilItIsEvicted) {
  const std::string url = "https://img/cache.png";
  // Nothing to load is not cached: the file is looked for again next time.
  EXPECT_FALSE(cached_product_image("cache-p", url));
  // The file exists but does not decode. That failure must not be remembered either, or the good
  // file written next would not be found.
  test::write_text(*image_cache_dir() / "cache-p.png", "not an image");
  EXPECT_FALSE(cached_product_image("cache-p", url));
  put_image("cache-p", Qt::red);
  EXPECT_FALSE(cached_product_image("cache-p", ""));  // an empty URL never finds a file
  EXPECT_TRUE(same_color(cached_product_image("cache-p", url), Qt::red));

  // A replaced file keeps showing the old picture, whatever URL is asked.
  put_image("cache-p", Qt::blue);
  EXPECT_TRUE(same_color(cached_product_image("cache-p", url), Qt::red));
  // The cache is keyed by the product's id alone. The empty URL, which found nothing before, now
  // gets the stored picture because no file is looked for.
  EXPECT_TRUE(same_color(cached_product_image("cache-p", ""), Qt::red));
  // Only after this does the replaced file show, so whoever writes a new picture has to evict the
  // old one.
  evict_cached_product_image("cache-p");
  EXPECT_TRUE(same_color(cached_product_image("cache-p", url), Qt::blue));
  // An id without an entry is allowed here, so callers need not check first.
  evict_cached_product_image("never-cached");
}

TEST_F(ProductsWindow, DetailFillsThePanelForATrimmedCaseFoldedName) {
  add({.product_id = "det-h",
       .name = "Headset",
       .image_url = "https://img/det.png",
       .shopify_product_url = "https://shop/p/1",
       .github_issue_number = 42});
  add({.product_id = "det-x", .name = "Other"});
  put_image("det-h", Qt::green);
  // c9 is in the store but not among the board's rows, so its unit can have no card name.
  for (const char* card : {"c1", "c2", "c9"}) add_card(card);
  // SN-2 is stored before SN-1, so the order expected below has to come from sorting by serial.
  // SN-9 belongs to the other product and must not appear.
  for (const SerialInstance& unit : std::vector<SerialInstance>{
           {.serial_id = "SN-2", .product_id = "det-h", .state = "In Transit", .assigned_card_id = "c2"},
           {.serial_id = "SN-1", .product_id = "det-h", .state = "Processing", .assigned_card_id = "c1"},
           {.serial_id = "SN-3", .product_id = "det-h", .state = "Packing", .assigned_card_id = "c9"},
           {.serial_id = "SN-9", .product_id = "det-x", .state = "Available"}}) {
    ASSERT_TRUE(repo->upsert_serial_instance(unit));
  }

  // The surrounding spaces and the tab are trimmed, and case is ignored.
  ASSERT_TRUE(load_product_detail(window, *repo, all_cards.models(), "  headset \t"));
  EXPECT_EQ(window.get_detail_product_name(), "Headset");
  EXPECT_EQ(window.get_detail_product_id(), "det-h");
  EXPECT_TRUE(window.get_detail_has_image());
  EXPECT_EQ(window.get_detail_image().pixelColor(0, 0), QColor(Qt::green));
  EXPECT_EQ(window.get_detail_shopify_url(), "https://shop/p/1");
  EXPECT_EQ(window.get_detail_issue_url(), "https://github.com/Harbrook/lumet-dispatch/issues/42");
  // SN-1 names no card although c1 is Ada's, because a Processing unit does not count as being on
  // its card. SN-3 is Packing, which does count, but no row has its card c9. The colours are the
  // badge colours with a full alpha byte in front.
  const std::vector<DetailUnit> want = {
      {.assigned_card_name = "", .serial_id = "SN-1", .state = "Processing", .state_color = Argb{0xff2a5a6a}},
      {.assigned_card_name = "Bo", .serial_id = "SN-2", .state = "In Transit", .state_color = Argb{0xff7a6520}},
      {.assigned_card_name = "", .serial_id = "SN-3", .state = "Packing", .state_color = Argb{0xff555555}},
  };
  EXPECT_EQ(listed(window.get_detail_units()), want);

  // Another product clears what the first one set.
  ASSERT_TRUE(load_product_detail(window, *repo, all_cards.models(), "OTHER"));
  // This product has no URL and no issue number, so values left from the first one would show up
  // here.
  EXPECT_FALSE(window.get_detail_has_image());
  EXPECT_TRUE(window.get_detail_image().isNull());
  EXPECT_EQ(window.get_detail_shopify_url(), "");
  EXPECT_EQ(window.get_detail_issue_url(), "");
  ASSERT_EQ(window.get_detail_units().rows().size(), 1u);
  EXPECT_EQ(window.get_detail_units().rows()[0].serial_id, "SN-9");
}

TEST_F(ProductsWindow, DetailLeavesThePanelAloneWhenNoProductIsFound) {
  add({.product_id = "miss-h", .name = "Headset"});
  ASSERT_TRUE(load_product_detail(window, *repo, all_cards.models(), "Headset"));
  // The name must match as a whole. A different spelling, a longer word, an empty text and the
  // product's id all find nothing.
  for (const char* text : {"Head set", "Headsets", "", "miss-h"}) {
    EXPECT_FALSE(load_product_detail(window, *repo, all_cards.models(), text)) << text;
  }
  break_catalogue();
  EXPECT_FALSE(load_product_detail(window, *repo, all_cards.models(), "Headset"));
  // The failed lookups, including the one on the broken store, must leave the last product that
  // was found on the panel.
  EXPECT_EQ(window.get_detail_product_name(), "Headset");
  EXPECT_EQ(window.get_detail_product_id(), "miss-h");
}

TEST_F(ProductsWindow, DetailShowsNoUnitsWhenTheyCannotBeRead) {
  add({.product_id = "unread", .name = "Widget"});
  ASSERT_TRUE(repo->upsert_serial_instance({.serial_id = "SN", .product_id = "unread", .state = "Available"}));
  // Only the units become unreadable. The product itself is still found, so the call succeeds.
  exec("DROP TABLE serial_instances");
  // A leftover row shows that the list is cleared and not just skipped when the read fails.
  window.set_detail_units({DetailUnit{.serial_id = "stale"}});
  ASSERT_TRUE(load_product_detail(window, *repo, all_cards.models(), "widget"));
  EXPECT_TRUE(window.get_detail_units().rows().empty());
}

TEST_F(ProductsWindow, LookupResetClearsEveryDialogState) {
  // Each value is set to something other than its cleared state, so a field that the reset leaves
  // out would fail below.
  window.set_lookup_expanded_product_id("p");
  window.set_lookup_new_unit_product_id("p");
  window.set_lookup_new_unit_serial("SN");
  window.set_lookup_move_prompt_open(true);
  window.set_lookup_search_text("wid");
  window.set_lookup_create_product_open(true);
  window.set_shopify_fetching_image(true);
  window.set_shopify_image_url("https://cdn/x.png");
  // The card the dialog was opened for is not part of the reset and has to survive it.
  window.set_lookup_card_id("kept");

  reset_lookup_dialog(window);
  EXPECT_EQ(window.get_lookup_expanded_product_id(), "");
  EXPECT_EQ(window.get_lookup_new_unit_product_id(), "");
  EXPECT_EQ(window.get_lookup_new_unit_serial(), "");
  EXPECT_FALSE(window.get_lookup_move_prompt_open());
  EXPECT_EQ(window.get_lookup_search_text(), "");
  EXPECT_FALSE(window.get_lookup_create_product_open());
  EXPECT_FALSE(window.get_shopify_fetching_image());
  EXPECT_EQ(window.get_shopify_image_url(), "");
  EXPECT_EQ(window.get_lookup_card_id(), "kept");
}

}  // namespace
}  // namespace mw
