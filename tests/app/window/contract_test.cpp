// The window's contract against its table: every property exists for QML
// with its type and default, reads and writes through the typed API, and
// notifies only real changes; every callback can be installed and raised from
// C++, from QML and from the bridge.
#include <gtest/gtest.h>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>

#include <map>
#include <string>
#include <vector>

#include "app/window/main_window.h"
#include "app/window/window_names.h"

namespace mw {
namespace {

std::string qt_name(std::string_view system_name) {
  std::string name(system_name);
  for (char& c : name) c = c == '-' ? '_' : c;
  return name;
}

// An unknown name gives index -1 and with it an invalid QMetaProperty, which callers can detect
// with isValid(). The temporary string lives until the lookup returns.
QMetaProperty meta_property(const MainWindow& window, std::string_view system_name) {
  const QMetaObject* meta = window.metaObject();
  return meta->property(meta->indexOfProperty(qt_name(system_name).c_str()));
}

TEST(WindowContract, TableHasTheSystemsCounts) {
  // The system's 101, the keys of the cards and item the picker and the
  // delete dialog were opened for, whether the sidebar's name has a project
  // recipient, and the product detail's unit search text.
  EXPECT_EQ(kWindowProperties.size(), 107u);
  EXPECT_EQ(kWindowCallbacks.size(), 77u);
  int reads = 0, writes = 0, raises = 0;
  for (const auto& p : kWindowProperties) reads += p.bridge_reads, writes += p.bridge_writes;
  for (const auto& c : kWindowCallbacks) raises += c.bridge_raises;
  EXPECT_EQ(reads, 22);
  EXPECT_EQ(writes, 14);
  EXPECT_EQ(raises, 51);
}

// The code's names follow the system's, without doubling the installer's
// prefix: "on-add-product-submit" is installed with on_add_product_submit.
TEST(WindowContract, CallbackIdentifiersAreTheSystemNamesWithoutTheirOnPrefix) {
  int prefixed = 0;
  for (const auto& c : kWindowCallbacks) {
    SCOPED_TRACE(std::string(c.name));
    EXPECT_FALSE(c.identifier.starts_with("on_"));
    const bool on_name = c.name.starts_with("on-");
    prefixed += on_name;
    // For "on-product-add-clicked", substr(3) drops "on-" and the rest becomes
    // product_add_clicked; a name without the prefix is converted whole.
    EXPECT_EQ(qt_name(on_name ? c.name.substr(3) : c.name), c.identifier);
  }
  EXPECT_EQ(prefixed, 14);
}

// Each typed getter of a fresh window against the table's default.
TEST(WindowContract, FreshWindowHoldsTheTableDefaults) {
  MainWindow window;
// window_table.h is included below in the middle of this function, where each MW_PROPERTY entry
// expands to one check. The entry's type is pasted onto MW_EXPECT_, so a text property picks
// MW_EXPECT_text; a new type in the table needs a macro here and in the round trip test, or the
// file won't compile.
#define MW_EXPECT_text(value, def) EXPECT_EQ(value, std::string(def))
#define MW_EXPECT_int(value, def) EXPECT_EQ(value, def)
#define MW_EXPECT_bool(value, def) EXPECT_EQ(value, def)
#define MW_EXPECT_length(value, def) EXPECT_DOUBLE_EQ(value, def)
#define MW_EXPECT_color(value, def) EXPECT_EQ(value, Argb{def})
// Images, text lists and rows ignore the default in the table and must start null or empty.
#define MW_EXPECT_image(value, def) EXPECT_TRUE(value.isNull())
#define MW_EXPECT_texts(value, def) EXPECT_TRUE(value.empty())
#define MW_EXPECT_ROWS(value, def) EXPECT_EQ(value.count(), 0)
#define MW_EXPECT_CardData MW_EXPECT_ROWS
#define MW_EXPECT_StatusChip MW_EXPECT_ROWS
#define MW_EXPECT_RecipientTile MW_EXPECT_ROWS
#define MW_EXPECT_ProductTile MW_EXPECT_ROWS
#define MW_EXPECT_DetailUnit MW_EXPECT_ROWS
#define MW_EXPECT_LookupProduct MW_EXPECT_ROWS
#define MW_EXPECT_PickerRecipient MW_EXPECT_ROWS
#define MW_PROPERTY(name, type, def, bridge) MW_EXPECT_##type(window.get_##name(), def) << #name;
// Callback entries expand to nothing here, but both macros must be defined because the same table
// lists them.
#define MW_CALLBACK(...)
#define MW_CALLBACK_NAMED(...)
#include "app/window/window_table.h"
#undef MW_PROPERTY
#undef MW_CALLBACK
#undef MW_CALLBACK_NAMED
  // The values the system names explicitly.
  EXPECT_EQ(window.get_sidebar_initial(), "?");
  // The checks above take the expected value from the table, so they would follow a changed
  // default; these literals would not.
  EXPECT_EQ(window.get_refresh_all_label(), "Refresh all");
  EXPECT_DOUBLE_EQ(window.get_lookup_results_height(), 40);
  EXPECT_EQ(window.get_sidebar_purpose_color(), kOpaqueWhite);
  EXPECT_EQ(window.get_detail_selected_unit_index(), -1);
  EXPECT_EQ(window.get_title(), "");
}

TEST(WindowContract, EveryPropertyIsAQmlPropertyOfItsType) {
  MainWindow window;
  const std::map<std::string_view, QMetaType> scalar_types{
      {"text", QMetaType::fromType<QString>()},     {"int", QMetaType::fromType<int>()},
      {"bool", QMetaType::fromType<bool>()},        {"length", QMetaType::fromType<double>()},
      {"color", QMetaType::fromType<QColor>()},     {"image", QMetaType::fromType<QImage>()},
      {"texts", QMetaType::fromType<QStringList>()}};
  for (const auto& info : kWindowProperties) {
    SCOPED_TRACE(std::string(info.name));
    const QMetaProperty property = meta_property(window, info.name);
    ASSERT_TRUE(property.isValid());
    // A type not among the scalars names a row struct, such as CardData, whose property is a list
    // model.
    const auto scalar = scalar_types.find(info.type);
    if (scalar == scalar_types.end()) {
      // A model: one object for the window's life, counted from QML.
      EXPECT_TRUE(property.isConstant());
      // The cast is to the common RowListModel, so one check serves every row type.
      auto* model = qobject_cast<RowListModel*>(property.read(&window).value<QObject*>());
      ASSERT_NE(model, nullptr);
      EXPECT_EQ(model->property("count").toInt(), 0);
      continue;
    }
    EXPECT_EQ(property.metaType(), scalar->second);
    EXPECT_TRUE(property.isWritable());
    EXPECT_TRUE(property.hasNotifySignal());
  }
}

// A sample value different from every default, per type.
QVariant sample_value(std::string_view type) {
  if (type == "text") return QStringLiteral("Ünïcode ✓");
  if (type == "int") return 7;
  if (type == "bool") return true;
  if (type == "length") return 12.5;
  if (type == "color") return QColor::fromRgba(0x80123456);
  if (type == "image") return QImage(2, 3, QImage::Format_ARGB32);
  return QStringList{QStringLiteral("a"), QStringLiteral("b")};
}

TEST(WindowContract, QmlWritesNotifyOnceAndEqualWritesNotNotify) {
  MainWindow window;
  for (const auto& info : kWindowProperties) {
    const QMetaProperty property = meta_property(window, info.name);
    if (property.isConstant()) continue;
    SCOPED_TRACE(std::string(info.name));
    // A new spy for each property, connected before the first write, so the count covers just the
    // two writes below.
    QSignalSpy spy(&window, property.notifySignal());
    const QVariant value = sample_value(info.type);
    ASSERT_TRUE(property.write(&window, value));
    EXPECT_EQ(property.read(&window), value);
    ASSERT_TRUE(property.write(&window, value));
    // One signal from two successful writes: the first differs from the default and notifies, the
    // second changes nothing. A sample equal to the default would give 0 here, so sample_value
    // must change along with the table.
    EXPECT_EQ(spy.count(), 1);
  }
}

TEST(WindowContract, TypedSettersStoreAndNotifyOnlyChanges) {
  MainWindow window;
  QSignalSpy text_spy(&window, &MainWindow::search_text_changed);
  window.set_search_text("héllo");
  window.set_search_text("héllo");
  EXPECT_EQ(window.get_search_text(), "héllo");
  EXPECT_EQ(window.property("search_text").toString(), QStringLiteral("héllo"));
  EXPECT_EQ(text_spy.count(), 1);

  window.set_sidebar_purpose_color(Argb{0xff102030});
  // The top byte of Argb is alpha, so 0xff102030 is the opaque colour with red 0x10, green 0x20
  // and blue 0x30.
  EXPECT_EQ(window.property("sidebar_purpose_color").value<QColor>(), QColor(0x10, 0x20, 0x30));
  window.set_purpose_options({"Research", "Clinic"});
  EXPECT_EQ(window.get_purpose_options(), (std::vector<std::string>{"Research", "Clinic"}));
  window.set_cards({CardData{.recipient_name = "Ada"}});
  EXPECT_EQ(window.get_cards().count(), 1);
  EXPECT_EQ(window.get_cards().at(0)->recipient_name, "Ada");
}

// Every typed setter stores what its getter then returns, and QML sees it.
TEST(WindowContract, EveryPropertyRoundTripsThroughTheTypedApi) {
  MainWindow window;
  QImage image(2, 3, QImage::Format_ARGB32);
  image.fill(Qt::red);
// Writes through the setter, then reads the value back twice: through the getter, and by its name
// as a property, in the type QML gets. The value is evaluated twice, so it must be an expression
// without side effects.
#define MW_ROUNDTRIP(name, value, qml_value)      \
  window.set_##name(value);                       \
  EXPECT_EQ(window.get_##name(), value) << #name; \
  EXPECT_EQ(window.property(#name), qml_value) << #name;
#define MW_ROUNDTRIP_text(name) MW_ROUNDTRIP(name, std::string("Ünï ✓"), QVariant(QStringLiteral("Ünï ✓")))
#define MW_ROUNDTRIP_int(name) MW_ROUNDTRIP(name, -7, QVariant(-7))
#define MW_ROUNDTRIP_bool(name) MW_ROUNDTRIP(name, true, QVariant(true))
#define MW_ROUNDTRIP_length(name) MW_ROUNDTRIP(name, 12.5, QVariant(12.5))
#define MW_ROUNDTRIP_color(name) MW_ROUNDTRIP(name, Argb{0x80123456}, QVariant(QColor::fromRgba(0x80123456)))
#define MW_ROUNDTRIP_image(name) MW_ROUNDTRIP(name, image, QVariant(image))
// The parentheses keep the comma inside the braces from splitting the vector into two macro
// arguments.
#define MW_ROUNDTRIP_texts(name) \
  MW_ROUNDTRIP(name, (std::vector<std::string>{"a", "b"}), QVariant(QStringList{"a", "b"}))
// Only the counts are compared for rows: two default rows go in, and the getter and the QML
// property must both show two.
#define MW_ROUNDTRIP_ROWS(name, Row)                  \
  window.set_##name(std::vector<Row>(2));             \
  EXPECT_EQ(window.get_##name().count(), 2) << #name; \
  EXPECT_EQ(window.property(#name).value<RowListModel*>()->count(), 2) << #name;
#define MW_ROUNDTRIP_CardData(name) MW_ROUNDTRIP_ROWS(name, CardData)
#define MW_ROUNDTRIP_StatusChip(name) MW_ROUNDTRIP_ROWS(name, StatusChip)
#define MW_ROUNDTRIP_RecipientTile(name) MW_ROUNDTRIP_ROWS(name, RecipientTile)
#define MW_ROUNDTRIP_ProductTile(name) MW_ROUNDTRIP_ROWS(name, ProductTile)
#define MW_ROUNDTRIP_DetailUnit(name) MW_ROUNDTRIP_ROWS(name, DetailUnit)
#define MW_ROUNDTRIP_LookupProduct(name) MW_ROUNDTRIP_ROWS(name, LookupProduct)
#define MW_ROUNDTRIP_PickerRecipient(name) MW_ROUNDTRIP_ROWS(name, PickerRecipient)
#define MW_PROPERTY(name, type, def, bridge) MW_ROUNDTRIP_##type(name)
#define MW_CALLBACK(...)
#define MW_CALLBACK_NAMED(...)
#include "app/window/window_table.h"
#undef MW_PROPERTY
#undef MW_CALLBACK
#undef MW_CALLBACK_NAMED
}

// Sample arguments for a callback's argument list, as QML and the bridge pass them.
std::vector<std::string_view> arg_types(std::string_view args) {
  // The views point into args, so its text must outlive the result. "int,key" gives "int" and
  // "key", an empty list gives no types, and spaces are not trimmed.
  std::vector<std::string_view> types;
  while (!args.empty()) {
    const auto comma = args.find(',');
    types.push_back(args.substr(0, comma));
    // Without a comma left, npos + 1 would wrap to 0 and hand back the same text for ever, so the
    // rest is emptied instead.
    args = comma == std::string_view::npos ? std::string_view{} : args.substr(comma + 1);
  }
  return types;
}

// The last call seen by the recorders. Tests reset it before each raise, and an empty name then
// means that no handler ran.
struct Received {
  std::string name;
  std::vector<std::string> args;
};

std::string as_text(int value) { return std::to_string(value); }
// bool needs an overload of its own, or it would be promoted to int and recorded as "1".
std::string as_text(bool value) { return value ? "true" : "false"; }
std::string as_text(const std::string& value) { return value; }

// Installs a recording handler in every callback slot.
void install_recorders(MainWindow& window, Received& received) {
#define MW_PROPERTY(...)
// The lambda takes arguments of varying kind and number, so one macro fits each signature. It
// holds received by reference, so that object must outlive every raise on the window. The recorded
// name is the identifier, with underscores.
#define MW_CALLBACK(name, bridge, ...) \
  window.on_##name([&received](const auto&... args) { received = {#name, {as_text(args)...}}; });
#define MW_CALLBACK_NAMED(name, system_name, bridge, ...) MW_CALLBACK(name, bridge, __VA_ARGS__)
#include "app/window/window_table.h"
#undef MW_PROPERTY
#undef MW_CALLBACK
#undef MW_CALLBACK_NAMED
}

TEST(WindowContract, EveryCallbackIsRaisedFromQmlWithItsArguments) {
  MainWindow window;
  Received received;
  install_recorders(window, received);
  for (const auto& info : kWindowCallbacks) {
    SCOPED_TRACE(std::string(info.name));
    const std::string method_name = "raise_" + std::string(info.identifier);
    const QMetaObject* meta = window.metaObject();
    int index = -1;
    // The method is sought by name because a lookup by signature would need Qt's spelling of the
    // parameter types. Starting at methodOffset() skips the inherited methods.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
      if (meta->method(i).name() == method_name.c_str()) index = i;
    }
    ASSERT_GE(index, 0);
    const QMetaMethod method = meta->method(index);
    const auto types = arg_types(info.args);
    ASSERT_EQ(method.parameterCount(), static_cast<int>(types.size()));

    std::vector<QVariant> values;
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < types.size(); ++i) {
      // Values depend on the position, so swapped ints or texts show up: ints are i - 1, which
      // makes a first one -1, and a text in second place is "t1". Bools are true wherever they
      // stand.
      if (types[i] == "int")
        values.emplace_back(static_cast<int>(i) - 1), expected.push_back(as_text(static_cast<int>(i) - 1));
      if (types[i] == "bool") values.emplace_back(true), expected.push_back("true");
      if (types[i] == "text" || types[i] == "key")
        values.emplace_back(QStringLiteral("t%1").arg(i)), expected.push_back("t" + std::to_string(i));
    }
    std::vector<QGenericArgument> generic;
    // QGenericArgument keeps bare pointers into values, so that vector must be complete before
    // this loop and stay untouched until the call has returned.
    for (const QVariant& value : values) generic.emplace_back(value.typeName(), value.constData());
    // invoke() is given four places; default QGenericArguments fill the unused ones. A callback
    // with a fifth argument would lose it here.
    generic.resize(4);
    received = {};
    // A direct call runs the handler before invoke() returns, so received can be checked at once.
    ASSERT_TRUE(method.invoke(&window, Qt::DirectConnection, generic[0], generic[1], generic[2], generic[3]));
    EXPECT_EQ(received.name, info.identifier);
    EXPECT_EQ(received.args, expected);
  }
}

TEST(WindowContract, InstallingReplacesAndAnEmptySlotDoesNothing) {
  MainWindow window;
  window.invoke_tab_clicked(1);  // no handler: nothing happens
  std::vector<std::string> calls;
  window.on_tab_clicked([&](int index) { calls.push_back("first " + std::to_string(index)); });
  window.on_tab_clicked([&](int index) { calls.push_back("second " + std::to_string(index)); });
  window.invoke_tab_clicked(2);
  // One entry only: the second handler took the first one's place instead of joining it.
  EXPECT_EQ(calls, std::vector<std::string>{"second 2"});
}

// The raisers of the callbacks whose system name begins with "on-" keep the
// prefix, as tools call them by the system's name; their installers do not.
TEST(WindowContract, RaisersOfOnCallbacksKeepTheSystemsName) {
  MainWindow window;
  std::vector<std::string> calls;
  window.on_product_add_clicked([&] { calls.push_back("add"); });
  window.on_product_unit_selection_changed(
      [&](const std::string& product, const std::string& serial) { calls.push_back(product + "/" + serial); });
  window.invoke_on_product_add_clicked();
  window.invoke_on_product_unit_selection_changed("P1", "S1");
  EXPECT_EQ(calls, (std::vector<std::string>{"add", "P1/S1"}));
  // These calls are only compiled, never run: a raiser that is renamed or takes other arguments
  // breaks the build.
  static_assert(requires(MainWindow & w) {
    w.invoke_on_add_product_submit();
    w.invoke_on_add_product_discard();
    w.invoke_on_product_sidecar_set_image("");
    w.invoke_on_product_sidecar_view_shopify("");
    w.invoke_on_product_sidecar_view_issue("");
    w.invoke_on_product_sidecar_archive("");
    w.invoke_on_add_product_name_changed("");
    w.invoke_on_add_product_shopify_url_changed("");
    w.invoke_on_add_product_suggestion_selected("");
    w.invoke_on_product_create_unit_with_serial("", "");
  });
}

TEST(WindowContract, BridgeReadsAndWritesOnlyItsProperties) {
  MainWindow window;
  for (const auto& info : kWindowProperties) {
    SCOPED_TRACE(std::string(info.name));
    EXPECT_EQ(window.read_bridge_property(info.name).has_value(), info.bridge_reads);
    if (!info.bridge_reads) {
      // Each property closed to reading must refuse writing too, so the writable ones are a subset
      // of the readable.
      EXPECT_EQ(window.write_bridge_property(info.name, BridgeValue{std::string("x")}), BridgeWrite::not_writable);
    }
  }
  EXPECT_EQ(window.read_bridge_property("Search-Text"), std::nullopt);
  EXPECT_EQ(window.read_bridge_property("card-count"), std::nullopt);

  EXPECT_EQ(window.write_bridge_property("search-text", BridgeValue{std::string("abc")}), BridgeWrite::written);
  EXPECT_EQ(window.get_search_text(), "abc");
  EXPECT_EQ(window.write_bridge_property("active-mode-index", BridgeValue{2}), BridgeWrite::written);
  EXPECT_EQ(window.read_bridge_property("active-mode-index"), BridgeValue{2});
  // The text "true" isn't converted to a bool; the write is refused and, as the last check shows,
  // toast-visible stays false.
  EXPECT_EQ(window.write_bridge_property("toast-visible", BridgeValue{std::string("true")}), BridgeWrite::wrong_type);
  EXPECT_EQ(window.write_bridge_property("connection-status", BridgeValue{3}), BridgeWrite::not_writable);
  EXPECT_FALSE(window.get_toast_visible());
}

TEST(WindowContract, BridgeRaisesOnlyItsCallbacksWithTypedArguments) {
  MainWindow window;
  Received received;
  install_recorders(window, received);
  for (const auto& info : kWindowCallbacks) {
    SCOPED_TRACE(std::string(info.name));
    std::vector<BridgeValue> args;
    // A "key" argument adds no value here, so args is one shorter than the list the handler
    // receives for such a callback.
    for (std::string_view type : arg_types(info.args)) {
      if (type == "int") args.emplace_back(4);
      if (type == "text") args.emplace_back(std::string("s"));
      if (type == "bool") args.emplace_back(true);
    }
    received = {};
    const BridgeInvoke result = window.invoke_bridge_callback(info.name, args);
    // A callback closed to the bridge is answered as if its name didn't exist, and the recorder
    // must stay silent.
    EXPECT_EQ(result, info.bridge_raises ? BridgeInvoke::invoked : BridgeInvoke::unknown_name);
    EXPECT_EQ(received.name.empty(), !info.bridge_raises);
    // The bridge names no card by key: the handler goes by the row index.
    if (info.bridge_raises && info.args.ends_with(",key")) {
      EXPECT_EQ(received.args.back(), "");
    }
  }
  const std::vector<BridgeValue> wrong{std::string("3")};
  // The argument is text that looks like a number, and it is refused rather than parsed.
  EXPECT_EQ(window.invoke_bridge_callback("card-refresh", wrong), BridgeInvoke::bad_argument);
  const std::vector<BridgeValue> one{1};
  EXPECT_EQ(window.invoke_bridge_callback("card-remove-single-item", one), BridgeInvoke::bad_argument);
  EXPECT_EQ(window.invoke_bridge_callback("card-summary", one), BridgeInvoke::unknown_name);
}

}  // namespace
}  // namespace mw
