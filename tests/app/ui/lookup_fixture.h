/*
 * Supplies sample products and units, puts them into the dialog and records what the dialog
 * reports back. SetUp connects the callbacks before a test acts, and each handler just appends a
 * line to a shared log, so any change of window state the application would make in reply is left
 * to the test. open() fills in the card and rows, shows the dialog and then asks for the focus.
 * From there a test clicks or types, lets the window settle, and compares the log or the elements'
 * geometry, colours and texts. Lookups that find nothing mostly give null or empty values, so a
 * comparison fails where a crash would hide the cause.
 */
#pragma once
// The product lookup dialog inside a real, shown window: fixture rows set
// through the window's typed API, lookups of the dialog's elements by name,
// and a log of the lookup callbacks the window raises ("unit_selected
// S-1|p-1|card-1").

#include <QtQuickTest/quicktest.h>
#include <gtest/gtest.h>
#include <QQuickItem>
#include <QTest>

#include <string>
#include <vector>

#include "app/dashboard/lookup_helpers.h"
#include "tests/app/shown_window.h"

namespace mw::test {

// Whether a unit is available is passed in and not derived from its state: the fixture's
// "Returned" and "Processing" units are both available. Selectability and the state colour follow
// that flag.
inline LookupUnit lookup_unit(std::string product_id, std::string serial, std::string state, bool available,
                              std::string card_name = {}) {
  // Designated initializers must keep the order in which the struct declares its members.
  return LookupUnit{.assigned_card_name = std::move(card_name),
                    .available = available,
                    .is_on_card = false,
                    .matches_query = true,
                    .product_id = std::move(product_id),
                    .selectable = available,
                    .serial_id = std::move(serial),
                    .state = std::move(state),
                    .state_color = Argb{available ? 0xff2d6b2du : 0xff2a4578u}};
}

inline LookupProduct lookup_product(std::string id, std::string name, std::vector<LookupUnit> units = {}) {
  LookupProduct product{.enabled = true, .name = std::move(name), .needs_serial = true, .product_id = std::move(id)};
  // The conditional yields the counter itself, so the increment lands on one of the two. The
  // headset ends with 2 available and 1 assigned. This has to run before the units are moved away
  // below.
  for (const LookupUnit& unit : units) ++(unit.available ? product.available_count : product.assigned_count);
  product.units = std::move(units);
  return product;
}

// Three products: a headset with two available units and one on another
// card, a controller without units, and a charger.
inline std::vector<LookupProduct> lookup_fixture() {
  return {lookup_product("p-headset", "Aurel Headset",
                         {lookup_unit("p-headset", "HS-001", "Available", true),
                          lookup_unit("p-headset", "HS-002", "Returned", true),
                          lookup_unit("p-headset", "HS-104", "Assigned", false, "Mara Velde")}),
          lookup_product("p-pad", "Drift Controller"),
          lookup_product("p-charger", "Dock Charger", {lookup_unit("p-charger", "CH-9", "Processing", true)})};
}

class LookupDialogTest : public ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    // A fatal failure in the base SetUp returns only from that function, so without this check the
    // lines below would use a window that may not be ready.
    if (HasFatalFailure()) return;
    window->on_lookup_close([this] { raised.push_back("close"); });
    window->on_lookup_search_changed([this](const std::string& text) { raised.push_back("search " + text); });
    window->on_lookup_product_selected(
        [this](int index, const std::string& id, const std::string& name, const std::string& serial) {
          raised.push_back("product_selected " + std::to_string(index) + "|" + id + "|" + name + "|" + serial);
        });
    window->on_lookup_unit_selected([this](const std::string& serial, const std::string& id, const std::string& card) {
      raised.push_back("unit_selected " + serial + "|" + id + "|" + card);
    });
    window->on_lookup_unit_force_reassign(
        [this](const std::string& serial, const std::string& id, const std::string& card) {
          raised.push_back("force_reassign " + serial + "|" + id + "|" + card);
        });
    // The product id comes first here and the serial second, the reverse of the two unit callbacks
    // above.
    window->on_lookup_create_unit([this](const std::string& id, const std::string& serial) {
      raised.push_back("create_unit " + id + "|" + serial);
    });
    window->on_lookup_create_product([this](int index, const std::string& name, const std::string& url) {
      raised.push_back("create_product " + std::to_string(index) + "|" + name + "|" + url);
    });
  }

  // Opens the dialog on card "card-1" (row 2) with `rows`, as the opening
  // handler would.
  void open(std::vector<LookupProduct> rows = lookup_fixture()) {
    // The index 2 turns up in the product callbacks' log lines and the id "card-1" in those that
    // choose or move a unit.
    window->set_lookup_card_index(2);
    window->set_lookup_card_id("card-1");
    window->set_lookup_card_name("Ines Okafor");
    show_rows(std::move(rows));
    window->set_lookup_modal_open(true);
    // Comes after the dialog is opened, because the search input does not exist before the first
    // opening.
    window->focus_lookup_search();
    settle();
  }
  void show_rows(std::vector<LookupProduct> rows) {
    // The count must be read before the next line moves the rows away.
    window->set_lookup_results_height(lookup_results_height(rows.size()));
    window->set_lookup_results(std::move(rows));
    settle();
  }

  QQuickItem* dialog() const { return item("ProductLookupDialog"); }
  QQuickItem* list() const { return item("lookup-result-list"); }
  // Rectangle relative to the dialog's 480 × 580 panel.
  QRectF in_panel(QQuickItem* found) const {
    // (360, 90) is the panel's top left corner in the window, so an element at (384, 166) gives
    // (24, 76). A null element gives an empty rectangle.
    return found ? QRectF(window_pos(found) - QPointF(360, 90), QSizeF(found->width(), found->height())) : QRectF();
  }
  QRectF in_panel(const char* name) const { return in_panel(item(name)); }
  // The elements named `name` that are drawn (a list's delegates may linger
  // hidden in its pool).
  std::vector<QQuickItem*> shown(const char* name) const {
    std::vector<QQuickItem*> out;
    for (QQuickItem* found : items(name))
      if (found->isVisible()) out.push_back(found);
    return out;
  }
  // The shown element `name` whose subtree holds a text `text`.
  QQuickItem* shown_with_text(const char* name, const QString& text) const {
    for (QQuickItem* found : shown(name))
      if (holds_text(found, text)) return found;
    return nullptr;
  }
  static bool holds_text(QQuickItem* at, const QString& text) {
    // The match is exact. An element without a text property yields an empty string here, so
    // searching for an empty text would match it.
    if (at->property("text").toString() == text) return true;
    for (QQuickItem* child : at->childItems())
      if (holds_text(child, text)) return true;
    return false;
  }
  // The list entry (delegate) that holds `found`.
  QQuickItem* entry_of(QQuickItem* found) const {
    // A list view parents its delegates to its content item, so the climb stops at the direct
    // child of that. An element outside the list climbs past the root and gives null.
    QQuickItem* content = list()->property("contentItem").value<QQuickItem*>();
    while (found && found->parentItem() != content) found = found->parentItem();
    return found;
  }
  static QColor border_of(QQuickItem* found) {
    // A rectangle's border is a nested object, reached by name through the property system.
    // Without one the result is an invalid colour, which equals no real one.
    QObject* border = found ? found->property("border").value<QObject*>() : nullptr;
    return border ? border->property("color").value<QColor>() : QColor();
  }
  // A missing element reads the same as an empty text, so a test expecting "" must check
  // separately that the element exists.
  QString text_of(const char* name) const { return item(name) ? item(name)->property("text").toString() : QString(); }
  void click_on(QQuickItem* found) {
    // This leaves only the helper: the test is marked failed but carries on after the call.
    ASSERT_NE(found, nullptr);
    click(found->mapToScene(QPointF(found->width() / 2, found->height() / 2)));
    settle();
  }
  void click_on(const char* name) { click_on(item(name)); }
  // Needs the dialog to have been opened once, since it is null until then.
  QVariant dialog_value(const char* name) const { return dialog()->property(name); }

  // One line per callback, in the order raised. It grows through a test until the test clears it,
  // and starts empty in the next because each test gets its own fixture object.
  std::vector<std::string> raised;
};

}  // namespace mw::test
