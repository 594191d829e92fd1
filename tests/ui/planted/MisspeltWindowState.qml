import QtQuick
import Merrowin

// A misspelt name of the window's own state, in a handler's body.
Item {
    function open_return() {
        WindowState.start_return_opn = true
    }
}
