// The product lookup dialog: its results, an expanded product with the move
// question open, the rows worked from the keyboard, the create-product
// form, a long list tabbed to its end and back into its rows, the move
// question by keys, a name wider than the list, a search that leaves only
// short rows after the list was scrolled sideways, and an opening for another
// card after the last was left scrolled.
#include <QQuickItem>
#include <QTest>

#include "app/dashboard/lookup_helpers.h"

#include "tests/app/screenshots/scene.h"
#include "tests/app/window_test_app.h"

namespace {
using mw::LookupProduct;
using mw::LookupUnit;
using mw::MainWindow;

LookupUnit unit(const char* product, const char* serial, const char* state, std::uint32_t color,
                const char* card = "") {
  const bool available = std::string_view(state) == "Available" || std::string_view(state) == "Returned" ||
                         std::string_view(state) == "Processing";
  return LookupUnit{.assigned_card_name = card,
                    .available = available,
                    .is_on_card = false,
                    .matches_query = true,
                    .product_id = product,
                    .selectable = available,
                    .serial_id = serial,
                    .state = state,
                    .state_color = mw::Argb{color}};
}

LookupProduct product(const char* id, const char* name, std::vector<LookupUnit> units, bool on_card = false) {
  LookupProduct row{.enabled = true, .is_on_card = on_card, .name = name, .needs_serial = true, .product_id = id};
  for (const LookupUnit& u : units) ++(u.available ? row.available_count : row.assigned_count);
  row.units = std::move(units);
  return row;
}

// The lookup opened for Ines Okafor's card over the given rows, the keys in
// its search.
void open_lookup_over(MainWindow& window, std::vector<LookupProduct> rows) {
  window.set_lookup_card_index(0);
  window.set_lookup_card_id("card-ines");
  window.set_lookup_card_name("Ines Okafor");
  window.set_lookup_results_height(mw::lookup_results_height(rows.size()));
  window.set_lookup_results(std::move(rows));
  window.set_lookup_modal_open(true);
  window.focus_lookup_search();
  mw::test::settle();
}

void open_lookup(MainWindow& window) {
  std::vector<LookupProduct> rows{
      product("p-1", "Aurel Headset",
              {unit("p-1", "HS-0001", "Available", 0xff2d6b2d), unit("p-1", "HS-0002", "Returned", 0xff5a2a6a),
               unit("p-1", "HS-0107", "In Transit", 0xff7a6520, "Mara Velde"),
               unit("p-1", "HS-0112", "Assigned", 0xff2a4578, "Tomas Reyes")}),
      product("p-2", "Drift Controller", {}),
      product("p-3", "Dock Charger", {unit("p-3", "CH-0009", "Processing", 0xff2a5a6a)}, true),
      product("p-4", "Lumen Lens Kit",
              {unit("p-4", "LK-0031", "Delivered", 0xff1a7a1a, "Ines Okafor"),
               unit("p-4", "LK-0032", "Available", 0xff2d6b2d)}),
      product("p-5", "Travel Case", {unit("p-5", "TC-0100", "Available", 0xff2d6b2d)}),
  };
  open_lookup_over(window, std::move(rows));
}

// Seventeen products without units: more than the list shows at once.
std::vector<LookupProduct> long_list() {
  std::vector<LookupProduct> rows;
  for (int i = 0; i < 17; ++i) {
    const std::string id = "p-" + std::to_string(i);
    const std::string name = "Product " + std::to_string(101 + i);
    rows.push_back(product(id.c_str(), name.c_str(), {}));
  }
  return rows;
}

const bool results = mw::test::register_scene("lookup.png", [](MainWindow& window) { open_lookup(window); });

const bool expanded = mw::test::register_scene("lookup_expanded.png", [](MainWindow& window) {
  window.set_lookup_expanded_product_id("p-1");
  window.set_lookup_new_unit_product_id("p-1");
  window.set_lookup_new_unit_serial("HS-0120");
  open_lookup(window);
  // The move question, as the "+" of the unit in transit leaves it.
  QQuickItem* dialog = mw::test::find_item(window, QStringLiteral("ProductLookupDialog"));
  const QVariantMap in_transit{{"serial_id", "HS-0107"}, {"assigned_card_name", "Mara Velde"}, {"product_id", "p-1"}};
  QMetaObject::invokeMethod(dialog, "ask_to_move", Q_ARG(QVariant, in_transit));
  mw::test::settle();
});

// Worked from the keyboard: the first product opened with Return, the mark
// on its second unit.
const bool keys = mw::test::register_scene("lookup_keys.png", [](MainWindow& window) {
  open_lookup(window);
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Return, Qt::Key_Down, Qt::Key_Down}) {
    QTest::keyClick(window.quick_window(), key);
    mw::test::settle();
  }
});

