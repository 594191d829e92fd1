import QtQuick
import Merrowin.Window

// Holds the keyboard for a window dialog while it is shown: it takes the
// focus when the dialog is made or shown, and every key that nothing inside
// it handles stops here, so nothing typed under a dialog reaches the board
// behind it. The dialog's own fields still type. Escape runs the dialog's
// `cancel()` (what its Cancel, Discard or close button does) and Return or
// Enter its `accept()` (its default button), where it has one; Tab and
// Shift+Tab go round the dialog's own controls and never leave it (the
// window's key filter, focus_chain.h). Whoever shows the dialog gives the
// focus back to the window's key handling when it goes.
FocusScope {
    id: scope
    objectName: "dialog-key-scope"
    width: 1200
    height: 760

    // The dialog is the scope's one child; `var`, since each dialog has its
    // own `cancel()` and, where it has a default button, `accept()`.
    readonly property var dialog: children.length > 0 ? children[0] : null

    Keys.onPressed: (event) => {
        event.accepted = true
        if (!dialog)
            return
        if (event.key === Qt.Key_Escape)
            dialog.cancel()
        else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && dialog.accept)
            dialog.accept()
    }
    // The focus goes inside the dialog: to the part that last had it, else
    // to the dialog itself, so its keys start there.
    Component.onCompleted: if (visible) MainWindow.focus_into_dialog(scope)
    onVisibleChanged: if (visible) MainWindow.focus_into_dialog(scope)
}
