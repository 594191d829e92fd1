// Tab and Shift+Tab as a real keyboard sends them, under a real X server:
// the keys go through the X server (XTest), so the window gets the native
// key codes and X's own mapping of Shift+Tab, which a synthesised Qt key
// event never carries.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <QQuickItem>
#include <QTest>

#include "app/dashboard/lookup_helpers.h"
#include "tests/app/ui/lookup_fixture.h"

namespace mw::test {
namespace {

// The few Xlib and XTest calls the test needs, looked up at run time so the
// test needs no X development headers.
class XKeyboard {
 public:
  XKeyboard() {
    x11_ = dlopen("libX11.so.6", RTLD_NOW);
    xtst_ = dlopen("libXtst.so.6", RTLD_NOW);
    if (!x11_ || !xtst_) return;
    open_ = reinterpret_cast<void* (*)(const char*)>(dlsym(x11_, "XOpenDisplay"));
    close_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XCloseDisplay"));
    keycode_ = reinterpret_cast<unsigned char (*)(void*, unsigned long)>(dlsym(x11_, "XKeysymToKeycode"));
    flush_ = reinterpret_cast<int (*)(void*)>(dlsym(x11_, "XFlush"));
    fake_ = reinterpret_cast<int (*)(void*, unsigned, int, unsigned long)>(dlsym(xtst_, "XTestFakeKeyEvent"));
    if (open_ && close_ && keycode_ && flush_ && fake_) display_ = open_(nullptr);
  }
  ~XKeyboard() {
    if (display_) close_(display_);
    if (xtst_) dlclose(xtst_);
    if (x11_) dlclose(x11_);
  }
  bool ready() const { return display_ != nullptr; }

  void tab(bool shift) {
    constexpr unsigned long kTab = 0xff09, kShiftL = 0xffe1;
    const unsigned tab = keycode_(display_, kTab), shift_l = keycode_(display_, kShiftL);
    if (shift) fake_(display_, shift_l, 1, 0);
    fake_(display_, tab, 1, 0);
    fake_(display_, tab, 0, 0);
    if (shift) fake_(display_, shift_l, 0, 0);
    flush_(display_);
  }

 private:
  void* x11_ = nullptr;
  void* xtst_ = nullptr;
  void* display_ = nullptr;
  void* (*open_)(const char*) = nullptr;
  int (*close_)(void*) = nullptr;
  unsigned char (*keycode_)(void*, unsigned long) = nullptr;
  int (*flush_)(void*) = nullptr;
  int (*fake_)(void*, unsigned, int, unsigned long) = nullptr;
};

class XKeyboardTest : public ShownWindow {
 protected:
  void SetUp() override {
    ShownWindow::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(keyboard.ready()) << "no X display or no XTest";
    root->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(root));
  }
  // Sends the key through the X server and waits until the focus moves.
  QString after_tab(bool shift) {
    const QQuickItem* before = root->activeFocusItem();
    keyboard.tab(shift);
    static_cast<void>(QTest::qWaitFor([&] { return root->activeFocusItem() != before; }, 1000));
    settle();
    return focus_name();
  }

  XKeyboard keyboard;
};

// Add Product: Tab, Tab puts the ring on Discard; Shift+Tab takes it back up.
TEST_F(XKeyboardTest, ShiftTabWalksBackInADialog) {
  window->set_add_product_visible(true);
  settle();
  const QString first = focus_name();
  const QString second = after_tab(false);
  EXPECT_NE(second, first);
  EXPECT_EQ(after_tab(false), QStringLiteral("add-product-discard-button-focus"));
  EXPECT_EQ(after_tab(true), second);
  EXPECT_EQ(after_tab(true), first);
}

// The lookup over a list longer than its view: Tab into the rows, Tab to
// "Create New Product" at the list's end, Shift+Tab back: the list scrolls
// back to the row the keys mark, so Return never acts on a row out of sight.
TEST_F(XKeyboardTest, ShiftTabBackIntoTheLookupsRowsShowsTheMarkedRow) {
  std::vector<LookupProduct> many;
  for (int i = 0; i < 17; ++i)
    many.push_back(lookup_product("p-" + std::to_string(i), "Product " + std::to_string(100 + i)));
  window->set_lookup_card_index(0);
  window->set_lookup_card_id("card-1");
  window->set_lookup_results_height(lookup_results_height(many.size()));
  window->set_lookup_results(std::move(many));
  window->set_lookup_modal_open(true);
  window->focus_lookup_search();
  settle();
  ASSERT_EQ(focus_name(), QStringLiteral("lookup-search-input"));
  EXPECT_EQ(after_tab(false), QStringLiteral("lookup-row-keys"));
  EXPECT_EQ(after_tab(false), QStringLiteral("CreateNewProductFocus"));
  EXPECT_EQ(after_tab(true), QStringLiteral("lookup-row-keys"));
  std::vector<QQuickItem*> marks;
  for (QQuickItem* mark : items("lookup-current-mark"))
    if (mark->isVisible()) marks.push_back(mark);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_TRUE(geometry("lookup-result-list").contains(geometry(marks[0]))) << geometry(marks[0]).y();
}

}  // namespace
}  // namespace mw::test