const bool create_product = mw::test::register_scene("lookup_create_product.png", [](MainWindow& window) {
  open_lookup(window);
  window.set_lookup_create_product_open(true);
  mw::test::settle();
  QQuickItem* dialog = mw::test::find_item(window, QStringLiteral("ProductLookupDialog"));
  dialog->setProperty("lookup_create_url", QStringLiteral("https://admin.shopify.com/store/demo/products/81234"));
  dialog->setProperty("lookup_create_name_required", true);
  mw::test::settle();
});

// A list longer than the view: Down to the sixteenth product, then Tab to
// "Create New Product", which the list scrolls to with its ring whole.
const bool long_create = mw::test::register_scene("lookup_long_create.png", [](MainWindow& window) {
  open_lookup_over(window, long_list());
  for (int i = 0; i < 16; ++i) QTest::keyClick(window.quick_window(), Qt::Key_Down);
  QTest::keyClick(window.quick_window(), Qt::Key_Tab);
  mw::test::settle();
});

// The move question's buttons come right after the search: Shift+Tab from
// "Keep Here" rings "Move it".
const bool move_keys = mw::test::register_scene("lookup_move_keys.png", [](MainWindow& window) {
  window.set_lookup_expanded_product_id("p-1");
  open_lookup(window);
  QQuickItem* dialog = mw::test::find_item(window, QStringLiteral("ProductLookupDialog"));
  const QVariantMap in_transit{{"serial_id", "HS-0107"}, {"assigned_card_name", "Mara Velde"}, {"product_id", "p-1"}};
  QMetaObject::invokeMethod(dialog, "ask_to_move", Q_ARG(QVariant, in_transit));
  mw::test::settle();
  QTest::keyClick(window.quick_window(), Qt::Key_Backtab, Qt::ShiftModifier);
  mw::test::settle();
});

// The same long list: Tab into the rows, Tab to "Create New Product" at
// the end, Shift+Tab back: the list has scrolled back to the marked row.
const bool backtab_rows = mw::test::register_scene("lookup_backtab_rows.png", [](MainWindow& window) {
  open_lookup_over(window, long_list());
  QTest::keyClick(window.quick_window(), Qt::Key_Tab);
  QTest::keyClick(window.quick_window(), Qt::Key_Tab);
  mw::test::settle();
  QTest::keyClick(window.quick_window(), Qt::Key_Backtab, Qt::ShiftModifier);
  mw::test::settle();
});

// A 65-character product name: the rows' "+" lie past the list's right
// edge, which fades under an arrow.
const bool long_name = mw::test::register_scene("lookup_long_name.png", [](MainWindow& window) {
  std::vector<LookupProduct> rows{
      product("p-1", "Aurel Headset", {unit("p-1", "HS-0001", "Available", 0xff2d6b2d)}),
      product("p-2", "Drift Controller WIDEBAND STUDIO EDITION WITH TWO DOCKS AND CASES", {}),
      product("p-3", "Dock Charger", {unit("p-3", "CH-0009", "Processing", 0xff2a5a6a)}),
  };
  open_lookup_over(window, std::move(rows));
});

