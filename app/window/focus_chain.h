#pragma once
// The keyboard kept inside a dialog (ModalKeyScope): the focus goes into the
// dialog as it opens, and Tab and Shift+Tab go round the controls of the
// dialog that holds the keyboard and never leave it; and the keys kept where
// they show when the part that held them goes. UI thread only.

#include <functional>

class QQuickItem;
class QQuickWindow;

namespace mw {

// The item after `start` (before it when `forward` is false) in the
// window's focus chain that lies inside `scope`, the scope itself left out;
// null when the chain comes back to `start` without one, or either is null.
QQuickItem* next_focus_within(const QQuickItem* scope, QQuickItem* start, bool forward);

// Puts `item` just before its sibling `later` in the tab order, which
// follows the order their parent's children were made in, not the screen's:
// an entry a list view makes after its footer would otherwise come after the
// footer. Nothing unless the two are siblings.
void tab_before(QQuickItem* item, QQuickItem* later);

// Gives `scope` the active focus: to the part inside it that last had the
// focus, else, when the scope itself would keep it, to the control its
// dialog names as the one Return presses (the dialog's `initial_focus`),
// else to the dialog, so the dialog's own keys start there.
void focus_into(QQuickItem* scope);

// The dialog key scope (`dialog-key-scope`) that holds `focused`, or null.
QQuickItem* dialog_scope_of(QQuickItem* focused);

// Makes Tab and Shift+Tab inside a dialog of `window` go round that
// dialog's own controls. The keys are taken as they reach the window, before
// the focused control sees them: a key sequence shortcut cannot tell
// Shift+Tab from Backtab apart on X, where one press matches both and fires
// neither. Outside dialogs the keys go on as usual.
void keep_tab_in_dialogs(QQuickWindow* window);

// Keeps the keys where they show: whenever the active focus of `window`
// comes to rest on nothing, on the window's content item, on a hidden item
// or on a loader whose part went (a panel or entry that closed), it goes to
// `go_home` (the board's key handling); inside a dialog, on the key scope
// itself or on an item that is no tab stop (a part that went, such as a
// field's empty loader), it goes to the control the dialog names
// (`focus_into`). Both once the event that moved it is over.
void keep_focus_visible(QQuickWindow* window, std::function<void()> go_home);

}  // namespace mw
