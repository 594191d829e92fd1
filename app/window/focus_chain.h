#pragma once
// The window's tab order kept inside a dialog: the window's Tab and
// Shift+Tab go round the controls of the dialog that holds the keyboard and
// never leave it (ModalKeyScope). UI thread only.

class QQuickItem;

namespace mw {

// The item after `start` (before it when `forward` is false) in the
// window's focus chain that lies inside `scope`, the scope itself left out;
// null when the chain comes back to `start` without one, or either is null.
QQuickItem* next_focus_within(const QQuickItem* scope, QQuickItem* start, bool forward);

}  // namespace mw
