#include "app/window/focus_chain.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

#include "app/window/keys.h"

namespace mw {

QQuickItem* next_focus_within(const QQuickItem* scope, QQuickItem* start, bool forward) {
  if (!scope || !start) return nullptr;
  // The chain is a ring; the bound only ends a walk that never comes round.
  QQuickItem* next = start;
  for (int step = 0; step < 1000; ++step) {
    next = next->nextItemInFocusChain(forward);
    if (!next || next == start) return nullptr;
    if (next != scope && scope->isAncestorOf(next)) return next;
  }
  return nullptr;
}

void tab_before(QQuickItem* item, QQuickItem* later) {
  if (item && later && item != later && item->parentItem() && item->parentItem() == later->parentItem())
    item->stackBefore(later);
}

namespace {

// The scope's dialog: its first child.
QQuickItem* dialog_of(const QQuickItem* scope) {
  const QList<QQuickItem*> children = scope->childItems();
  return children.isEmpty() ? nullptr : children.first();
}

QQuickItem* initial_focus_of(const QQuickItem* scope) {
  QQuickItem* dialog = dialog_of(scope);
  return dialog ? dialog->property("initial_focus").value<QQuickItem*>() : nullptr;
}

// Takes Tab and Shift+Tab inside a dialog before any control sees them.
class DialogTabKeys : public QObject {
 public:
  explicit DialogTabKeys(QQuickWindow* window) : QObject(window), window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QQuickWindow* window_;
};

}  // namespace

QQuickItem* dialog_scope_of(QQuickItem* focused) {
  for (QQuickItem* item = focused; item; item = item->parentItem()) {
    if (item->objectName() == QLatin1String("dialog-key-scope")) return item;
  }
  return nullptr;
}

void focus_into(QQuickItem* scope) {
  if (!scope) return;
  scope->forceActiveFocus();
  if (!scope->window() || scope->window()->activeFocusItem() != scope) return;
  QQuickItem* initial = initial_focus_of(scope);
  QQuickItem* dialog = dialog_of(scope);
  if (initial)
    initial->forceActiveFocus();
  else if (dialog)
    dialog->forceActiveFocus();
}

bool DialogTabKeys::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || event->type() != QEvent::KeyPress) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  const Qt::KeyboardModifiers mods = key->modifiers();
  const TabStep step = tab_step(key->key(), mods.testFlag(Qt::ShiftModifier),
                                (mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0);
  if (step == TabStep::none) return false;
  QQuickItem* scope = dialog_scope_of(window_->activeFocusItem());
  if (!scope) return false;
  const bool forward = step == TabStep::forward;
  if (QQuickItem* next = next_focus_within(scope, window_->activeFocusItem(), forward))
    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
  return true;
}

void keep_tab_in_dialogs(QQuickWindow* window) {
  if (window) window->installEventFilter(new DialogTabKeys(window));
}

void keep_focus_visible(QQuickWindow* window, std::function<void()> go_home) {
  if (!window) return;
  auto settle = [window, go_home = std::move(go_home)] {
    // A window that is not active keeps its focus for when it comes back.
    if (!window->contentItem()->hasFocus()) return;
    QQuickItem* focused = window->activeFocusItem();
    if (QQuickItem* scope = dialog_scope_of(focused); scope && scope->isVisible()) {
      // Inside a dialog every control that holds the keys is a tab stop;
      // anything else is a part that went or the scope itself.
      if (focused == scope) {
        focus_into(scope);
      } else if (!focused->activeFocusOnTab()) {
        if (QQuickItem* initial = initial_focus_of(scope); initial && initial != focused) initial->forceActiveFocus();
      }
      return;
    }
    // A loader holds the keys itself only once the part it held is gone.
    if (!focused || focused == window->contentItem() || !focused->isVisible() || focused->inherits("QQuickLoader"))
      go_home();
  };
  // Queued: a focus move that passes through the scope on its way to a
  // control is not disturbed half-way.
  QObject::connect(window, &QQuickWindow::activeFocusItemChanged, window, settle, Qt::QueuedConnection);
}

}  // namespace mw
