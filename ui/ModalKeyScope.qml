import QtQuick

// Holds the keyboard for a window dialog while it exists: it takes the focus
// when the dialog is made, and every key that nothing inside it handles
// stops here, so nothing typed under a dialog reaches the board behind it.
// The dialog's own fields still type. The window's Loader gives the focus
// back to the window's key handling when the dialog goes.
FocusScope {
    objectName: "dialog-key-scope"
    width: 1200
    height: 760

    Keys.onPressed: (event) => { event.accepted = true }
    Component.onCompleted: forceActiveFocus()
}
