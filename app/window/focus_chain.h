#pragma once
// The keyboard kept inside a dialog (ModalKeyScope): the focus goes into the
// dialog as it opens, and the window's Tab and Shift+Tab go round the
// controls of the dialog that holds the keyboard and never leave it. UI
// thread only.

class QQuickItem;

namespace mw {

// The item after `start` (before it when `forward` is false) in the
// window's focus chain that lies inside `scope`, the scope itself left out;
// null when the chain comes back to `start` without one, or either is null.
QQuickItem* next_focus_within(const QQuickItem* scope, QQuickItem* start, bool forward);

// Gives `scope` the active focus: to the part inside it that last had the
// focus, else, when the scope itself would keep it, to its first child (the
// dialog), so the dialog's own keys start there.
void focus_into(QQuickItem* scope);

}  // namespace mw
