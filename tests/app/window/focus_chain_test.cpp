// The keyboard inside a dialog: the tab order goes from a control of the
// scope to the next one in the window's chain, round past everything outside
// the scope and past the scope itself, and nowhere when the scope holds no
// control; the focus goes into the scope to the part that had it last, else
// to the dialog.
#include <gtest/gtest.h>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/window/focus_chain.h"

namespace mw {
namespace {

QQuickItem* tab_stop(QQuickItem* parent) {
  auto* item = new QQuickItem(parent);
  item->setActiveFocusOnTab(true);
  return item;
}

TEST(FocusChain, StepsRoundTheScopesOwnControlsOnly) {
  QQuickWindow window;
  QQuickItem* before = tab_stop(window.contentItem());
  QQuickItem* scope = tab_stop(window.contentItem());
  QQuickItem* first = tab_stop(scope);
  QQuickItem* second = tab_stop(scope);
  QQuickItem* after = tab_stop(window.contentItem());
  QQuickItem* empty = tab_stop(window.contentItem());

  EXPECT_EQ(next_focus_within(scope, first, true), second);
  EXPECT_EQ(next_focus_within(scope, second, true), first);
  EXPECT_EQ(next_focus_within(scope, first, false), second);
  EXPECT_EQ(next_focus_within(scope, second, false), first);
  // From outside (the scope itself holding the focus) into its first control.
  EXPECT_EQ(next_focus_within(scope, before, true), first);
  EXPECT_EQ(next_focus_within(scope, scope, true), first);
  EXPECT_EQ(next_focus_within(scope, after, false), second);
  EXPECT_EQ(next_focus_within(empty, after, true), nullptr);
  EXPECT_EQ(next_focus_within(scope, nullptr, true), nullptr);
  EXPECT_EQ(next_focus_within(nullptr, first, true), nullptr);
}

TEST(FocusChain, AScopeGetsItsFocusInsideTheDialog) {
  QQuickWindow window;
  auto* scope = new QQuickItem(window.contentItem());
  scope->setFlag(QQuickItem::ItemIsFocusScope);
  auto* dialog = new QQuickItem(scope);
  auto* field = new QQuickItem(dialog);
  auto* elsewhere = tab_stop(window.contentItem());

  // Nothing inside had the focus yet: the dialog takes it.
  elsewhere->forceActiveFocus();
  focus_into(scope);
  EXPECT_EQ(window.activeFocusItem(), dialog);
  // The part that had it last gets it back.
  field->forceActiveFocus();
  elsewhere->forceActiveFocus();
  focus_into(scope);
  EXPECT_EQ(window.activeFocusItem(), field);
  // A scope without a dialog keeps the focus itself.
  auto* bare = new QQuickItem(window.contentItem());
  bare->setFlag(QQuickItem::ItemIsFocusScope);
  focus_into(bare);
  EXPECT_EQ(window.activeFocusItem(), bare);
  focus_into(nullptr);

  // A dialog that names the control Return presses opens on it.
  auto* named = new QQuickItem(window.contentItem());
  named->setFlag(QQuickItem::ItemIsFocusScope);
  auto* named_dialog = new QQuickItem(named);
  QQuickItem* ok = tab_stop(named_dialog);
  named_dialog->setProperty("initial_focus", QVariant::fromValue(ok));
  focus_into(named);
  EXPECT_EQ(window.activeFocusItem(), ok);
}

}  // namespace
}  // namespace mw