// The products of the two scenes below: one with a 66-character name.
std::vector<LookupProduct> with_long_name() {
  std::vector<LookupProduct> rows{
      product("p-1", "Drift Controller WIDEBAND STUDIO EDITION WITH TWO DOCKS AND A CASE", {}),
      product("p-2", "Lumen Lens Kit", {unit("p-2", "LK-0032", "Available", 0xff2d6b2d)}),
      product("p-3", "Kit Case", {}),
      product("p-4", "Strap Kit", {unit("p-4", "SK-0007", "Returned", 0xff5a2a6a)}),
  };
  for (LookupProduct& row : long_list()) rows.push_back(std::move(row));
  return rows;
}

void click_on(MainWindow& window, const char* name) {
  QQuickItem* found = mw::test::find_item(window, QString::fromLatin1(name));
  if (!found) return;
  QTest::mouseClick(window.quick_window(), Qt::LeftButton, {},
                    found->mapToScene(QPointF(found->width() / 2, found->height() / 2)).toPoint());
  mw::test::settle();
}

// The long list scrolled to its right end, then "Kit" typed: the three short
// rows fit, each with its "+", and neither edge shows an arrow.
const bool filter_shrinks = mw::test::register_scene("lookup_filter_shrinks.png", [](MainWindow& window) {
  open_lookup_over(window, with_long_name());
  click_on(window, "lookup-more-after");
  window.on_lookup_search_changed([&window](const std::string& text) {
    std::vector<LookupProduct> kept;
    for (LookupProduct& row : with_long_name())
      if (row.name.find(text) != std::string::npos) kept.push_back(std::move(row));
    window.set_lookup_results_height(mw::lookup_results_height(kept.size()));
    window.set_lookup_results(std::move(kept));
  });
  for (const char key : std::string("Kit")) QTest::keyClick(window.quick_window(), key);
  mw::test::settle();
  // The arrow's place lets go of its clicks.
  QTest::qWait(600);
});

// The serial field's "OK" ringed by Tab from the serial typed.
const bool serial_ok = mw::test::register_scene("lookup_serial_ok.png", [](MainWindow& window) {
  window.set_lookup_expanded_product_id("p-1");
  open_lookup(window);
  // "Create New Unit", as its click opens the field with the caret in it.
  QQuickItem* list = mw::test::find_item(window, QStringLiteral("lookup-result-list"));
  QMetaObject::invokeMethod(list, "open_new_unit", Q_ARG(QVariant, QStringLiteral("p-1")));
  QTest::qWait(50);
  for (const char key : std::string("HS-0120")) QTest::keyClick(window.quick_window(), key);
  QTest::keyClick(window.quick_window(), Qt::Key_Tab);
  mw::test::settle();
});

// Bea's lookup left scrolled to the right and five rows down, closed, and
// Cy's opened: it starts at its first product, names whole, only "›" shown.
const bool reopen = mw::test::register_scene("lookup_reopen.png", [](MainWindow& window) {
  open_lookup_over(window, with_long_name());
  click_on(window, "lookup-more-after");
  if (QQuickItem* list = mw::test::find_item(window, QStringLiteral("lookup-result-list")))
    list->setProperty("contentY", 5 * 32);
  mw::test::settle();
  mw::reset_lookup_dialog(window);
  window.set_lookup_modal_open(false);
  mw::test::settle();
  window.set_lookup_card_index(1);
  window.set_lookup_card_id("card-cy");
  window.set_lookup_card_name("Cy Moreau");
  window.set_lookup_results(with_long_name());
  window.set_lookup_modal_open(true);
  window.focus_lookup_search();
  // The pointer moves off the arrow it clicked, onto the title.
  QTest::mouseMove(window.quick_window(), QPoint(600, 120));
  mw::test::settle();
  QTest::qWait(600);
});

}  // namespace
