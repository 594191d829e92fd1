#include "app/window/focus_chain.h"

#include <QQuickItem>
#include <QQuickWindow>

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

void focus_into(QQuickItem* scope) {
  if (!scope) return;
  scope->forceActiveFocus();
  if (!scope->window() || scope->window()->activeFocusItem() != scope) return;
  const QList<QQuickItem*> children = scope->childItems();
  if (!children.isEmpty()) children.first()->forceActiveFocus();
}

}  // namespace mw
